// The class library's own picture kinds besides the bitmap and the
// metafile: icons and JPEG images, read by the toolkit's readers.
#pragma once

#include "viewers/image/graphic.hpp"

namespace quarno {

class TIcon : public TBitmap {
 public:
  void LoadFromStream(TStream& Stream) override;
};

class TJPEGImage : public TBitmap {
 public:
  void LoadFromStream(TStream& Stream) override;
};

}  // namespace quarno
