// Where an enhanced metafile's shapes lie in the picture drawn for its
// frame. The library draws the header's bounds (the box its shapes cover,
// in the reference device's pixels) over its whole drawing; a drawing
// program's file whose shapes keep away from the frame's edges must keep
// its margins, so that drawing is placed where the bounds lie in the frame.
#pragma once

#include <optional>
#include <string_view>

#include <QRectF>

namespace quarno {

// The rectangle, in a picture of width x height drawn for the header's
// frame, that the header's bounds cover. None when the header (already
// checked to be whole) gives no usable reference device, empty bounds or
// bounds wholly outside the frame: the drawing then fills the picture.
std::optional<QRectF> BoundsInFrame(std::string_view header, int width, int height);

}  // namespace quarno
