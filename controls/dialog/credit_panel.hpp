// A panel that scrolls lines of marked-up text upward through itself on a
// timer, over a plain colour or a stretched or tiled picture.
#pragma once

#include <QFont>
#include <QImage>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "controls/dialog/credit_markup.hpp"

namespace quarno {

class TCanvas;

class TCRPanel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QStringList Strings READ Strings WRITE SetStrings)
  Q_PROPERTY(bool Active READ Active WRITE SetActive)
  Q_PROPERTY(int BeginColor READ BeginColor WRITE SetBeginColor)
  Q_PROPERTY(int EndColor READ EndColor WRITE SetEndColor)
  Q_PROPERTY(bool UseGradient READ UseGradient WRITE SetUseGradient)
  Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
  Q_PROPERTY(QImage Glyph READ Glyph WRITE SetGlyph)
  Q_PROPERTY(bool DrawGlyph READ DrawGlyph WRITE SetDrawGlyph)
  Q_PROPERTY(TGlyphDrawType GlyphDrawType READ GlyphDrawType WRITE SetGlyphDrawType)
  Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
  Q_PROPERTY(TBevelCut BevelOuter READ BevelOuter WRITE SetBevelOuter)
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(QFont Font READ font WRITE setFont)

 public:
  enum TGlyphDrawType { dgStrech, dgTile };
  Q_ENUM(TGlyphDrawType)
  enum TAlignment { taLeftJustify, taRightJustify, taCenter };
  Q_ENUM(TAlignment)
  enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
  Q_ENUM(TBevelCut)

  explicit TCRPanel(QWidget* parent = nullptr);

  QStringList Strings() const { return strings_; }
  void SetStrings(const QStringList& strings);
  bool Active() const { return active_; }
  // Starts the credits again from below and switches the timer.
  void SetActive(bool value);
  TColor BeginColor() const { return begin_color_; }
  void SetBeginColor(TColor color) { begin_color_ = color; }
  TColor EndColor() const { return end_color_; }
  void SetEndColor(TColor color) { end_color_ = color; }
  bool UseGradient() const { return use_gradient_; }
  void SetUseGradient(bool value) { use_gradient_ = value; }
  int Interval() const { return interval_; }
  void SetInterval(int milliseconds);
  QImage Glyph() const { return glyph_; }
  void SetGlyph(const QImage& glyph);
  bool DrawGlyph() const { return draw_glyph_; }
  void SetDrawGlyph(bool value) { draw_glyph_ = value; }
  TGlyphDrawType GlyphDrawType() const { return glyph_draw_type_; }
  void SetGlyphDrawType(TGlyphDrawType type) { glyph_draw_type_ = type; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment) { alignment_ = alignment; }
  TBevelCut BevelOuter() const { return bevel_outer_; }
  void SetBevelOuter(TBevelCut bevel) { bevel_outer_ = bevel; }
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TColor FontColor() const;

  // Draws the next frame into the panel's picture and moves the text up one
  // pixel; the timer calls it, tests beat it by hand.
  void TimerTick();
  QTimer& Timer() { return timer_; }
  int Offset() const { return offset_; }
  int FirstLine() const { return first_line_; }
  int LineHeight() const { return line_height_; }
  int RowCount() const { return row_count_; }
  const QImage& Frame() const { return frame_; }
  // Where a line starts by the alignment, measured on its text without tags
  // in the current style.
  int LineLeft(const std::string& line) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Prepare();
  void DrawFrame();
  void DrawBackground(TCanvas& canvas);
  void DrawLine(TCanvas& canvas, int row, const std::string& line);

  QStringList strings_;
  bool active_ = false;
  TColor begin_color_ = 0x00FF7171;
  TColor end_color_ = 0x0080FFFF;
  bool use_gradient_ = false;
  int interval_ = 1;
  QImage glyph_;
  bool draw_glyph_ = false;
  TGlyphDrawType glyph_draw_type_ = dgStrech;
  TAlignment alignment_ = taCenter;
  TBevelCut bevel_outer_ = bvRaised;
  TColor color_ = clBlack;

  QImage frame_;
  int line_height_ = 1;
  int offset_ = 0;
  int first_line_ = 0;
  int row_count_ = 0;
  CreditTextState text_state_;
  bool painting_ = false;
  QTimer timer_;
};

}  // namespace quarno
