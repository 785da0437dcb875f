// The class library's canvas over QPainter, with the platform's drawing rules:
// a rectangle leaves out its right and bottom edge, a line leaves out its last
// pixel, text is placed by the top of its cell, polygons fill by winding, and
// nothing is antialiased. Every control draws through this class.
#pragma once

#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "platform/gui/colors.hpp"
#include "platform/gui/fonts.hpp"
#include "platform/gui/geometry.hpp"

namespace quarno {

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// pmNotXor and pmXor combine the pen with what is there (drag lines).
enum TPenMode { pmCopy, pmNot, pmXor, pmNotXor };
enum TBrushStyle {
  bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

// DrawText formats.
inline constexpr unsigned DT_TOP = 0x0;
inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_VCENTER = 0x4;
inline constexpr unsigned DT_BOTTOM = 0x8;
inline constexpr unsigned DT_WORDBREAK = 0x10;
inline constexpr unsigned DT_SINGLELINE = 0x20;
inline constexpr unsigned DT_EXPANDTABS = 0x40;
inline constexpr unsigned DT_NOCLIP = 0x100;
inline constexpr unsigned DT_CALCRECT = 0x400;
inline constexpr unsigned DT_NOPREFIX = 0x800;
inline constexpr unsigned DT_PATH_ELLIPSIS = 0x4000;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;
inline constexpr unsigned DT_RTLREADING = 0x20000;  // right-to-left reading order
inline constexpr unsigned DT_HIDEPREFIX = 0x100000;

// DrawEdge edges and borders.
inline constexpr unsigned BDR_RAISEDOUTER = 0x1;
inline constexpr unsigned BDR_SUNKENOUTER = 0x2;
inline constexpr unsigned BDR_RAISEDINNER = 0x4;
inline constexpr unsigned BDR_SUNKENINNER = 0x8;
inline constexpr unsigned EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr unsigned EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr unsigned EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr unsigned EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr unsigned BF_LEFT = 0x1;
inline constexpr unsigned BF_TOP = 0x2;
inline constexpr unsigned BF_RIGHT = 0x4;
inline constexpr unsigned BF_BOTTOM = 0x8;
inline constexpr unsigned BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr unsigned BF_MIDDLE = 0x800;
inline constexpr unsigned BF_SOFT = 0x1000;
inline constexpr unsigned BF_ADJUST = 0x2000;
inline constexpr unsigned BF_FLAT = 0x4000;
inline constexpr unsigned BF_MONO = 0x8000;

class TCanvas {
 public:
  // Paints into an image (pixels can then be read back).
  explicit TCanvas(QImage& image);
  // Paints through a painter that is already active (a paint event); the
  // painter's state is restored when the canvas goes.
  explicit TCanvas(QPainter& painter);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen Pen;
  TBrush Brush;
  TFont Font;
  TPoint PenPos;

  void MoveTo(int x, int y);
  // Draws from PenPos to (x, y) without the end pixel and moves PenPos there.
  void LineTo(int x, int y);
  // Connected lines; the last point is left out.
  void Polyline(const std::vector<TPoint>& points);
  // A closed figure filled by winding with the brush, outlined with the pen.
  void Polygon(const std::vector<TPoint>& points);

  // Filled with the brush and framed with the pen; covers x1..x2-1, y1..y2-1
  // (one pixel less each way without a pen).
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void RoundRect(int x1, int y1, int x2, int y2, int ellipse_width, int ellipse_height);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  // The brush over the rectangle, no pen.
  void FillRect(const TRect& r);
  // A one-pixel frame in the brush colour.
  void FrameRect(const TRect& r);

  // Reading needs an image canvas; clNone outside it or without one.
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);

  // Text with the top of its cell at y; behind it the brush colour unless the
  // brush is clear. Moves PenPos past the text.
  void TextOut(int x, int y, const std::string& text);
  // As TextOut, clipped to the rectangle (which is filled first when the brush
  // is not clear).
  void TextRect(const TRect& r, int x, int y, const std::string& text);
  int TextWidth(const std::string& text) const;
  int TextHeight(const std::string& text) const;
  TSize TextExtent(const std::string& text) const;
  // The platform's DrawText with the DT_* formats above. Returns the height of
  // the text; with DT_CALCRECT only measures, widening or lengthening `r`.
  // `shown`, when given, receives the lines as they are drawn (shortened by
  // an ellipsis, without "&" marks), one per line.
  int DrawText(const std::string& text, TRect& r, unsigned format,
               std::vector<std::string>* shown = nullptr);

  // Three-dimensional borders in the system colours; with BF_ADJUST `r` shrinks
  // by the width drawn.
  bool DrawEdge(TRect& r, unsigned edge, unsigned flags);

  void Draw(int x, int y, const QImage& image);
  void StretchDraw(const TRect& r, const QImage& image);
  void CopyRect(const TRect& dest, const QImage& source, const TRect& source_rect);

  QPainter& Painter() { return *painter_; }

 private:
  void PlotLine(int x1, int y1, int x2, int y2, bool include_last);
  bool PenVisible() const { return Pen.Style != psClear; }
  bool BrushVisible() const { return Brush.Style != bsClear; }
  QBrush MakeBrush() const;
  QPen MakeWidePen() const;
  void ApplyPenMode();
  void ResetMode();
  void FillPixels(const QRect& r, TColor color);
  void DrawTextLine(int x, int y, const std::string& line, int underline_index,
                    bool opaque, bool right_to_left = false);

  QPainter own_painter_;
  QPainter* painter_;
  QImage* image_ = nullptr;
  int pattern_step_ = 0;  // position within the pen's dash pattern
};

// Two-colour frame of the class library: the top and left edges in one colour,
// the bottom and right in the other, `width` pixels deep; `r` shrinks by it.
void Frame3D(TCanvas& canvas, TRect& r, TColor top_color, TColor bottom_color, int width);

}  // namespace quarno
