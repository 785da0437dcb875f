// Windows metafiles (".wmf"), drawn by libwmf into a bitmap at 72 dots per
// inch. Enhanced metafiles have no reader here: loading one says so.
#pragma once

#include <string_view>

#include "viewers/image/graphic.hpp"

namespace quarno {

class TMetafile : public TBitmap {
 public:
  static constexpr const char* kCannotShowEnhanced =
      "Cannot load image. Enhanced metafiles cannot be shown.";
  // The largest drawing made, on each side; a metafile's own frame may ask
  // for any size.
  static constexpr unsigned kMaxSide = 8192;

  // Raises "Cannot load image. Invalid or unexpected WMF image format." for
  // what libwmf cannot play, kCannotShowEnhanced for an enhanced metafile.
  void LoadFromStream(TStream& Stream) override;
};

// The drawing of the metafile's bytes into `into`.
void DrawWindowsMetafile(std::string_view bytes, TBitmapData& into);

}  // namespace quarno
