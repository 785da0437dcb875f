// Metafiles are turned into SVG by their libraries and drawn from there, so
// both kinds share one renderer and one set of size limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <QImage>
#include <QRectF>

namespace quarno {

// The size a metafile of `file_bytes` bytes whose frame asks for width x
// height is drawn at: the frame's own, or the largest of its shape within
// kPixelsPerByte pixels for each byte of the file. A few records are drawn
// at a few megabytes whatever frame they claim.
inline constexpr std::uint64_t kPixelsPerByte = 16384;
struct TMetafileSize {
  int width = 0;
  int height = 0;
};
TMetafileSize DrawingSize(int width, int height, std::size_t file_bytes);

// The drawing of `svg` scaled to width x height on white, or onto `where`
// in it when given; a null image when Qt cannot read the document.
QImage DrawSvgDocument(std::string_view svg, int width, int height, std::optional<QRectF> where = std::nullopt);

}  // namespace quarno
