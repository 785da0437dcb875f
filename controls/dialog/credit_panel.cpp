/*
 * Scrolls the credits by redrawing an off-screen picture on each timer tick, which paintEvent then
 * copies to the widget. The position is held in two parts: first_line_ is the topmost string still
 * drawn and offset_ its distance from the top edge, which falls by one per frame. Prepare puts
 * both back to the start, so changes to the strings, picture, colour, font or size restart the
 * scroll.
 */
#include "controls/dialog/credit_panel.hpp"

#include <algorithm>

#include <QEvent>
#include <QPainter>

#include "platform/gui/canvas.hpp"

namespace quarno {

TCRPanel::TCRPanel(QWidget* parent) : QWidget(parent) {
  // Qt does not erase the widget first, so paintEvent has to cover all of it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(185, 41);
  timer_.setInterval(interval_);
  connect(&timer_, &QTimer::timeout, this, &TCRPanel::TimerTick);
  // The resize event of a widget not yet shown is held back, so the first picture is made here.
  frame_ = QImage(size(), QImage::Format_RGB32);
  Prepare();
}

TColor TCRPanel::FontColor() const {
  return FromQColor(palette().color(QPalette::WindowText));
}

void TCRPanel::SetStrings(const QStringList& strings) {
  strings_ = strings;
  Prepare();
  update();
}

void TCRPanel::SetGlyph(const QImage& glyph) {
  glyph_ = glyph;
  Prepare();
  update();
}

void TCRPanel::SetColor(TColor color) {
  color_ = color;
  Prepare();
  update();
}

void TCRPanel::SetInterval(int milliseconds) {
  interval_ = milliseconds;
  // The timer gets no negative interval, while Interval() still returns the value as given. At 0
  // the timer fires on every pass of the event loop.
  timer_.setInterval(std::max(milliseconds, 0));
}

void TCRPanel::SetActive(bool value) {
  active_ = value;
  Prepare();
  if (value) {
    timer_.start();
  } else {
    timer_.stop();
  }
  TimerTick();
}

void TCRPanel::Prepare() {
  QImage scratch(1, 1, QImage::Format_RGB32);
  TCanvas canvas(scratch);
  canvas.Font = FromQFont(font());
  // At least 1, because DrawLine divides by it.
  line_height_ = std::max(canvas.TextHeight("W"), 1);
  row_count_ = frame_.height() / (line_height_ + 3) + 5;
  first_line_ = 0;
  offset_ = frame_.height();
  text_state_ = CreditTextState{0, FontColor()};
}

void TCRPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Ticks run on this thread, so no frame is half drawn here.
  frame_ = QImage(size(), QImage::Format_RGB32);
  Prepare();
  DrawFrame();
}

void TCRPanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
    Prepare();
  }
}

void TCRPanel::TimerTick() {
  if (painting_) return;
  painting_ = true;
  DrawFrame();
  painting_ = false;
  update();
}

void TCRPanel::DrawBackground(TCanvas& canvas) {
  const int w = frame_.width(), h = frame_.height();
  // The null test also protects the tiling loops, which would never advance with a picture of zero
  // width or height.
  if (draw_glyph_ && !glyph_.isNull()) {
    if (glyph_draw_type_ == dgStrech) {
      canvas.StretchDraw(Rect(0, 0, w, h), glyph_);
    } else {
      for (int y = 0; y < h; y += glyph_.height()) {
        for (int x = 0; x < w; x += glyph_.width()) canvas.Draw(x, y, glyph_);
      }
    }
    return;
  }
  canvas.Brush.Color = color_;
  canvas.FillRect(Rect(0, 0, w, h));
}

int TCRPanel::LineLeft(const std::string& line) const {
  QImage scratch(1, 1, QImage::Format_RGB32);
  TCanvas canvas(scratch);
  canvas.Font = FromQFont(font());
  canvas.Font.Style = text_state_.style;
  const int w = frame_.width();
  const int width = canvas.TextWidth(StripCreditTags(line));
  if (alignment_ == taRightJustify) return w - width;
  if (alignment_ == taCenter) return w / 2 - width / 2;
  return 0;
}

void TCRPanel::DrawLine(TCanvas& canvas, int row, const std::string& line) {
  // Must come before the parsing below, which changes text_state_: the line is measured in the
  // style it starts with.
  int x = LineLeft(line);
  const int y = row * line_height_ + offset_;
  const TColor gradient = CreditGradientColor(begin_color_, end_color_,
                                              offset_ / line_height_ + row, row_count_);
  for (const CreditPiece& piece : ParseCreditLine(line, text_state_, FontColor())) {
    canvas.Font.Style = piece.style;
    canvas.Font.Color = use_gradient_ && !piece.color_tagged ? gradient : piece.color;
    canvas.TextOut(x, y, piece.text);
    x += canvas.TextWidth(piece.text);
  }
}

void TCRPanel::DrawFrame() {
  // A panel without width or height has a null picture, which cannot be drawn on.
  if (frame_.isNull()) return;
  TCanvas canvas(frame_);
  if (!active_ || strings_.isEmpty()) {
    canvas.Brush.Color = color_;
    canvas.FillRect(Rect(0, 0, frame_.width(), frame_.height()));
    return;
  }
  DrawBackground(canvas);
  canvas.Font = FromQFont(font(), FontColor());
  canvas.Brush.Style = bsClear;
  for (int row = 0; row <= row_count_; ++row) {
    const int index = first_line_ + row;
    if (index >= strings_.size()) break;
    DrawLine(canvas, row, strings_[index].toStdString());
  }
  --offset_;
  if (offset_ < -line_height_) {
    ++first_line_;
    offset_ = 0;
    // Once the last line has left at the top, the credits enter again from the bottom edge.
    if (first_line_ >= strings_.size()) {
      first_line_ = 0;
      offset_ = frame_.height();
    }
  }
}

void TCRPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!active_ || strings_.isEmpty()) {
    painter.fillRect(rect(), ToQColor(color_));
    return;
  }
  painter.drawImage(0, 0, frame_);
}

}  // namespace quarno
