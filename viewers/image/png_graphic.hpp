// PNG pictures: chunks checked by their CRC, the image data inflated as one
// stream across its chunks, the five row filters, Adam7 interlacing,
// palettes, gamma, background and the transparent colour of grey and RGB
// pictures. Reading only.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "viewers/image/deflate_decoder.hpp"
#include "viewers/image/image_lib_graphic.hpp"

namespace quarno {

class TPNGGraphic : public TImageLibGraphic {
 public:
  using TImageLibGraphic::CanLoad;
  bool CanLoad(TStream& Stream) override;
  bool ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) override;
  void LoadFromStream(TStream& Stream) override;
  // With the transparent colour's pixels see-through.
  QImage ToQImage() const override;

 protected:
  const char* ShortName() const override { return "PNG"; }

 private:
  struct Header {
    std::uint32_t Width, Height;
    std::uint8_t BitDepth, ColorType, Compression, Filter, Interlace;
  };
  void ReadChunkHeader();
  void ReadChunkData();
  void SkipChunk();
  bool IsChunk(const char* type) const;
  Header ParseHeader() const;
  // Sets up the colour manager and the pixel format; answers the bytes of a
  // complete pixel (at least 1).
  std::uint32_t SetupColors(const Header& h);
  void LoadImageData(const Header& h);
  // Bytes of the image data chunks from the current one on, as far as the
  // file holds them; the stream and the current chunk stay where they were.
  std::uint64_t ImageDataBytes();
  // Fills row with inflated bytes from the image data chunks.
  void ReadRow(std::span<std::uint8_t> row);
  // Marks the pixels of an unfiltered row whose samples are the transparent
  // colour's; the row's pixels stand from `column` on, `step` apart.
  void MarkTransparent(const Header& h, std::span<const std::uint8_t> row, std::uint32_t y,
                       std::uint32_t column, std::uint32_t step);

  TStream* stream_ = nullptr;
  std::unique_ptr<TLZ77Decoder> decoder_;
  std::vector<std::uint8_t> chunk_;
  std::span<const std::uint8_t> pending_;  // image data not yet inflated
  std::uint32_t chunk_length_ = 0;
  std::array<char, 4> chunk_type_{};
  std::uint32_t pixel_bytes_ = 1;
  bool colors_set_ = false;
  TPalette palette_;
  std::array<std::uint8_t, 256> transparency_{};
  // The grey or RGB samples (as stored) that stand for "see-through", and
  // which pixels have them, row by row.
  std::optional<std::array<std::uint16_t, 3>> transparent_key_;
  std::vector<bool> transparent_;
  std::uint32_t background_ = 0xFFFFFF;  // red in the low byte
  std::uint32_t background_index_ = 0;
  TPixelFormat format_ = pfDevice;
};

}  // namespace quarno
