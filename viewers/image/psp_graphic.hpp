// Paint Shop Pro pictures: the block structure, the palette and the first
// raster layer, its channels plain, run-length coded or deflated.
#pragma once

#include "viewers/image/image_lib_graphic.hpp"

namespace quarno {

class TPSPGraphic : public TImageLibGraphic {
 public:
  using TImageLibGraphic::CanLoad;
  bool CanLoad(TStream& Stream) override;
  bool ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) override;
  void LoadFromStream(TStream& Stream) override;

 protected:
  const char* ShortName() const override { return "PSP"; }

 private:
  struct BlockHeader {
    std::uint16_t Id = 0;
    std::uint32_t Length = 0;
    std::int64_t End = 0;  // where the next block starts
  };
  // False at the end of the data or a marker that is not a block's.
  bool ReadBlockHeader(TStream& Stream, BlockHeader& header, std::int64_t limit);
  // Reads the first raster layer of a layer start block into the bitmap;
  // answers whether one was found.
  bool ReadLayers(TStream& Stream, std::int64_t end, std::uint32_t row_size);
};

}  // namespace quarno
