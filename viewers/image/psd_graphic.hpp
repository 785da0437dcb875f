// Photoshop pictures: the merged image after the layer section, raw or
// PackBits coded, in bitmap, grey, duotone, indexed, RGB, multichannel,
// CMYK and Lab modes.
#pragma once

#include "viewers/image/image_lib_graphic.hpp"

namespace quarno {

class TPSDGraphic : public TImageLibGraphic {
 public:
  using TImageLibGraphic::CanLoad;
  bool CanLoad(TStream& Stream) override;
  bool ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) override;
  void LoadFromStream(TStream& Stream) override;

 protected:
  const char* ShortName() const override { return "PSD or PDD"; }
};

}  // namespace quarno
