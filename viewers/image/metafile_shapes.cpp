/*
 * Hooks into libwmf's SVG device and corrects the document text while a metafile is played. Attach
 * must come before the playing: it keeps the device's drawing functions and puts the wrappers here
 * in their place. A wrapper notes the text's length as a mark, lets the saved function append its
 * element, then edits what stands after the mark. Arcs, pies and chords go through Curve, which
 * borrows the style of a device ellipse and writes its own path. The callbacks reach the shared
 * text through pointers to the object, so it must stay at one address.
 */
#include "viewers/image/metafile_shapes.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string_view>

#include <libwmf/defs.h>
#include <libwmf/macro.h>
#include <libwmf/svg.h>

namespace quarno {
namespace {

// Holds device units before Curve's to_document and document units after it.
struct TPoint2 {
  double x = 0, y = 0;
};

// Numbers in the document are written the same in every locale.
void AppendNumber(std::string& out, double v) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3).ptr;
  out.append(buffer, end);
}
void AppendPoint(std::string& out, TPoint2 p) {
  AppendNumber(out, p.x);
  out += ',';
  AppendNumber(out, p.y);
  out += ' ';
}

// The style attribute of the last element written after `from`; empty when
// the device wrote none.
std::string StyleAfter(const std::string& text, std::size_t from) {
  const std::size_t at = text.find("style=\"", from);
  if (at == std::string::npos) return {};
  const std::size_t start = at + 7;
  const std::size_t end = text.find('"', start);
  // An attribute without its closing quote counts as no style, and Curve then writes no shape.
  return end == std::string::npos ? std::string{} : text.substr(start, end - start);
}

// The style with its fill entries dropped and no fill asked for.
std::string Unfilled(const std::string& style) {
  // "fill:#ff0000; stroke:#000000" becomes "fill:none; stroke:#000000;". Entries are matched by
  // their first four letters, so fill-opacity and fill-rule go as well.
  std::string kept = "fill:none;";
  std::size_t at = 0;
  while (at < style.size()) {
    std::size_t end = style.find(';', at);
    if (end == std::string::npos) end = style.size();
    std::string entry = style.substr(at, end - at);
    const std::size_t first = entry.find_first_not_of(' ');
    if (first != std::string::npos && entry.compare(first, 4, "fill") != 0) kept += ' ' + entry.substr(first) + ';';
    at = end + 1;
  }
  return kept;
}

// Each `key` entry of the styles after `mark` that names a colour is given
// `colour` instead; "none" stays.
void SetColour(std::string& text, std::size_t mark, std::string_view key, const wmfRGB& colour) {
  // Room for '#', six digits and the terminating null.
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", colour.r, colour.g, colour.b);
  for (std::size_t at = text.find(key, mark); at != std::string::npos; at = text.find(key, at + 1)) {
    // Only the entry itself: "fill:" is also the end of "stroke-fill:" and
    // the like.
    if (at > 0 && text[at - 1] != ' ' && text[at - 1] != '"' && text[at - 1] != ';') continue;
    const std::size_t value = at + key.size();
    const std::size_t end = text.find_first_of(";\"", value);
    if (end == std::string::npos) return;
    if (text.compare(value, end - value, "none") == 0) continue;
    // The new value may differ in length, but the search resumes just after the key's start, which
    // the replacement does not move.
    text.replace(value, end - value, hex);
  }
}

}  // namespace

// Call it once for an `api`: a second call would save the wrappers as the device's functions, and
// they would then call themselves without end. The device's arc, pie and chord functions are not
// kept because Curve builds on the saved ellipse.
void TMetafileSvgText::Attach(wmfAPI* api) {
  text_.clear();
  stream_.context = this;
  stream_.sputs = &Write;
  stream_.reset = &Rewind;
  WMF_SVG_GetData(api)->out = &stream_;
  api->user_data = this;
  auto* functions = static_cast<wmfFunctionReference*>(api->function_reference);
  device_poly_line_ = functions->poly_line;
  device_ellipse_ = functions->draw_ellipse;
  device_line_ = functions->draw_line;
  device_polygon_ = functions->draw_polygon;
  device_polypolygon_ = functions->draw_polypolygon;
  device_rectangle_ = functions->draw_rectangle;
  functions->poly_line = &PolyLine;
  functions->draw_line = &Line;
  functions->draw_ellipse = &Ellipse;
  functions->draw_polygon = &Polygon;
  functions->draw_polypolygon = &PolyPolygon;
  functions->draw_rectangle = &Rectangle;
  functions->draw_arc = &Arc;
  functions->draw_pie = &Pie;
  functions->draw_chord = &Chord;
}

int TMetafileSvgText::Write(char* text, void* context) {
  static_cast<TMetafileSvgText*>(context)->text_ += text;
  return 0;
}

int TMetafileSvgText::Rewind(void* context) {
  static_cast<TMetafileSvgText*>(context)->text_.clear();
  return 0;
}

// Relies on the user_data that Attach sets, so the wrappers cannot run before it.
TMetafileSvgText& TMetafileSvgText::Of(wmfAPI* api) { return *static_cast<TMetafileSvgText*>(api->user_data); }

void TMetafileSvgText::PolyLine(wmfAPI* api, wmfPolyLine_t* line) {
  TMetafileSvgText& self = Of(api);
  const std::size_t mark = self.text_.size();
  self.device_poly_line_(api, line);
  // A polyline is an open line: the device leaves its fill to the default,
  // which is black.
  const std::size_t style = self.text_.find("style=\"", mark);
  // Goes in right after the opening quote. TrueFill can follow because SetColour leaves a "none"
  // as it is.
  if (style != std::string::npos) self.text_.insert(style + 7, "fill:none; ");
  self.TrueFill(mark, line->dc);
}

// Without a `dc` the text stays as the device wrote it; without a brush the stroke still gets its
// colour.
void TMetafileSvgText::TrueFill(std::size_t mark, const wmfDC* dc) {
  if (dc == nullptr) return;
  if (dc->pen != nullptr) SetColour(text_, mark, "stroke:", *WMF_PEN_COLOR(dc->pen));
  if (dc->brush == nullptr) return;
  SetColour(text_, mark, "fill:", *WMF_BRUSH_COLOR(dc->brush));
  if (WMF_BRUSH_STYLE(dc->brush) == BS_HATCHED) return;
  static constexpr std::string_view kHalf = "fill-opacity:0.5;";
  // The search goes on from the same place, since erasing moves the rest of the text there. One
  // space after the entry goes with it: "fill:#ff0000; fill-opacity:0.5; stroke:none" becomes
  // "fill:#ff0000; stroke:none".
  for (std::size_t at = text_.find(kHalf, mark); at != std::string::npos; at = text_.find(kHalf, at)) {
    const std::size_t end = at + kHalf.size();
    text_.erase(at, end < text_.size() && text_[end] == ' ' ? kHalf.size() + 1 : kHalf.size());
  }
}

void TMetafileSvgText::Line(wmfAPI* api, wmfDrawLine_t* line) {
  TMetafileSvgText& self = Of(api);
  const std::size_t mark = self.text_.size();
  self.device_line_(api, line);
  self.TrueFill(mark, line->dc);
}

// Serves whole ellipses; Curve calls the saved device function itself and does not pass through
// here.
void TMetafileSvgText::Ellipse(wmfAPI* api, wmfDrawArc_t* arc) {
  TMetafileSvgText& self = Of(api);
  const std::size_t mark = self.text_.size();
  self.device_ellipse_(api, arc);
  self.TrueFill(mark, arc->dc);
}

void TMetafileSvgText::Polygon(wmfAPI* api, wmfPolyLine_t* line) {
  TMetafileSvgText& self = Of(api);
  const std::size_t mark = self.text_.size();
  self.device_polygon_(api, line);
  self.TrueFill(mark, line->dc);
}

void TMetafileSvgText::PolyPolygon(wmfAPI* api, wmfPolyPoly_t* polygons) {
  TMetafileSvgText& self = Of(api);
  const std::size_t mark = self.text_.size();
  self.device_polypolygon_(api, polygons);
  self.TrueFill(mark, polygons->dc);
}

void TMetafileSvgText::Rectangle(wmfAPI* api, wmfDrawRectangle_t* rectangle) {
  TMetafileSvgText& self = Of(api);
  const std::size_t mark = self.text_.size();
  self.device_rectangle_(api, rectangle);
  self.TrueFill(mark, rectangle->dc);
}

void TMetafileSvgText::Arc(wmfAPI* api, wmfDrawArc_t* arc) { Curve(api, arc, Kind::kArc); }
void TMetafileSvgText::Pie(wmfAPI* api, wmfDrawArc_t* arc) { Curve(api, arc, Kind::kPie); }
void TMetafileSvgText::Chord(wmfAPI* api, wmfDrawArc_t* arc) { Curve(api, arc, Kind::kChord); }

// An early return after the resize leaves the text as it was before the record, so a shape that
// cannot be computed is left out.
void TMetafileSvgText::Curve(wmfAPI* api, wmfDrawArc_t* arc, Kind kind) {
  TMetafileSvgText& self = Of(api);
  // The device's ellipse carries the pen and brush of the moment; its shape
  // is replaced by the part of it the record asks for.
  const std::size_t mark = self.text_.size();
  self.device_ellipse_(api, arc);
  self.TrueFill(mark, arc->dc);
  // The style has to be copied before the resize, which removes the whole ellipse element.
  std::string style = StyleAfter(self.text_, mark);
  self.text_.resize(mark);
  if (style.empty()) return;
  if (kind == Kind::kArc) style = Unfilled(style);

  const wmf_svg_t* device = WMF_SVG_GetData(api);
  const double box_width = static_cast<double>(device->bbox.BR.x) - device->bbox.TL.x;
  const double box_height = static_cast<double>(device->bbox.BR.y) - device->bbox.TL.y;
  // Written as negated comparisons so that NaN is turned away too.
  if (!(box_width > 0) || !(box_height > 0)) return;
  // Document units for one device unit. With a box from 10 to 110 and a width of 200 the scale is
  // 2, and x = 30 lands at (30 - 10) * 2 = 40.
  const double scale_x = device->width / box_width, scale_y = device->height / box_height;
  const TPoint2 centre{(static_cast<double>(arc->TL.x) + arc->BR.x) / 2, (static_cast<double>(arc->TL.y) + arc->BR.y) / 2};
  const double rx = std::abs(static_cast<double>(arc->BR.x) - arc->TL.x) / 2;
  const double ry = std::abs(static_cast<double>(arc->BR.y) - arc->TL.y) / 2;
  // A flat ellipse has no area, and angle_of would divide by its zero radius.
  if (!(rx > 0) || !(ry > 0)) return;
  auto to_document = [&](TPoint2 p) {
    return TPoint2{(p.x - device->bbox.TL.x) * scale_x, (p.y - device->bbox.TL.y) * scale_y};
  };
  // The ends come relative to the centre; the curve meets the ellipse where
  // the line from the centre through each end crosses it.
  auto angle_of = [&](wmfD_Coord end) {
    if (end.x == 0 && end.y == 0) return 0.0;
    // Dividing by the radii gives the angle on_ellipse needs, which is not the slope seen on the
    // page. For rx = 20, ry = 10 and an end at (20, 10) it is 45 degrees, and the point (14.14,
    // 7.07) lies on the same line from the centre.
    return std::atan2(end.y / ry, end.x / rx);
  };
  const double from = angle_of(arc->start);
  double sweep = angle_of(arc->end) - from;
  if (!std::isfinite(sweep)) return;
  // The device's ends run clockwise on the page from start to end.
  while (sweep <= 0) sweep += 2 * std::numbers::pi;
  auto on_ellipse = [&](double angle) {
    return to_document({centre.x + rx * std::cos(angle), centre.y + ry * std::sin(angle)});
  };
  const TPoint2 middle = to_document(centre);
  std::string radii;
  AppendNumber(radii, rx * scale_x);
  radii += ',';
  AppendNumber(radii, ry * scale_y);

  std::string path = "<path d=\"M ";
  if (kind == Kind::kPie) {
    AppendPoint(path, middle);
    path += "L ";
  }
  // Ends that meet draw the whole ellipse, in two halves.
  const bool whole = sweep >= 2 * std::numbers::pi - 1e-9;
  AppendPoint(path, on_ellipse(from));
  const int halves = whole ? 2 : 1;
  for (int i = 1; i <= halves; ++i) {
    // The first flag picks the longer way round and is set for more than half a turn, as with 270
    // degrees; each half of a whole ellipse is exactly half a turn and leaves it 0. The second
    // flag makes the angle grow, clockwise with y pointing down.
    path += "A " + radii + (whole || sweep <= std::numbers::pi ? " 0 0,1 " : " 0 1,1 ");
    AppendPoint(path, on_ellipse(from + sweep * i / halves));
  }
  // Closes a chord with a straight line between its ends and a pie with a line back to the centre;
  // an arc stays open.
  if (kind != Kind::kArc) path += 'Z';
  path += "\"\n\tstyle=\"" + style + "\" />\n";
  self.text_ += path;
}

}  // namespace quarno
