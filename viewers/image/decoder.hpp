// The family of decompressors the picture loaders share. A loader creates the
// decoder its file names, calls DecodeInit, Decode once per buffer (a whole
// picture, a strip, a row or a channel row), DecodeEnd, and frees it.
//
// Source and Target are the buffers the caller owns, with their real sizes:
// every decoder reads and writes only inside them, whatever the data says.
// Which of the two a decoder advances for its caller is part of its contract.
#pragma once

#include <cstdint>
#include <span>

#include "viewers/image/graphic_errors.hpp"

namespace quarno {

class TDecoder {
 public:
  virtual ~TDecoder() = default;
  virtual void Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
                      std::int32_t PackedSize, std::int32_t UnpackedSize) = 0;
  virtual void DecodeEnd() {}
  virtual void DecodeInit() {}
  // Only the Targa decoder encodes; the others leave BytesStored alone.
  virtual void Encode(std::span<const std::uint8_t> Source, std::span<std::uint8_t> Target,
                      std::uint32_t Count, std::uint32_t& BytesStored) {
    (void)Source, (void)Target, (void)Count, (void)BytesStored;
  }
  virtual void EncodeEnd() {}
  virtual void EncodeInit() {}
};

// Raises the family's error with the given text.
[[noreturn]] void CompressionError(const std::string& message);

}  // namespace quarno
