#include "viewers/image/metafile_graphic.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QImage>

#include <libwmf/api.h>
#include <libwmf/svg.h>

#include "viewers/image/enhanced_metafile.hpp"
#include "viewers/image/graphic_errors.hpp"
#include "viewers/image/metafile_bitmap_records.hpp"
#include "viewers/image/metafile_frame.hpp"
#include "viewers/image/metafile_shapes.hpp"
#include "viewers/image/svg_drawing.hpp"
#include "viewers/image/wmf_player.hpp"

namespace quarno {
namespace {

constexpr const char* kShortName = "WMF";
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderSize = 18;

[[noreturn]] void Invalid() { GraphicErrorEx(gesInvalidImage, {kShortName}); }

std::uint32_t Le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
}
std::uint32_t Le32(const std::string& b, std::size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }
void PutLe32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// A set of polygons with an empty one among them: the library drops the
// whole record, and with it a glyph that drawing programs write so (the inner
// outline of a letter without a hole). The record without its empty
// polygons; the record as it is when it has none, or when its counts do not
// fit it (the library refuses it either way).
std::string WithoutEmptyPolygons(std::string_view record) {
  constexpr std::uint32_t kPolyPolygon = 0x0538;
  const std::string rec(record);
  if (rec.size() < 8 || Le16(rec, 4) != kPolyPolygon) return rec;
  const std::size_t polygons = Le16(rec, 6);
  if (8 + polygons * 2 > rec.size()) return rec;
  std::string counts;
  for (std::size_t i = 0; i < polygons; ++i) {
    if (Le16(rec, 8 + i * 2) != 0) counts.append(rec, 8 + i * 2, 2);
  }
  const std::size_t kept = counts.size() / 2;
  if (kept == polygons || kept == 0) return rec;
  std::string mended = rec.substr(0, 6);
  mended += static_cast<char>(kept & 0xFF);
  mended += static_cast<char>(kept >> 8);
  mended += counts;
  mended.append(rec, 8 + polygons * 2, std::string::npos);
  PutLe32(mended, 0, static_cast<std::uint32_t>(mended.size() / 2));
  return mended;
}

// The library sizes its record buffer from the header's largest-record field
// and trusts it: a few bytes asking for gigabytes were enough. The records are
// walked here instead, each one inside the file, and the header is given the
// sizes they really have. Records the library would lose are mended on the
// way.
void CheckRecords(std::string& bytes) {
  const std::size_t header = Le32(bytes, 0) == 0x9AC6CDD7u ? kPlaceableSize : 0;
  if (bytes.size() < header + kHeaderSize || Le16(bytes, header + 2) != kHeaderSize / 2) Invalid();
  std::string walked = bytes.substr(0, header + kHeaderSize);
  std::size_t at = header + kHeaderSize;
  std::uint32_t largest = 3;
  while (at + 6 <= bytes.size()) {
    const std::uint32_t words = Le32(bytes, at);
    if (words < 3 || words > (bytes.size() - at) / 2) Invalid();
    const std::string_view record = std::string_view(bytes).substr(at, std::size_t{words} * 2);
    CheckMetafileBitmapRecord(record);
    const std::string mended = WithoutEmptyPolygons(record);
    largest = std::max(largest, static_cast<std::uint32_t>(mended.size() / 2));
    walked += mended;
    const bool end = Le16(bytes, at + 4) == 0;
    at += std::size_t{words} * 2;
    if (end) break;
  }
  PutLe32(walked, header + 6, static_cast<std::uint32_t>((walked.size() - header) / 2));
  PutLe32(walked, header + 12, largest);
  bytes = std::move(walked);
}

}  // namespace

void DrawWindowsMetafile(std::string_view bytes, TBitmapData& into) {
  into.Clear();
  if (IsEnhancedMetafile(bytes)) {
    DrawEnhancedMetafile(bytes, into);
    return;
  }
  if (bytes.size() < kHeaderSize || bytes.size() > TBitmapData::kMaxBytes) Invalid();
  std::string data(bytes);
  CheckRecords(data);

  const WmfPlayer api = NewSvgWmfPlayer();
  if (!api) Invalid();
  // The library reads from the buffer and never writes it.
  auto* input = reinterpret_cast<unsigned char*>(data.data());
  if (wmf_mem_open(api.get(), input, static_cast<long>(data.size())) != wmf_E_None) Invalid();
  wmfD_Rect bbox{};
  if (wmf_scan(api.get(), 0, &bbox) != wmf_E_None) Invalid();
  unsigned int width = 0, height = 0;
  if (wmf_display_size(api.get(), &width, &height, 72, 72) != wmf_E_None) Invalid();
  if (width == 0 || height == 0 || width > TMetafile::kMaxSide || height > TMetafile::kMaxSide) Invalid();
  const TMetafileSize size = DrawingSize(static_cast<int>(width), static_cast<int>(height), data.size());

  // Drawn through the library's SVG device: its raster device leaves shapes
  // unfilled once a second brush is selected. Pictures inside the metafile
  // travel inside the document.
  wmf_svg_t* device = WMF_SVG_GetData(api.get());
  TMetafileSvgText svg;
  svg.Attach(api.get());
  device->Description = const_cast<char*>("metafile");
  device->bbox = PlaceableFrame(data).value_or(bbox);
  device->width = static_cast<unsigned>(size.width);
  device->height = static_cast<unsigned>(size.height);
  device->flags |= WMF_SVG_INLINE_IMAGES;
  const bool played = wmf_play(api.get(), 0, &bbox) == wmf_E_None;
  wmf_mem_close(api.get());
  if (!played || svg.Text().empty()) Invalid();
  const QImage image = DrawSvgDocument(svg.Text(), size.width, size.height);
  if (image.isNull()) Invalid();
  into.FromQImage(image, kShortName);
}

void TMetafile::LoadFromStream(TStream& Stream) {
  bitmap_.Clear();
  const std::int64_t left = Stream.Size() - Stream.Position();
  if (left <= 0 || static_cast<std::uint64_t>(left) > TBitmapData::kMaxBytes) {
    GraphicErrorEx(gesInvalidImage, {kShortName});
  }
  std::string bytes(static_cast<std::size_t>(left), '\0');
  Stream.ReadBuffer(bytes.data(), left);
  DrawWindowsMetafile(bytes, bitmap_);
  has_alpha_ = false;
}

}  // namespace quarno
