// Inflating buffers that each hold one whole zlib stream, as deflate-coded
// TIFF strips do, in one pass with libdeflate. Whatever that pass does not
// finish cleanly (damaged data, a stream longer than the room, a cut-off
// strip) goes again through the streaming zlib decoder, so a damaged strip
// gives exactly the bytes the streaming decoder leaves.
#pragma once

#include <memory>

#include "viewers/image/decoder.hpp"
#include "viewers/image/deflate_decoder.hpp"

struct libdeflate_decompressor;

namespace quarno {

class TWholeDeflateDecoder : public TDecoder {
 public:
  TWholeDeflateDecoder();
  ~TWholeDeflateDecoder() override;
  // Fills the room UnpackedSize gives: the inflated bytes, then zeros.
  // Both spans advance past what was used and made.
  void Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
              std::int32_t PackedSize, std::int32_t UnpackedSize) override;
  void DecodeInit() override;
  void DecodeEnd() override;

 private:
  libdeflate_decompressor* whole_ = nullptr;
  TLZ77Decoder streaming_;
};

}  // namespace quarno
