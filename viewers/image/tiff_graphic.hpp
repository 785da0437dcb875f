// TIFF pictures (the first image of a file, in strips, samples of a pixel
// together or in planes of their own) and the TIFF preview that an encapsulated PostScript file may
// carry. Neither writes its format.
#pragma once

#include <memory>
#include <vector>

#include "viewers/image/decoder.hpp"
#include "viewers/image/image_lib_graphic.hpp"

namespace quarno {

class TTIFFGraphic : public TImageLibGraphic {
 public:
  struct Entry {
    std::uint16_t Tag;
    std::uint16_t Type;
    std::uint32_t Count;
    std::uint8_t Value[4];  // as stored: the values themselves or their offset
  };

  using TImageLibGraphic::CanLoad;
  bool CanLoad(TStream& Stream) override;
  bool ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) override;
  void LoadFromStream(TStream& Stream) override;
  // Saving does nothing.
  void SaveToStream(TStream&) override {}

 protected:
  const char* ShortName() const override { return "TIF/TIFF"; }

 private:
  void ReadDirectory(std::int64_t position);
  const Entry* Find(std::uint16_t tag) const;
  std::uint32_t Number(const std::uint8_t* p, int size) const;
  // The tag's values as numbers (rationals as their numerator); empty when
  // absent or when they would lie outside the file.
  std::vector<std::uint32_t> Values(std::uint16_t tag) const;
  std::uint32_t Value(std::uint16_t tag, std::uint32_t fallback) const;
  float FloatValue(std::uint16_t tag, float fallback) const;
  std::vector<float> FloatValues(std::uint16_t tag) const;
  std::vector<std::uint8_t> RawBytes(const Entry& e) const;
  std::unique_ptr<TDecoder> MakeDecoder(std::uint32_t bytes_per_row, std::uint32_t t4_options);
  void UndoPredictor(std::span<std::uint8_t> row, std::size_t samples_per_pixel) const;
  // Rows strip s holds: never 0, never past the picture.
  std::uint32_t RowsOfStrip(std::size_t s) const;
  // One strip's rows into strip (sized and zeroed by the caller), through
  // the decoder when there is one; what the file lacks stays zero.
  void ReadStrip(TStream& Stream, TDecoder* decoder, std::uint32_t offset, std::uint32_t count, bool reverse_bits,
                 std::vector<std::uint8_t>& strip);

  TStream* stream_ = nullptr;
  std::vector<Entry> entries_;
  std::vector<std::uint8_t> packed_;  // a strip's bytes as stored
  bool premultiplied_ = false;  // the first extra sample is associated alpha
};

class TEPSGraphic : public TTIFFGraphic {
 public:
  using TImageLibGraphic::CanLoad;
  bool CanLoad(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

};

}  // namespace quarno
