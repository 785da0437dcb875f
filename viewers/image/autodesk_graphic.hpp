// Autodesk animator cells: 8 bits a pixel with a 6-bit palette.
#pragma once

#include "viewers/image/image_lib_graphic.hpp"

namespace quarno {

class TAutodeskGraphic : public TImageLibGraphic {
 public:
  using TImageLibGraphic::CanLoad;
  bool CanLoad(TStream& Stream) override;
  bool ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) override;
  void LoadFromStream(TStream& Stream) override;

 protected:
  const char* ShortName() const override { return "Autodesk"; }
};

}  // namespace quarno
