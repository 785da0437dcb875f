// Draws text in fixed character cells: every character advances by exactly one
// cell whatever its style, so columns line up between bold, italic and plain
// tokens. Holds a painter only between BeginDrawing and EndDrawing. The
// editor paints through this class alone, so tests can record what it draws.
#pragma once

#include <memory>
#include <vector>

#include <QPainter>
#include <QString>

#include "platform/base/exceptions.hpp"
#include "platform/gui/colors.hpp"
#include "platform/gui/fonts.hpp"
#include "platform/gui/geometry.hpp"
#include "viewers/text/font_stock.hpp"

namespace quarno {

QUARNO_EXCEPTION(EheTextDrawerException, Exception);

class TheTextDrawer {
 public:
  // The cell is measured in `base_style` (bold makes it wide enough for bold
  // text); `base_font` may not be missing.
  TheTextDrawer(TFontStyles base_style, const TFont* base_font);
  virtual ~TheTextDrawer();
  TheTextDrawer(const TheTextDrawer&) = delete;
  TheTextDrawer& operator=(const TheTextDrawer&) = delete;

  // The cell: width plus the extra spacing, and height; at least 1 each.
  virtual int GetCharWidth() const { return char_width_ + char_extra_; }
  virtual int GetCharHeight() const { return char_height_; }

  // Nests on the same painter; a different painter while one is held is an
  // error (EheTextDrawerException), as is an EndDrawing without a begin.
  virtual void BeginDrawing(QPainter* painter);
  virtual void EndDrawing();
  bool Drawing() const { return painter_ != nullptr; }

  // `text` from (x, y), one cell per character; with `opaque` the rectangle
  // is filled with the background first; nothing is drawn outside `clip`.
  virtual void ExtTextOut(int x, int y, bool opaque, const TRect& clip, const QString& text);

  virtual void SetBaseFont(const TFont* font);
  virtual void SetBaseStyle(TFontStyles style);
  virtual void SetStyle(TFontStyles style);
  virtual void SetForeColor(TColor color);
  virtual void SetBackColor(TColor color);
  virtual void SetCharExtra(int value);
  virtual void ReleaseTemporaryResources();

  TFontStyles BaseStyle() const { return base_style_; }
  TColor ForeColor() const { return fore_color_; }
  TColor BackColor() const { return back_color_; }
  // Entries of the per-character distance array (grown in steps of 64).
  int DistanceArrayLength() const { return int(distances_.size()); }
  TheFontStock& FontStock() { return *stock_; }

 protected:
  // For recording stand-ins that have no font: a cell of the given size.
  TheTextDrawer(int char_width, int char_height);

 private:
  void ReleaseETODist() { distances_.clear(); }
  void TakeCellSize();

  std::unique_ptr<TheFontStock> stock_;
  QPainter* painter_ = nullptr;
  int nesting_ = 0;
  TFontStyles base_style_ = 0;
  int char_width_ = 1;
  int char_height_ = 1;
  std::vector<int> distances_;
  TColor fore_color_ = clWindowText;
  TColor back_color_ = clWindow;
  int char_extra_ = 0;
};

}  // namespace quarno
