// RLA pictures: a 740-byte header, a row offset table, and each row's
// channels run-length coded with a length before each.
#pragma once

#include "viewers/image/image_lib_graphic.hpp"

namespace quarno {

class TRLAGraphic : public TImageLibGraphic {
 public:
  using TImageLibGraphic::CanLoad;
  bool CanLoad(TStream& Stream) override;
  bool ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) override;
  void LoadFromStream(TStream& Stream) override;

 protected:
  const char* ShortName() const override { return "RLA"; }
};

}  // namespace quarno
