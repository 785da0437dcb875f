#include "viewers/image/metafile_graphic.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <QImage>

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include "viewers/image/graphic_errors.hpp"

namespace quarno {
namespace {

constexpr const char* kShortName = "WMF";
// An enhanced metafile starts with its header record, type 1 in 32 bits; a
// Windows metafile starts with the placeable key or a 16-bit type and size.
bool IsEnhanced(std::string_view bytes) {
  return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("\x01\0\0\0", 4);
}

[[noreturn]] void Invalid() { GraphicErrorEx(gesInvalidImage, {kShortName}); }

struct ApiCloser {
  void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};

// The library hands back its PNG in memory without a length: the PNG's own
// chunks give it, up to the end chunk. 0 when the chunks run past `limit`.
std::size_t PngLength(const unsigned char* png, std::size_t limit) {
  std::size_t at = 8;
  while (at + 12 <= limit) {
    const std::size_t length =
        std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 | std::size_t{png[at + 2]} << 8 | png[at + 3];
    if (length > limit - at - 12) return 0;
    const bool end = std::memcmp(png + at + 4, "IEND", 4) == 0;
    at += 12 + length;
    if (end) return at;
  }
  return 0;
}

}  // namespace

void DrawWindowsMetafile(std::string_view bytes, TBitmapData& into) {
  into.Clear();
  if (IsEnhanced(bytes)) GraphicError(TMetafile::kCannotShowEnhanced);
  if (bytes.size() < 18 || bytes.size() > TBitmapData::kMaxBytes) Invalid();
  wmfAPI_Options options{};
  options.function = wmf_gd_function;
  // The library speaks on stderr unless told not to; its failures come back
  // as error codes, which are what the user is told.
  const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  wmfAPI* raw = nullptr;
  if (wmf_api_create(&raw, flags, &options) != wmf_E_None || raw == nullptr) {
    if (raw) wmf_api_destroy(raw);
    Invalid();
  }
  const std::unique_ptr<wmfAPI, ApiCloser> api(raw);
  // The library reads from the buffer and never writes it.
  std::vector<unsigned char> data(bytes.begin(), bytes.end());
  if (wmf_mem_open(api.get(), data.data(), static_cast<long>(data.size())) != wmf_E_None) Invalid();
  wmfD_Rect bbox{};
  if (wmf_scan(api.get(), 0, &bbox) != wmf_E_None) Invalid();
  unsigned int width = 0, height = 0;
  if (wmf_display_size(api.get(), &width, &height, 72, 72) != wmf_E_None) Invalid();
  if (width == 0 || height == 0 || width > TMetafile::kMaxSide || height > TMetafile::kMaxSide) Invalid();

  wmf_gd_t* device = WMF_GD_GetData(api.get());
  device->type = wmf_gd_png;
  // In memory the library keeps and frees with the rest of its state.
  device->flags = (device->flags & ~(WMF_GD_OUTPUT_FILE | WMF_GD_OWN_BUFFER)) | WMF_GD_OUTPUT_MEMORY;
  device->bbox = bbox;
  device->width = width;
  device->height = height;
  if (wmf_play(api.get(), 0, &bbox) != wmf_E_None || device->memory == nullptr) Invalid();
  wmf_mem_close(api.get());

  // A compressed drawing is never larger than its pixels plus the chunks'
  // own bytes.
  const auto* png = reinterpret_cast<const unsigned char*>(device->memory);
  const std::size_t length = PngLength(png, std::size_t{width} * height * 4 + (1u << 20));
  QImage image;
  if (length == 0 || !image.loadFromData(png, static_cast<int>(length), "PNG") || image.isNull()) Invalid();
  into.FromQImage(image.convertToFormat(QImage::Format_RGB32), kShortName);
}

void TMetafile::LoadFromStream(TStream& Stream) {
  bitmap_.Clear();
  const std::int64_t left = Stream.Size() - Stream.Position();
  if (left <= 0 || static_cast<std::uint64_t>(left) > TBitmapData::kMaxBytes) Invalid();
  std::string bytes(static_cast<std::size_t>(left), '\0');
  Stream.ReadBuffer(bytes.data(), left);
  DrawWindowsMetafile(bytes, bitmap_);
  has_alpha_ = false;
}

}  // namespace quarno
