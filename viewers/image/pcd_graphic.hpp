// Photo-CD image packs at the 768 x 512 resolution: luminance and two
// half-size chroma planes in the PhotoYCC space, turned by the pack's
// rotation code.
#pragma once

#include "viewers/image/image_lib_graphic.hpp"

namespace quarno {

class TPCDGraphic : public TImageLibGraphic {
 public:
  using TImageLibGraphic::CanLoad;
  bool CanLoad(TStream& Stream) override;
  // ImageIndex is the resolution level (0 to 5; an overview file is level 0).
  bool ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) override;
  void LoadFromStream(TStream& Stream) override;

 protected:
  const char* ShortName() const override { return "PCD"; }
};

}  // namespace quarno
