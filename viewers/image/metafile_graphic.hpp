// Windows metafiles (".wmf"), played by libwmf at 72 dots per inch, and
// enhanced metafiles (".emf"), drawn at their frame's size: one picture class
// serves both, as the extension table gives them one.
#pragma once

#include <string_view>

#include "viewers/image/graphic.hpp"

namespace quarno {

class TMetafile : public TBitmap {
 public:
  // The largest drawing made, on each side; a metafile's own frame may ask
  // for any size.
  static constexpr unsigned kMaxSide = 8192;

  // Raises "Cannot load image. Invalid or unexpected WMF image format." for
  // what libwmf cannot play (EMF for an enhanced metafile).
  void LoadFromStream(TStream& Stream) override;
};

// The drawing of the metafile's bytes, of either kind, into `into`.
void DrawWindowsMetafile(std::string_view bytes, TBitmapData& into);

}  // namespace quarno
