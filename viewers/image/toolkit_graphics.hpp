// The class library's own picture kinds besides the bitmap: icons and JPEG
// images, read by the toolkit's readers, and metafiles, which this program
// cannot show and says so.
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

class TMetafile : public TBitmap {
 public:
  static constexpr const char* kCannotShow = "Cannot load image. Windows metafiles cannot be shown.";
  // Always raises kCannotShow; the picture stays empty.
  void LoadFromStream(TStream& Stream) override;
};

}  // namespace quarno
