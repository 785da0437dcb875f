#include "viewers/image/enhanced_metafile.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include <emf2svg.h>

#include "viewers/image/enhanced_bitmap_records.hpp"
#include "viewers/image/enhanced_metafile_frame.hpp"
#include "viewers/image/enhanced_metafile_strokes.hpp"
#include "viewers/image/graphic_errors.hpp"
#include "viewers/image/metafile_graphic.hpp"
#include "viewers/image/svg_drawing.hpp"

namespace quarno {
namespace {

constexpr const char* kShortName = "EMF";
constexpr std::size_t kHeaderRecordSize = 88;  // up to the reference device's millimetres
constexpr std::uint32_t kHeaderType = 1;
constexpr std::uint32_t kEndType = 14;
constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
// Drawn at the resolution Windows metafiles are played at, so the two kinds
// of one drawing come out the same size. The reference device's own
// resolution is a printer's for many files (1200 dots per inch from drawing
// programs): a small drawing became thousands of pixels a side.
constexpr double kPixelsPerMm = 72.0 / 25.4;

[[noreturn]] void Invalid() { GraphicErrorEx(gesInvalidImage, {kShortName}); }

std::uint32_t Le32(std::string_view b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}
std::int32_t Signed32(std::string_view b, std::size_t at) { return static_cast<std::int32_t>(Le32(b, at)); }

// Every record must lie inside the file, 4-byte aligned, and the list must
// end with its end record; the library is handed nothing else.
void CheckRecords(std::string_view bytes) {
  std::size_t at = 0;
  while (true) {
    if (bytes.size() - at < 8) Invalid();
    const std::uint32_t type = Le32(bytes, at);
    const std::uint32_t size = Le32(bytes, at + 4);
    if (size < 8 || size % 4 != 0 || size > bytes.size() - at) Invalid();
    if (at == 0 && (type != kHeaderType || size < kHeaderRecordSize)) Invalid();
    CheckEnhancedBitmapRecord(bytes.substr(at, size));
    at += size;
    if (type == kEndType) return;
  }
}

struct SvgText {
  char* text = nullptr;
  ~SvgText() { std::free(text); }
};

}  // namespace

bool IsEnhancedMetafile(std::string_view bytes) {
  return bytes.size() >= 44 && Le32(bytes, 0) == kHeaderType && Le32(bytes, 40) == kSignature;
}

TMetafileSize EnhancedMetafileSize(std::string_view bytes) {
  if (!IsEnhancedMetafile(bytes) || bytes.size() < kHeaderRecordSize) return {};
  // The frame's corners are both inside it.
  const double frame_width = static_cast<double>(Signed32(bytes, 32)) - Signed32(bytes, 24);
  const double frame_height = static_cast<double>(Signed32(bytes, 36)) - Signed32(bytes, 28);
  const double width = std::round(frame_width / 100.0 * kPixelsPerMm);
  const double height = std::round(frame_height / 100.0 * kPixelsPerMm);
  if (width < 1 || height < 1 || width > TMetafile::kMaxSide || height > TMetafile::kMaxSide) return {};
  return {static_cast<int>(width), static_cast<int>(height)};
}

void DrawEnhancedMetafile(std::string_view bytes, TBitmapData& into) {
  into.Clear();
  if (!IsEnhancedMetafile(bytes) || bytes.size() > TBitmapData::kMaxBytes) Invalid();
  CheckRecords(bytes);
  const TMetafileSize frame = EnhancedMetafileSize(bytes);
  if (frame.width == 0) Invalid();
  const TMetafileSize size = DrawingSize(frame.width, frame.height, bytes.size());

  generatorOptions options{};
  options.nameSpace = nullptr;
  options.svgDelimiter = true;
  options.emfplus = true;
  // The library spreads the shapes' bounds over its drawing; that drawing
  // goes where the bounds lie in the frame, so margins stay margins.
  const std::optional<QRectF> place = BoundsInFrame(bytes, size.width, size.height);
  options.imgWidth = place ? place->width() : size.width;
  options.imgHeight = place ? place->height() : size.height;
  std::string input(bytes);  // the library takes a writable buffer
  const std::vector<TDashedPen> dashed = MarkDashedPens(input);
  SvgText svg;
  std::size_t svg_length = 0;
  if (emf2svg(input.data(), input.size(), &svg.text, &svg_length, &options) == 0 || svg.text == nullptr) Invalid();
  std::string document(svg.text, svg_length);
  DashMarkedStrokes(document, dashed);
  OpenStrokedPaths(document);
  const QImage image = DrawSvgDocument(document, size.width, size.height, place);
  if (image.isNull()) Invalid();
  into.FromQImage(image, kShortName);
}

}  // namespace quarno
