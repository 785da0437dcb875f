#include "viewers/image/toolkit_graphics.hpp"

#include "viewers/image/graphic_errors.hpp"

namespace quarno {

void TIcon::LoadFromStream(TStream& Stream) {
  has_alpha_ = LoadWithToolkitReader(Stream, "ICO", "ICO", bitmap_);
}

void TJPEGImage::LoadFromStream(TStream& Stream) {
  has_alpha_ = LoadWithToolkitReader(Stream, "JPEG", "JPEG", bitmap_);
}

}  // namespace quarno
