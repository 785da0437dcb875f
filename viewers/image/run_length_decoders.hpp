// The run-length decoders of seven picture formats and the Targa encoder.
// None of them reports damaged data: a bad packet makes the picture wrong,
// never the decoder stop; a packet that would cross either buffer's end is
// cut there.
#pragma once

#include <array>
#include <cstdint>

#include "viewers/image/decoder.hpp"

namespace quarno {

// UnpackedSize counts pixels. Advances Source past the packets read. A packet
// cut by the end of Target goes on in the next call (rows of one picture may
// share a packet), until DecodeInit.
class TTargaRLEDecoder : public TDecoder {
 public:
  explicit TTargaRLEDecoder(std::int32_t ColorDepth) : ColorDepth(ColorDepth) {}
  void Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
              std::int32_t PackedSize, std::int32_t UnpackedSize) override;
  void DecodeInit() override { pending_ = 0; }
  // Count pixels from Source into Target; stops before a packet that would
  // not fit. Target needs at most MaxEncodedSize(Count) bytes.
  void Encode(std::span<const std::uint8_t> Source, std::span<std::uint8_t> Target,
              std::uint32_t Count, std::uint32_t& BytesStored) override;
  std::uint64_t MaxEncodedSize(std::uint32_t count) const;

  std::int32_t ColorDepth;

 private:
  int PixelSize() const;
  std::uint32_t pending_ = 0;  // pixels of a packet still to write
  bool pending_run_ = false;
  std::array<std::uint8_t, 4> run_pixel_{};
};

// Both sizes count bytes; leaves both buffers unchanged.
class TPackbitsRLEDecoder : public TDecoder {
 public:
  void Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
              std::int32_t PackedSize, std::int32_t UnpackedSize) override;
};

// UnpackedSize counts bytes. A run cut by the end of a row goes on in the
// next call, until DecodeInit.
class TPCXRLEDecoder : public TDecoder {
 public:
  void Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
              std::int32_t PackedSize, std::int32_t UnpackedSize) override;
  void DecodeInit() override { pending_ = 0; }

 private:
  std::uint32_t pending_ = 0;
  std::uint8_t run_value_ = 0;
};

// Ends at a zero count; SampleSize 8 or 16.
class TSGIRLEDecoder : public TDecoder {
 public:
  explicit TSGIRLEDecoder(std::uint8_t SampleSize) : SampleSize(SampleSize) {}
  void Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
              std::int32_t PackedSize, std::int32_t UnpackedSize) override;
  std::uint8_t SampleSize;
};

// Skips two bytes, ends at a zero count; advances Source past that byte.
class TCUTRLEDecoder : public TDecoder {
 public:
  void Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
              std::int32_t PackedSize, std::int32_t UnpackedSize) override;
};

// PackedSize counts input bytes.
class TPSPRLEDecoder : public TDecoder {
 public:
  void Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
              std::int32_t PackedSize, std::int32_t UnpackedSize) override;
};

// PackedSize counts input bytes.
class TRLADecoder : public TDecoder {
 public:
  void Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
              std::int32_t PackedSize, std::int32_t UnpackedSize) override;
};

}  // namespace quarno
