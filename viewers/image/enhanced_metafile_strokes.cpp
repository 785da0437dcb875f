/*
 * Carries pens with their own dash patterns through a converter that draws them solid, and undoes
 * the close it adds to stroked paths. MarkDashedPens swaps each such pen's colour in the metafile
 * for a unique marker before conversion; DashMarkedStrokes then looks for those markers in the SVG
 * and puts back the colour with scaled dashes. The returned pens link the two steps, so they must
 * come from the same buffer that was converted. OpenStrokedPaths needs no pens and works on the
 * SVG text alone.
 */
#include "viewers/image/enhanced_metafile_strokes.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace quarno {
namespace {

constexpr std::uint32_t kEndType = 14;
constexpr std::uint32_t kExtendedPenType = 95;
constexpr std::uint32_t kUserStyle = 7;  // the pen's own dashes follow it
// An extended pen: its style at 28, width at 32, colour (red, green, blue,
// nothing) at 40, the number of dashes at 48 and the dashes from 52.
constexpr std::size_t kStyleAt = 28, kWidthAt = 32, kColourAt = 40, kDashCountAt = 48, kDashesAt = 52;

std::uint32_t Le32(std::string_view b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

std::string ColourBytes(std::uint32_t rgb) {
  // The braces keep the zero as a fourth character: 0x01FE03 becomes the bytes 01 FE 03 00, in the
  // order a pen record stores its colour.
  return {static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8), static_cast<char>(rgb), '\0'};
}

// A colour no record of the file holds (nor any marker given before).
std::uint32_t UnusedColour(const std::string& emf, std::uint32_t from) {
  // The search covers the whole file at any alignment, so a chance match in other data also
  // rejects a colour. The step visits every 24-bit value before it repeats.
  std::uint32_t rgb = from;
  while (emf.find(ColourBytes(rgb)) != std::string::npos) rgb = (rgb * 1103515245u + 12345u) & 0xFFFFFFu;
  return rgb;
}

std::string Hex(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFFu);
  return text;
}

void AppendNumber(std::string& out, double v) {
  char buffer[32];
  // to_chars writes a decimal point in any locale, where a comma would read as a separator between
  // dashes. It adds no terminator, hence the end pointer. 2.5 becomes 2.5000.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 4).ptr;
  out.append(buffer, end);
}

// Where the element holding `at` ends ("/>" included), or npos.
std::size_t ElementEnd(const std::string& svg, std::size_t at) {
  const std::size_t end = svg.find("/>", at);
  return end == std::string::npos ? end : end + 2;
}

}  // namespace

std::vector<TDashedPen> MarkDashedPens(std::string& emf) {
  std::vector<TDashedPen> pens;
  std::uint32_t next = 0x01FE03;
  for (std::size_t at = 0; emf.size() - at >= 8;) {
    const std::uint32_t type = Le32(emf, at);
    const std::uint32_t size = Le32(emf, at + 4);
    // A size of 0 would keep the walk in place for ever, and one past the end would make the
    // subtraction in the loop condition wrap.
    if (size < 8 || size > emf.size() - at) break;
    if (type == kExtendedPenType && size >= kDashesAt && (Le32(emf, at + kStyleAt) & 0xFF) == kUserStyle) {
      const std::uint32_t count = Le32(emf, at + kDashCountAt);
      // Dividing the room left avoids an overflow in 4 * count: a 60-byte record has room for (60
      // - 52) / 4 = 2 dashes.
      if (count > 0 && count <= (size - kDashesAt) / 4) {
        TDashedPen pen;
        pen.colour = static_cast<std::uint32_t>(static_cast<std::uint8_t>(emf[at + kColourAt])) << 16 |
                     static_cast<std::uint32_t>(static_cast<std::uint8_t>(emf[at + kColourAt + 1])) << 8 |
                     static_cast<std::uint8_t>(emf[at + kColourAt + 2]);
        pen.width = Le32(emf, at + kWidthAt);
        for (std::uint32_t i = 0; i < count; ++i) pen.dashes.push_back(Le32(emf, at + kDashesAt + 4 * i));
        pen.marker = UnusedColour(emf, next);
        // Three bytes replace three, so the record sizes and offsets stay valid for the rest of
        // the walk. The true colour must be read before this.
        emf.replace(at + kColourAt, 3, ColourBytes(pen.marker), 0, 3);
        next = (pen.marker * 1103515245u + 12345u) & 0xFFFFFFu;
        pens.push_back(std::move(pen));
      }
    }
    at += size;
    if (type == kEndType) break;
  }
  return pens;
}

void DashMarkedStrokes(std::string& svg, const std::vector<TDashedPen>& pens) {
  for (const TDashedPen& pen : pens) {
    const std::string marked = "stroke=\"" + Hex(pen.marker) + "\"";
    for (std::size_t at = svg.find(marked); at != std::string::npos; at = svg.find(marked, at + 1)) {
      svg.replace(at, marked.size(), "stroke=\"" + Hex(pen.colour) + "\"");
      const std::size_t end = ElementEnd(svg, at);
      const std::size_t width_at = svg.find("stroke-width=\"", at);
      // A width found beyond this element's end belongs to a later shape. The stroke then stays
      // solid, with its colour already restored.
      if (end == std::string::npos || width_at == std::string::npos || width_at > end) continue;
      const std::size_t value = width_at + 14;
      const std::size_t value_end = svg.find('"', value);
      // The library writes the width it scaled; the dashes are scaled alike.
      const double drawn = std::strtod(svg.substr(value, value_end - value).c_str(), nullptr);
      // A pen of width 20 drawn at 2.5 gives 0.125, so dashes of 60 and 20 become 7.5000 and
      // 2.5000. Width 0 counts as 1 to avoid dividing by zero.
      const double scale = drawn / (pen.width > 0 ? pen.width : 1);
      if (!(scale > 0)) continue;
      std::string dashes = " stroke-dasharray=\"";
      for (std::size_t i = 0; i < pen.dashes.size(); ++i) {
        if (i) dashes += ',';
        AppendNumber(dashes, pen.dashes[i] * scale);
      }
      dashes += '"';
      svg.insert(value_end + 1, dashes);
    }
  }
}

void OpenStrokedPaths(std::string& svg) {
  static constexpr std::string_view kPath = "<path d=\"";
  // The library ends such a path's data with " Z " and its element with
  // `fill="none" />`; a shape of its own record left unfilled ends with two
  // spaces before the "/>".
  static constexpr std::string_view kUnfilled = "\" fill=\"none\" />";
  for (std::size_t at = svg.find(kPath); at != std::string::npos; at = svg.find(kPath, at + 1)) {
    const std::size_t data = at + kPath.size();
    const std::size_t data_end = svg.find('"', data);
    if (data_end == std::string::npos) return;
    const std::size_t end = ElementEnd(svg, data_end);
    if (end == std::string::npos) return;
    // The tail begins with the quote that ends the attribute before it, which may be the path
    // data's own, so the length is counted from data_end.
    if (end - data_end < kUnfilled.size() || svg.compare(end - kUnfilled.size(), kUnfilled.size(), kUnfilled) != 0)
      continue;
    const std::string_view path = std::string_view(svg).substr(data, data_end - data);
    const std::size_t last = path.find_last_not_of(' ');
    if (last == std::string_view::npos || path[last] != 'Z') continue;
    // Erases from the last Z up to the closing quote, so data ending in "Z Z " keeps its first Z.
    // The view in path must not be used after this.
    svg.erase(data + last, data_end - (data + last));
  }
}

}  // namespace quarno
