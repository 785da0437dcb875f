#include "viewers/image/enhanced_metafile_frame.hpp"

#include <cstdint>

namespace quarno {
namespace {

double Signed32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::optional<QRectF> BoundsInFrame(std::string_view header, int width, int height) {
  if (header.size() < 88 || width < 1 || height < 1) return std::nullopt;
  // Bounds in device pixels (both corners inside), the frame in hundredths
  // of a millimetre, and the device's size in pixels and in millimetres,
  // which relate the two.
  const double bounds_left = Signed32(header, 8), bounds_top = Signed32(header, 12);
  const double bounds_right = Signed32(header, 16), bounds_bottom = Signed32(header, 20);
  const double frame_left = Signed32(header, 24), frame_top = Signed32(header, 28);
  const double frame_right = Signed32(header, 32), frame_bottom = Signed32(header, 36);
  const double device_x = Signed32(header, 72), device_y = Signed32(header, 76);
  const double mm_x = Signed32(header, 80), mm_y = Signed32(header, 84);
  if (device_x <= 0 || device_y <= 0 || mm_x <= 0 || mm_y <= 0) return std::nullopt;
  if (!(bounds_right > bounds_left) || !(bounds_bottom > bounds_top)) return std::nullopt;
  if (!(frame_right > frame_left) || !(frame_bottom > frame_top)) return std::nullopt;
  // Picture pixels a device pixel: the frame's extent in device pixels
  // spread over the picture.
  const double per_x = width / ((frame_right - frame_left) / 100.0 * device_x / mm_x);
  const double per_y = height / ((frame_bottom - frame_top) / 100.0 * device_y / mm_y);
  const QRectF place((bounds_left - frame_left / 100.0 * device_x / mm_x) * per_x,
                     (bounds_top - frame_top / 100.0 * device_y / mm_y) * per_y, (bounds_right - bounds_left) * per_x,
                     (bounds_bottom - bounds_top) * per_y);
  if (!place.intersects(QRectF(0, 0, width, height))) return std::nullopt;
  return place;
}

}  // namespace quarno
