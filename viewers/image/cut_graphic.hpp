// CUT pictures: run-length coded 8-bit rows, with the palette in a ".pal"
// file of the same name beside them (grey without one).
#pragma once

#include <string>

#include "viewers/image/image_lib_graphic.hpp"

namespace quarno {

class TCUTGraphic : public TImageLibGraphic {
 public:
  using TImageLibGraphic::CanLoad;
  // Notes the palette file's name, then loads as usual.
  void LoadFromFile(const std::string& FileName) override;
  // CUT files have no signature to test.
  bool CanLoad(TStream&) override { return false; }
  bool ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) override;
  void LoadFromStream(TStream& Stream) override;

 protected:
  const char* ShortName() const override { return "CUT"; }

 private:
  TPalette ReadPaletteFile() const;
  std::string palette_file_;
};

}  // namespace quarno
