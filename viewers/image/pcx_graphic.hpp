// PCX pictures: 1 to 4 planes of 1 bit, one plane of 2, 4 or 8 bits, or
// three planes of 8 bits; plain or run-length coded; palettes from the
// header, from the 256-colour block at the end, or grey.
#pragma once

#include "viewers/image/image_lib_graphic.hpp"

namespace quarno {

class TPCXGraphic : public TImageLibGraphic {
 public:
  using TImageLibGraphic::CanLoad;
  bool CanLoad(TStream& Stream) override;
  bool ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) override;
  void LoadFromStream(TStream& Stream) override;

 protected:
  const char* ShortName() const override { return "PCX or SCR"; }
};

// The class library's 16-colour system palette.
TPalette SystemPalette16();

}  // namespace quarno
