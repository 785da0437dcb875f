// Windows metafiles are drawn through libwmf's SVG device, which writes some
// shapes other than their records say: a polyline with no fill rule (so it
// is filled black as a closed shape), an arc as its whole ellipse filled with
// the brush, and pies and chords with their ends away from the ellipse. Those
// four are written here instead, with the pen and brush the device gives an
// ellipse, into the document text the device writes. The device also fills
// every shape at half opacity while the background mode is transparent,
// which drawing programs leave on: the mode only concerns the gaps of a
// hatched brush, so other brushes are made whole again here. And it names
// the nearest of its named colours for a pen or brush, which the written
// shapes get back as the colours their records give.
#pragma once

#include <cstddef>
#include <string>

#include <libwmf/api.h>
#include <libwmf/ipa.h>

namespace quarno {

// The SVG document being written for one playing of a metafile, and the
// device's own writers that the shapes here stand in for.
class TMetafileSvgText {
 public:
  // Points the SVG device of `api` (made with wmf_svg_function) at this text
  // and puts the shapes here in place of the device's. The text must outlive
  // the playing.
  void Attach(wmfAPI* api);

  const std::string& Text() const { return text_; }

 private:
  static int Write(char* text, void* context);
  static int Rewind(void* context);
  static TMetafileSvgText& Of(wmfAPI* api);
  static void PolyLine(wmfAPI* api, wmfPolyLine_t* line);
  static void Arc(wmfAPI* api, wmfDrawArc_t* arc);
  static void Pie(wmfAPI* api, wmfDrawArc_t* arc);
  static void Chord(wmfAPI* api, wmfDrawArc_t* arc);
  static void Line(wmfAPI* api, wmfDrawLine_t* line);
  static void Ellipse(wmfAPI* api, wmfDrawArc_t* arc);
  static void Polygon(wmfAPI* api, wmfPolyLine_t* line);
  static void PolyPolygon(wmfAPI* api, wmfPolyPoly_t* polygons);
  static void Rectangle(wmfAPI* api, wmfDrawRectangle_t* rectangle);
  // Gives the shapes the device wrote after `mark` the pen's and brush's own
  // colours of `dc`, and drops their half opacity unless the brush is
  // hatched.
  void TrueFill(std::size_t mark, const wmfDC* dc);
  enum class Kind { kArc, kPie, kChord };
  static void Curve(wmfAPI* api, wmfDrawArc_t* arc, Kind kind);

  std::string text_;
  wmfStream stream_{};
  void (*device_poly_line_)(wmfAPI*, wmfPolyLine_t*) = nullptr;
  void (*device_ellipse_)(wmfAPI*, wmfDrawArc_t*) = nullptr;
  void (*device_line_)(wmfAPI*, wmfDrawLine_t*) = nullptr;
  void (*device_polygon_)(wmfAPI*, wmfPolyLine_t*) = nullptr;
  void (*device_polypolygon_)(wmfAPI*, wmfPolyPoly_t*) = nullptr;
  void (*device_rectangle_)(wmfAPI*, wmfDrawRectangle_t*) = nullptr;
};

}  // namespace quarno
