// SGI pictures: planar channels of 1 or 2 bytes, plain or run-length coded
// through a row offset table, stored from the bottom row up.
#pragma once

#include <vector>

#include "viewers/image/image_lib_graphic.hpp"

namespace quarno {

class TSGIGraphic : public TImageLibGraphic {
 public:
  using TImageLibGraphic::CanLoad;
  bool CanLoad(TStream& Stream) override;
  bool ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) override;
  void LoadFromStream(TStream& Stream) override;

 protected:
  const char* ShortName() const override { return "sgi, bw or rgb(a)"; }
};

}  // namespace quarno
