// Metafiles are turned into SVG by their libraries and drawn from there, so
// both kinds share one renderer and one set of size limits.
#pragma once

#include <string_view>

#include <QImage>

namespace quarno {

// The drawing of `svg` scaled to width x height on white; a null image when
// Qt cannot read the document.
QImage DrawSvgDocument(std::string_view svg, int width, int height);

}  // namespace quarno
