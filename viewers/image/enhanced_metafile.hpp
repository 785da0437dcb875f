// Enhanced metafiles (".emf"): their records are turned into SVG by libemf2svg
// and drawn at the size of the header's frame, the shapes where the header's
// bounds place them in it.
#pragma once

#include <string_view>

#include "viewers/image/bitmap_data.hpp"
#include "viewers/image/svg_drawing.hpp"

namespace quarno {

// An enhanced metafile starts with its header record: type 1 in 32 bits and
// the signature " EMF" at byte 40.
bool IsEnhancedMetafile(std::string_view bytes);

// The size in pixels the header's frame asks for: the frame is kept in
// hundredths of a millimetre, drawn at 72 dots per inch as Windows metafiles
// are. {0, 0} when the header gives no usable size.
TMetafileSize EnhancedMetafileSize(std::string_view bytes);

// Raises "Cannot load image. Invalid or unexpected EMF image format." for a
// file whose records do not lie inside it, whose frame is empty or larger than
// the drawing limit, or that the library cannot turn into a drawing.
void DrawEnhancedMetafile(std::string_view bytes, TBitmapData& into);

}  // namespace quarno
