// TIFF pictures (the first image of a file, in strips, samples of a pixel
// together) and the TIFF preview that an encapsulated PostScript file may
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
  void UndoPredictor(std::span<std::uint8_t> row) const;

  TStream* stream_ = nullptr;
  std::vector<Entry> entries_;
};

class TEPSGraphic : public TTIFFGraphic {
 public:
  using TImageLibGraphic::CanLoad;
  bool CanLoad(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

};

}  // namespace quarno
