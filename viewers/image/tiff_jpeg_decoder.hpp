// JPEG-compressed TIFF strips through libjpeg: the tables block of the
// picture read once, then each strip as an abbreviated image. Rows come out
// blue first (or grey), RowSize bytes each.
#pragma once

#include <memory>

#include "viewers/image/decoder.hpp"
#include "viewers/image/image_properties.hpp"

namespace quarno {

class TTIFFJPEGDecoder : public TDecoder {
 public:
  // The properties are the loader's own: CurrentRow tells the rows still
  // to come.
  explicit TTIFFJPEGDecoder(const TImageProperties& Properties);
  ~TTIFFJPEGDecoder() override;
  void DecodeInit() override;
  // One strip: PackedSize bytes of JPEG data into UnpackedSize bytes of
  // rows. Raises EGraphicCompression for strips that do not fit the picture,
  // EInvalidGraphic "JPEG error #n" for data the library refuses.
  void Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
              std::int32_t PackedSize, std::int32_t UnpackedSize) override;
  void DecodeEnd() override;

  std::uint32_t RowSize = 0;

  struct State;

 private:
  const TImageProperties& properties_;
  std::unique_ptr<State> state_;
};

}  // namespace quarno
