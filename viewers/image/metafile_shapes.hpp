// Windows metafiles are drawn through libwmf's SVG device, which writes some
// shapes other than their records say: a polyline with no fill rule (so it
// is filled black as a closed shape), an arc as its whole ellipse filled with
// the brush, and pies and chords with their ends away from the ellipse. Those
// four are written here instead, with the pen and brush the device gives an
// ellipse, into the document text the device writes.
#pragma once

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
  enum class Kind { kArc, kPie, kChord };
  static void Curve(wmfAPI* api, wmfDrawArc_t* arc, Kind kind);

  std::string text_;
  wmfStream stream_{};
  void (*device_poly_line_)(wmfAPI*, wmfPolyLine_t*) = nullptr;
  void (*device_ellipse_)(wmfAPI*, wmfDrawArc_t*) = nullptr;
};

}  // namespace quarno
