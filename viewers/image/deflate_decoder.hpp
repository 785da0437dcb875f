// Inflating deflate streams through zlib: PNG image data, deflate-coded
// TIFF strips. One decoder keeps one stream across Decode calls unless
// AutoReset makes each buffer a stream of its own.
#pragma once

#include <memory>

#include "viewers/image/decoder.hpp"

namespace quarno {

class TLZ77Decoder : public TDecoder {
 public:
  TLZ77Decoder(std::int32_t FlushMode, bool AutoReset);
  ~TLZ77Decoder() override;
  // Both advance Source and Target past what was used. The result is not
  // checked here: see Status and the available counts.
  void Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
              std::int32_t PackedSize, std::int32_t UnpackedSize) override;
  // Raise "LZ77 decompression error." when zlib refuses.
  void DecodeInit() override;
  void DecodeEnd() override;

  // The last zlib result: 0 going on, 1 the stream's end, negative an error.
  // Once not 0, further calls do nothing (without AutoReset).
  std::int32_t Status() const { return status_; }
  std::uint32_t AvailableInput() const;
  std::uint32_t AvailableOutput() const;

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
  std::int32_t status_ = 0;
  std::int32_t flush_mode_;
  bool auto_reset_;
  bool initialised_ = false;
};

}  // namespace quarno
