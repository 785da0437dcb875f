#include "viewers/image/metafile_frame.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_set>

#include "viewers/image/wmf_player.hpp"

namespace quarno {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderSize = 18;
constexpr std::uint16_t kSetPixel = 0x041F;

std::uint32_t Le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
}
std::uint32_t Le32(const std::string& b, std::size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }
void PutLe(std::string& b, std::uint32_t v, int size) {
  for (int i = 0; i < size; ++i) b += static_cast<char>(v >> (8 * i));
}
void PutLe32At(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// The records that draw; everything before the first of them sets up the
// mapping, objects and modes the drawing is made with.
bool Draws(std::uint32_t function) {
  static const std::unordered_set<std::uint32_t> kDrawing = {
      0x0213, 0x0324, 0x0325, 0x0418, 0x0419, 0x041B, 0x041C, 0x041F, 0x0429, 0x0228, 0x012A, 0x012B,
      0x0521, 0x0538, 0x0548, 0x061D, 0x0817, 0x081A, 0x0830, 0x0922, 0x0940, 0x0A32, 0x0B23, 0x0B41,
      0x0D33, 0x0F43};
  return kDrawing.contains(function);
}

void AppendPixel(std::string& b, std::int16_t x, std::int16_t y) {
  PutLe(b, 7, 4);
  PutLe(b, kSetPixel, 2);
  PutLe(b, 0, 4);  // black
  PutLe(b, static_cast<std::uint16_t>(y), 2);
  PutLe(b, static_cast<std::uint16_t>(x), 2);
}

// Where the library puts logical point (x, y) after the set-up records of
// `probe`: the middle of the box it scans for a pixel drawn there (a pixel
// covers some device units about its point).
std::optional<wmfD_Coord> Place(std::string probe, std::int16_t x, std::int16_t y) {
  AppendPixel(probe, x, y);
  PutLe(probe, 3, 4);  // the end
  PutLe(probe, 0, 2);
  PutLe32At(probe, kPlaceableSize + 6, static_cast<std::uint32_t>((probe.size() - kPlaceableSize) / 2));
  const WmfPlayer api = NewSvgWmfPlayer();
  if (!api) return std::nullopt;
  auto* input = reinterpret_cast<unsigned char*>(probe.data());
  if (wmf_mem_open(api.get(), input, static_cast<long>(probe.size())) != wmf_E_None) return std::nullopt;
  wmfD_Rect box{};
  const bool scanned = wmf_scan(api.get(), 0, &box) == wmf_E_None;
  wmf_mem_close(api.get());
  if (!scanned) return std::nullopt;
  return wmfD_Coord{(box.TL.x + box.BR.x) / 2, (box.TL.y + box.BR.y) / 2};
}

}  // namespace

std::optional<wmfD_Rect> PlaceableFrame(const std::string& bytes) {
  if (bytes.size() < kPlaceableSize + kHeaderSize || Le32(bytes, 0) != kPlaceableKey) return std::nullopt;
  // Where the frame's corners land depends on the window, mapping mode and
  // viewport the records set up, which the library interprets its own way.
  // So it is asked: the set-up records, then a pixel at a corner of the
  // frame, scanned by the library.
  std::string probe = bytes.substr(0, kPlaceableSize + kHeaderSize);
  std::size_t at = probe.size();
  while (at + 6 <= bytes.size()) {
    const std::size_t words = Le32(bytes, at);
    const std::uint32_t function = Le16(bytes, at + 4);
    if (function == 0 || Draws(function)) break;
    probe.append(bytes, at, words * 2);
    at += words * 2;
  }
  if (at + 6 > bytes.size() || Le16(bytes, at + 4) == 0) return std::nullopt;  // nothing is drawn
  const auto corner = [&](std::size_t offset) { return static_cast<std::int16_t>(Le16(bytes, offset)); };
  const std::optional<wmfD_Coord> first = Place(probe, corner(6), corner(8));
  const std::optional<wmfD_Coord> second = Place(probe, corner(10), corner(12));
  if (!first || !second) return std::nullopt;
  wmfD_Rect frame{};
  frame.TL = {std::min(first->x, second->x), std::min(first->y, second->y)};
  frame.BR = {std::max(first->x, second->x), std::max(first->y, second->y)};
  if (!(frame.BR.x > frame.TL.x) || !(frame.BR.y > frame.TL.y)) return std::nullopt;
  return frame;
}

}  // namespace quarno
