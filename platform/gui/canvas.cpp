/*
 * Draws lines, shapes, text and raised or sunken edges through a QPainter, using the Pen, Brush
 * and Font set on the canvas at the time of the call. One-pixel lines are plotted point by point
 * and frames filled as strips, so that the covered pixels are exact; wide pens and curves go to
 * Qt. Right and bottom coordinates of shapes are exclusive. PenPos and the dash counter carry over
 * from one LineTo to the next until MoveTo sets them anew. The pen's mode is put on the painter
 * just before pen drawing and taken off after it, since fills and text expect normal painting.
 */
#include "platform/gui/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>

#include "platform/gui/gui_environment.hpp"

namespace quarno {

namespace {

// Dash patterns of one-pixel pens: lengths of drawn and skipped runs.
const std::vector<int>& DashPattern(TPenStyle style) {
  // Runs at even places are drawn, those at odd places skipped. The empty pattern stands for a
  // solid line.
  static const std::vector<int> kNone;
  static const std::vector<int> kDash{18, 6};
  static const std::vector<int> kDot{3, 3};
  static const std::vector<int> kDashDot{9, 6, 3, 6};
  static const std::vector<int> kDashDotDot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case psDash: return kDash;
    case psDot: return kDot;
    case psDashDot: return kDashDot;
    case psDashDotDot: return kDashDotDot;
    default: return kNone;
  }
}

// Tells whether the pixel numbered `step` along a line falls in a drawn run. For {9, 6, 3, 6} the
// period is 24: step 40 gives 16, less 9 and 6 leaves 1, which lies in the third run (index 2), so
// it is drawn.
bool PatternDraws(const std::vector<int>& pattern, int step) {
  if (pattern.empty()) return true;
  int period = 0;
  for (int run : pattern) period += run;
  int pos = step % period;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pos < pattern[i]) return i % 2 == 0;
    pos -= pattern[i];
  }
  return true;
}

// Start of the UTF-8 code point before `end`.
size_t PreviousCodePoint(const std::string& s, size_t end) {
  if (end == 0) return 0;
  // Bytes of the form 10xxxxxx continue a code point; stepping back over them keeps a cut from
  // splitting a character.
  size_t i = end - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

size_t NextCodePoint(const std::string& s, size_t i) {
  if (i >= s.size()) return s.size();
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// Removes the "&" prefixes ("&&" is one "&") and reports which character the
// single "&" marked (npos when none).
std::string StripPrefixes(const std::string& text, size_t& underline) {
  // `underline` is a byte index into the result, not into `text`: "Save && E&xit" gives "Save &
  // Exit" and 8. With several single "&" the last one counts, and one at the very end is dropped
  // without marking anything.
  std::string out;
  underline = std::string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
        continue;
      }
      if (i + 1 < text.size()) underline = out.size();
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string ExpandTabs(const std::string& text) {
  std::string out;
  int column = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\t') {
      // Tab stops lie every 8 columns: after "ab" the column is 2, so 6 blanks follow and the next
      // character stands in column 8.
      const int spaces = 8 - column % 8;
      out.append(static_cast<size_t>(spaces), ' ');
      column += spaces;
    } else {
      out += static_cast<char>(c);
      // Columns count code points, so continuation bytes of UTF-8 add none.
      if ((c & 0xC0) != 0x80) ++column;
    }
  }
  return out;
}

// CR, LF and CR LF each end one line. The rest after the last break is a line too, even when
// empty: "a\r\nb\n" gives "a", "b" and "", and empty text gives one empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(line);
      line.clear();
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += text[i];
    }
  }
  lines.push_back(line);
  return lines;
}

}  // namespace

// Paints with the canvas's own painter, which stays active on the image until the destructor, so
// the image must outlive the canvas.
TCanvas::TCanvas(QImage& image) : painter_(&own_painter_), image_(&image) {
  own_painter_.begin(&image);
  own_painter_.setRenderHint(QPainter::Antialiasing, false);
  own_painter_.setRenderHint(QPainter::TextAntialiasing, false);
}

// Borrows a painter that is already active. Its state is saved here and restored by the
// destructor, so the caller gets back its own hints, font, pen and clip; saves and restores in
// between must stay paired.
TCanvas::TCanvas(QPainter& painter) : painter_(&painter) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  // Only an image can be read back, so image_ is set just for that kind of device; Pixel depends
  // on it.
  if (painter.device() && painter.device()->devType() == QInternal::Image) {
    image_ = static_cast<QImage*>(painter.device());
  }
}

TCanvas::~TCanvas() {
  if (painter_ == &own_painter_) {
    own_painter_.end();
  } else {
    painter_->restore();
  }
}

// Sets how pen pixels combine with what is already there. Pair it with ResetMode, or later fills
// and text would be combined the same way.
void TCanvas::ApplyPenMode() {
  switch (Pen.Mode) {
    case pmCopy: painter_->setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    case pmNot: painter_->setCompositionMode(QPainter::RasterOp_NotDestination); break;
    case pmXor: painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case pmNotXor:
      painter_->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
      break;
  }
}

void TCanvas::ResetMode() { painter_->setCompositionMode(QPainter::CompositionMode_SourceOver); }

QBrush TCanvas::MakeBrush() const {
  const QColor color = ToQColor(Brush.Color);
  switch (Brush.Style) {
    case bsSolid: return QBrush(color);
    case bsClear: return QBrush(Qt::NoBrush);
    case bsHorizontal: return QBrush(color, Qt::HorPattern);
    case bsVertical: return QBrush(color, Qt::VerPattern);
    case bsFDiagonal: return QBrush(color, Qt::FDiagPattern);
    case bsBDiagonal: return QBrush(color, Qt::BDiagPattern);
    case bsCross: return QBrush(color, Qt::CrossPattern);
    case bsDiagCross: return QBrush(color, Qt::DiagCrossPattern);
  }
  // Reached only by a value outside the listed styles; it paints solid.
  return QBrush(color);
}

// Serves one-pixel pens as well: RoundRect and Ellipse take their outline from here at any width.
// Solid and inside-frame styles fall to the default and stay solid.
QPen TCanvas::MakeWidePen() const {
  if (!PenVisible()) return QPen(Qt::NoPen);
  QPen pen(ToQColor(Pen.Color));
  // Qt treats width 0 as a pen that ignores scaling, so the width is kept at 1 or more.
  pen.setWidth(std::max(1, Pen.Width));
  pen.setCapStyle(Pen.Width > 1 ? Qt::RoundCap : Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  switch (Pen.Style) {
    case psDash: pen.setStyle(Qt::DashLine); break;
    case psDot: pen.setStyle(Qt::DotLine); break;
    case psDashDot: pen.setStyle(Qt::DashDotLine); break;
    case psDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: break;
  }
  return pen;
}

void TCanvas::FillPixels(const QRect& r, TColor color) {
  if (r.width() <= 0 || r.height() <= 0) return;
  painter_->fillRect(r, ToQColor(color));
}

// Draws from the first point to the second, both in pixel coordinates. With include_last false the
// end pixel is left for the next line to draw.
void TCanvas::PlotLine(int x1, int y1, int x2, int y2, bool include_last) {
  if (!PenVisible()) return;
  ApplyPenMode();
  // Qt draws wide lines with its own caps and dashes; the dash counter is neither used nor moved
  // on.
  if (Pen.Width > 1) {
    painter_->setPen(MakeWidePen());
    painter_->drawLine(x1, y1, x2, y2);
    ResetMode();
    return;
  }
  // Bresenham, so the pixels are the platform's and the end pixel can be left out.
  const std::vector<int>& pattern = DashPattern(Pen.Style);
  QPolygon points;
  // dy is held negative, so err starts as the sum of both. From (0,0) to (3,1): dx 3, dy -1, err
  // 2; the points are (0,0), (1,0), (2,1), and (3,1) only with include_last.
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  while (true) {
    const bool last = x == x2 && y == y2;
    // Tested before the counter moves on: the pixel left out is counted by the line that starts
    // there. A line of no length draws nothing.
    if (last && !include_last) break;
    if (PatternDraws(pattern, pattern_step_)) points << QPoint(x, y);
    // Skipped pixels count as well, and the counter outlives the call, so a dash runs on round a
    // corner.
    ++pattern_step_;
    if (last) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  QPen pen(ToQColor(Pen.Color));
  pen.setWidth(1);
  pen.setCapStyle(Qt::SquareCap);
  painter_->setPen(pen);
  painter_->drawPoints(points);
  ResetMode();
}

// Starts a new figure: the dash pattern begins again at its first run.
void TCanvas::MoveTo(int x, int y) {
  PenPos = Point(x, y);
  pattern_step_ = 0;
}

// Leaves out the end pixel, so that joined lines draw their common point once. With pmXor or pmNot
// a second drawing would undo the first.
void TCanvas::LineTo(int x, int y) {
  PlotLine(PenPos.X, PenPos.Y, x, y, false);
  PenPos = Point(x, y);
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  if (points.empty()) return;
  // The caller's pen position is kept, though MoveTo and LineTo change it on the way. The last
  // point itself is not drawn, so a single point leaves no mark.
  const TPoint saved = PenPos;
  MoveTo(points[0].X, points[0].Y);
  for (size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
  PenPos = saved;
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  if (points.size() < 2) return;
  // The inside is filled without a pen, then outlined by Polyline, so the outline lies on top.
  // Winding fill also covers parts where the polygon overlaps itself.
  if (BrushVisible()) {
    QPolygon polygon;
    for (const TPoint& p : points) polygon << ToQPoint(p);
    painter_->setPen(Qt::NoPen);
    painter_->setBrush(MakeBrush());
    painter_->drawPolygon(polygon, Qt::WindingFill);
    painter_->setBrush(Qt::NoBrush);
  }
  std::vector<TPoint> closed = points;
  closed.push_back(points.front());
  // Polyline leaves out the final point, which is the first one again.
  Polyline(closed);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (!PenVisible()) {
    if (BrushVisible() && x2 - x1 > 1 && y2 - y1 > 1) {
      // Without a pen the fill ends one pixel earlier on the right and bottom: from 0 to 10 it
      // covers 0 to 8, whereas a one-pixel frame would reach 9.
      painter_->fillRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), MakeBrush());
    }
    return;
  }
  const int w = std::max(1, Pen.Width);
  // The brush fills only what the frame leaves free, so no pixel gets both; a box too small to
  // have an inside is all frame.
  if (BrushVisible() && x2 - x1 > 2 * w && y2 - y1 > 2 * w) {
    painter_->fillRect(QRect(x1 + w, y1 + w, x2 - x1 - 2 * w, y2 - y1 - 2 * w), MakeBrush());
  }
  if ((Pen.Style == psSolid || Pen.Style == psInsideFrame) && Pen.Mode == pmCopy) {
    // The top and bottom strips take the full width and the side strips only the rows between
    // them. FillPixels ignores a side strip whose height comes out at zero or less.
    FillPixels(QRect(x1, y1, x2 - x1, std::min(w, y2 - y1)), Pen.Color);
    FillPixels(QRect(x1, y2 - w, x2 - x1, w), Pen.Color);
    FillPixels(QRect(x1, y1 + w, std::min(w, x2 - x1), y2 - y1 - 2 * w), Pen.Color);
    FillPixels(QRect(x2 - w, y1 + w, w, y2 - y1 - 2 * w), Pen.Color);
    return;
  }
  // Dashed pens and other pen modes go round the box in one chain, so the pattern runs on through
  // the corners. The far edges are at x2 - 1 and y2 - 1 because x2 and y2 are exclusive.
  const TPoint saved = PenPos;
  MoveTo(x1, y1);
  LineTo(x2 - 1, y1);
  LineTo(x2 - 1, y2 - 1);
  LineTo(x1, y2 - 1);
  LineTo(x1, y1);
  PenPos = saved;
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int ellipse_width, int ellipse_height) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  ApplyPenMode();
  painter_->setPen(MakeWidePen());
  painter_->setBrush(MakeBrush());
  // Qt's one-pixel outline reaches one pixel past the rectangle's width and height, hence the - 1:
  // from 0 to 10 the rectangle is 9 wide and the outline ends at 9. The ellipse sizes are
  // diameters and Qt wants radii, so they are halved.
  painter_->drawRoundedRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), ellipse_width / 2.0,
                            ellipse_height / 2.0, Qt::AbsoluteSize);
  painter_->setBrush(Qt::NoBrush);
  ResetMode();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  // Fill and outline are one Qt call, so the pen's mode acts on the brush as well.
  ApplyPenMode();
  painter_->setPen(MakeWidePen());
  painter_->setBrush(MakeBrush());
  painter_->drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
  painter_->setBrush(Qt::NoBrush);
  ResetMode();
}

void TCanvas::FillRect(const TRect& r) {
  // An inverted or empty rectangle covers nothing.
  if (!BrushVisible() || IsRectEmpty(r)) return;
  painter_->fillRect(ToQRect(r), MakeBrush());
}

// Draws a one-pixel frame just inside `r` in the brush's colour; the pen plays no part, nor does
// the brush's style.
void TCanvas::FrameRect(const TRect& r) {
  if (IsRectEmpty(r)) return;
  const int w = RectWidth(r), h = RectHeight(r);
  FillPixels(QRect(r.Left, r.Top, w, 1), Brush.Color);
  FillPixels(QRect(r.Left, r.Bottom - 1, w, 1), Brush.Color);
  FillPixels(QRect(r.Left, r.Top, 1, h), Brush.Color);
  FillPixels(QRect(r.Right - 1, r.Top, 1, h), Brush.Color);
}

TColor TCanvas::Pixel(int x, int y) const {
  if (!image_) return clNone;
  // The painter may be shifted or scaled, while the image is read in its own coordinates, so the
  // point is mapped first. Points outside the image give clNone.
  const QPoint p = painter_->transform().map(QPoint(x, y));
  if (!image_->valid(p)) return clNone;
  return FromQColor(image_->pixelColor(p));
}

void TCanvas::SetPixel(int x, int y, TColor color) { FillPixels(QRect(x, y, 1, 1), color); }

int TCanvas::TextWidth(const std::string& text) const { return TextMeasure().TextWidth(Font, text); }

// The height comes from the font alone, so an empty line is as high as any other.
int TCanvas::TextHeight(const std::string&) const { return TextMeasure().TextHeight(Font); }

TSize TCanvas::TextExtent(const std::string& text) const {
  return TSize{TextWidth(text), TextHeight(text)};
}

// Draws one line with its top left corner at (x, y). underline_index is a byte index into `line`,
// or -1 for no mark; `opaque` first paints the brush's colour behind the text, as wide as it
// measures.
void TCanvas::DrawTextLine(int x, int y, const std::string& line, int underline_index,
                           bool opaque, bool right_to_left) {
  const int height = TextMeasure().TextHeight(Font);
  if (opaque) {
    painter_->fillRect(QRect(x, y, TextWidth(line), height), ToQColor(Brush.Color));
  }
  if (line.empty()) return;
  const QFont font = ToQFont(Font);
  painter_->setFont(font);
  painter_->setPen(ToQColor(Font.Color));
  const QFontMetrics metrics(font);
  const QString text = QString::fromStdString(line);
  const bool marked = underline_index >= 0 && static_cast<size_t>(underline_index) < line.size();
  // The mark is a one-pixel strip just under the measured ascent: with y 10 and an ascent of 12 it
  // lies in row 23.
  const int base = y + TextMeasure().Ascent(Font) + 1;
  if (right_to_left) {
    // Right-to-left reading order: neutral characters such as a closing "!"
    // move to the left end of the line, which still starts at x. The marked
    // character is found where the layout put it.
    QTextLayout layout(text, font);
    // Without AlignAbsolute Qt would take "left" as the reading start and, for right-to-left text,
    // move the line to the right.
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine text_line = layout.createLine();
    // The larger of the two measures, so that neither makes the layout narrower than its text.
    text_line.setLineWidth(std::max(TextWidth(line), metrics.horizontalAdvance(text)));
    text_line.setPosition(QPointF(0, 0));
    layout.endLayout();
    layout.draw(painter_, QPointF(x, y));
    if (marked) {
      // The marked character's own edges: a position between two runs of
      // different direction has two places on the line.
      int position = static_cast<int>(
          QString::fromStdString(line.substr(0, static_cast<size_t>(underline_index))).size());
      // The byte index becomes a UTF-16 position, as Qt counts. cursorToX may change the position
      // it is handed, so each edge gets its own copy.
      int same = position;
      const int a = static_cast<int>(std::lround(text_line.cursorToX(&position, QTextLine::Leading)));
      const int b = static_cast<int>(std::lround(text_line.cursorToX(&same, QTextLine::Trailing)));
      // As wide as the character measures, like the mark of a left-to-right line.
      const size_t i = static_cast<size_t>(underline_index);
      const int width = TextWidth(line.substr(i, NextCodePoint(line, i) - i));
      // In a right-to-left run the leading edge is the right one, so the smaller of the two is
      // where the strip starts.
      if (a != b && width > 0) FillPixels(QRect(x + std::min(a, b), base, width, 1), Font.Color);
    }
    return;
  }
  // drawText wants the baseline, while y is the top of the line.
  painter_->drawText(QPoint(x, y + metrics.ascent()), text);
  if (marked) {
    const size_t i = static_cast<size_t>(underline_index);
    const int left = x + TextWidth(line.substr(0, i));
    // Measures the whole code point, since one byte of a longer character is no text by itself.
    const int width = TextWidth(line.substr(i, NextCodePoint(line, i) - i));
    if (width > 0) FillPixels(QRect(left, base, width, 1), Font.Color);
  }
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  DrawTextLine(x, y, text, -1, BrushVisible());
  // Moves on to the right end of the text at the same y, so another TextOut from PenPos continues
  // the line. The dash counter stays as it was.
  PenPos = Point(x + TextWidth(text), y);
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  painter_->save();
  // Narrows any clip already set instead of replacing it; the restore below brings the old one
  // back.
  painter_->setClipRect(ToQRect(r), Qt::IntersectClip);
  if (BrushVisible()) painter_->fillRect(ToQRect(r), ToQColor(Brush.Color));
  // The whole rectangle has its background by now, so the line paints none of its own.
  DrawTextLine(x, y, text, -1, false);
  painter_->restore();
}

// Splits the text into lines, strips "&" marks, wraps, shortens with ellipses, then either
// measures or draws. Measuring comes after the same steps as drawing, so both agree on the lines.
// `shown`, when given, receives the lines as they finally appear.
int TCanvas::DrawText(const std::string& text, TRect& r, unsigned format,
                      std::vector<std::string>* shown) {
  const bool single = (format & DT_SINGLELINE) != 0;
  const int line_height = TextMeasure().TextHeight(Font);
  const int box_width = RectWidth(r);

  std::string source = (format & DT_EXPANDTABS) ? ExpandTabs(text) : text;
  std::vector<std::string> raw_lines;
  if (single) {
    // Line breaks are dropped, not turned into blanks: "a\r\nb" becomes "ab".
    std::string joined;
    for (char c : source) {
      if (c != '\r' && c != '\n') joined += c;
    }
    raw_lines.push_back(joined);
  } else {
    raw_lines = SplitLines(source);
  }

  struct Line {
    std::string text;
    int underline = -1;
  };
  std::vector<Line> lines;
  for (const std::string& raw : raw_lines) {
    // Within this loop `shown` is the line without its prefixes and hides the parameter of that
    // name.
    std::string shown = raw;
    size_t underline = std::string::npos;
    if (!(format & DT_NOPREFIX)) shown = StripPrefixes(raw, underline);
    // With DT_HIDEPREFIX the "&" still goes, but no character is marked.
    const int mark = (underline == std::string::npos || (format & DT_HIDEPREFIX))
                         ? -1
                         : static_cast<int>(underline);
    if ((format & DT_WORDBREAK) && !single && TextWidth(shown) > box_width) {
      // Break at blanks; a word wider than the box keeps a line of its own.
      size_t start = 0;
      while (start < shown.size()) {
        // last_fit is the end of the last word that fits. With room for seven equally wide
        // characters, "one two three" fits at 3 and 7 but not at 13, so "one two" is cut off and
        // the next line starts at 8.
        size_t end = start, last_fit = std::string::npos;
        while (end <= shown.size()) {
          const size_t blank = shown.find(' ', end);
          const size_t word_end = blank == std::string::npos ? shown.size() : blank;
          if (TextWidth(shown.substr(start, word_end - start)) > box_width &&
              last_fit != std::string::npos) {
            break;
          }
          // The first word is accepted whatever its width, so last_fit is set before the loop
          // ends.
          last_fit = word_end;
          if (blank == std::string::npos) break;
          end = blank + 1;
        }
        // The mark goes to the line that contains it, counted from that line's start: a mark at 8
        // in the example above becomes 0 on the second line.
        const int local = (mark >= static_cast<int>(start) && mark < static_cast<int>(last_fit))
                              ? mark - static_cast<int>(start)
                              : -1;
        lines.push_back({shown.substr(start, last_fit - start), local});
        start = last_fit;
        while (start < shown.size() && shown[start] == ' ') ++start;
      }
      // The loop makes no line of empty text; this one keeps its height in the total.
      if (shown.empty()) lines.push_back({"", -1});
    } else {
      lines.push_back({shown, mark});
    }
  }

  // Ellipses replace what does not fit on a line.
  if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) {
    for (Line& line : lines) {
      if (TextWidth(line.text) <= box_width) continue;
      std::string result;
      if (format & DT_PATH_ELLIPSIS) {
        // Keep the last part of a path and shorten what comes before it.
        const size_t sep = line.text.find_last_of("/\\");
        if (sep != std::string::npos) {
          // The head loses characters at its end while the tail keeps its separator:
          // "/home/user/file.txt" may become "/home/us.../file.txt".
          std::string head = line.text.substr(0, sep);
          const std::string tail = line.text.substr(sep);
          while (!head.empty() && TextWidth(head + "..." + tail) > box_width) {
            head.erase(PreviousCodePoint(head, head.size()));
          }
          // When even "..." and the tail are too wide, the result stays empty and the line is
          // shortened at its end instead.
          if (TextWidth(head + "..." + tail) <= box_width) result = head + "..." + tail;
        }
      }
      if (result.empty()) {
        std::string head = line.text;
        // Stops at an empty head, so a box narrower than "..." still gets the three dots.
        while (!head.empty() && TextWidth(head + "...") > box_width) {
          head.erase(PreviousCodePoint(head, head.size()));
        }
        result = head + "...";
      }
      line.text = result;
      // The mark's index belonged to the full text, so it is dropped with it.
      line.underline = -1;
    }
  }

  if (shown != nullptr) {
    shown->clear();
    for (const Line& line : lines) shown->push_back(line.text);
  }
  int widest = 0;
  for (const Line& line : lines) widest = std::max(widest, TextWidth(line.text));
  const int total = line_height * static_cast<int>(lines.size());

  // Only measures: the right and bottom edges are set to fit the lines and nothing is drawn. The
  // width can come out larger than the box when one word was wider than it.
  if (format & DT_CALCRECT) {
    r.Right = r.Left + widest;
    r.Bottom = r.Top + total;
    return total;
  }

  int y = r.Top;
  if (single && (format & DT_VCENTER)) y = r.Top + (RectHeight(r) - line_height) / 2;
  if (single && (format & DT_BOTTOM)) y = r.Bottom - line_height;

  painter_->save();
  if (!(format & DT_NOCLIP)) painter_->setClipRect(ToQRect(r), Qt::IntersectClip);
  const int first_y = y;
  for (const Line& line : lines) {
    const int width = TextWidth(line.text);
    int x = r.Left;
    if (format & DT_CENTER) x = r.Left + (box_width - width) / 2;
    // Comes after centring, so DT_RIGHT wins when both are set.
    if (format & DT_RIGHT) x = r.Right - width;
    DrawTextLine(x, y, line.text, line.underline, BrushVisible(),
                 (format & DT_RTLREADING) != 0);
    y += line_height;
  }
  painter_->restore();
  // The distance from the top of `r` to the end of the last line: for the centred line of 14 in a
  // box of 20, 3 + 14 = 17.
  return first_y - r.Top + total;
}

// Draws up to two one-pixel rings, the outer first, on the sides chosen in `flags`. BF_MONO wins
// over BF_FLAT, and both over the raised or sunken colours.
bool TCanvas::DrawEdge(TRect& r, unsigned edge, unsigned flags) {
  TRect rc = r;
  const bool mono = (flags & BF_MONO) != 0;
  const bool flat = (flags & BF_FLAT) != 0;

  auto draw_ring = [&](TColor top_left, TColor bottom_right) {
    const int w = RectWidth(rc), h = RectHeight(rc);
    if (w <= 0 || h <= 0) return;
    // The top-left colour leaves the far corners to the bottom-right colour.
    if (flags & BF_TOP) FillPixels(QRect(rc.Left, rc.Top, w - 1, 1), top_left);
    if (flags & BF_LEFT) FillPixels(QRect(rc.Left, rc.Top, 1, h - 1), top_left);
    if (flags & BF_BOTTOM) FillPixels(QRect(rc.Left, rc.Bottom - 1, w, 1), bottom_right);
    if (flags & BF_RIGHT) FillPixels(QRect(rc.Right - 1, rc.Top, 1, h), bottom_right);
    // Only sides that were drawn move inwards, so the next ring lies against this one and reaches
    // the border where a side is missing. Two full rings turn 0..20 into 2..18.
    if (flags & BF_LEFT) ++rc.Left;
    if (flags & BF_TOP) ++rc.Top;
    if (flags & BF_RIGHT) --rc.Right;
    if (flags & BF_BOTTOM) --rc.Bottom;
  };

  const unsigned outer = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
  const unsigned inner = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
  if (outer) {
    if (mono) draw_ring(clWindowFrame, clWindowFrame);
    else if (flat) draw_ring(clBtnShadow, clBtnShadow);
    else if (outer & BDR_RAISEDOUTER) draw_ring(cl3DLight, cl3DDkShadow);
    else draw_ring(clBtnShadow, clBtnHighlight);
  }
  if (inner) {
    if (mono) draw_ring(clWindow, clWindow);
    else if (flat) draw_ring(clBtnFace, clBtnFace);
    else if (inner & BDR_RAISEDINNER) draw_ring(clBtnHighlight, clBtnShadow);
    else draw_ring(cl3DDkShadow, cl3DLight);
  }
  // Fills only what the rings left over.
  if ((flags & BF_MIDDLE) && !IsRectEmpty(rc)) {
    FillPixels(ToQRect(rc), mono ? clWindow : clBtnFace);
  }
  // Hands the caller the space inside the edge; without the flag `r` stays unchanged.
  if (flags & BF_ADJUST) r = rc;
  return true;
}

void TCanvas::Draw(int x, int y, const QImage& image) { painter_->drawImage(QPoint(x, y), image); }

void TCanvas::StretchDraw(const TRect& r, const QImage& image) {
  painter_->drawImage(ToQRect(r), image);
}

// Scales the source part when the two rectangles differ in size.
void TCanvas::CopyRect(const TRect& dest, const QImage& source, const TRect& source_rect) {
  painter_->drawImage(ToQRect(dest), source, ToQRect(source_rect));
}

// Draws `width` nested one-pixel rings and leaves `r` as the space inside them: 0..10 with width 2
// becomes 2..8. The pen is put back at the end.
void Frame3D(TCanvas& canvas, TRect& r, TColor top_color, TColor bottom_color, int width) {
  const TPen saved = canvas.Pen;
  canvas.Pen.Width = 1;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Mode = pmCopy;
  // Right and bottom are exclusive; one less makes them the last pixels, which the points below
  // need. Undone after the loop.
  --r.Bottom;
  --r.Right;
  while (width > 0) {
    --width;
    canvas.Pen.Color = top_color;
    canvas.Polyline({Point(r.Left, r.Bottom), Point(r.Left, r.Top), Point(r.Right, r.Top)});
    canvas.Pen.Color = bottom_color;
    // Polyline leaves out its last point, so this one runs to Left - 1 in order to colour the
    // bottom left corner, over the top colour. The top right corner, left out above, is the first
    // pixel here.
    canvas.Polyline({Point(r.Right, r.Top), Point(r.Right, r.Bottom), Point(r.Left - 1, r.Bottom)});
    InflateRect(r, -1, -1);
  }
  ++r.Bottom;
  ++r.Right;
  canvas.Pen = saved;
}

}  // namespace quarno
