/*
 * Paints a position as a percentage fill, in separate blocks or as one bar, along either axis. In
 * block mode a resize is snapped to a length that holds whole blocks, and painting counts blocks
 * with matching arithmetic, so the two must change together. With advanced colours on, the border
 * colour is derived from the effective background. A repaint is composed in an image and copied
 * over the widget in one go.
 */
#include "controls/dialog/flat_progress_bar.hpp"

#include <algorithm>

#include <QEvent>
#include <QImage>
#include <QPainter>

#include "controls/dialog/hsl_colors.hpp"
#include "controls/dialog/parent_color.hpp"
#include "platform/gui/canvas.hpp"

namespace quarno {

TFlatProgressBar::TFlatProgressBar(QWidget* parent) : QWidget(parent) {
  // Qt skips clearing the background, so paintEvent has to cover the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(147, 16);
}

TColor TFlatProgressBar::Color() const {
  return parent_color_ && parentWidget() ? ParentColorOf(*this, color_) : color_;
}

void TFlatProgressBar::SetColor(TColor color) {
  // The same colour still has to go through while ParentColor is on, because storing it switches
  // ParentColor off.
  if (!parent_color_ && color_ == color) return;
  color_ = color;
  parent_color_ = false;
  DeriveBorder();
  update();
}

void TFlatProgressBar::SetParentColor(bool value) {
  if (parent_color_ == value) return;
  parent_color_ = value;
  DeriveBorder();
  update();
}

void TFlatProgressBar::SetColors(int index, TColor color) {
  TColor& field = index == 0 ? color_element_ : color_border_;
  StoreAndRepaint(*this, field, color);
}

void TFlatProgressBar::SetUseAdvColors(bool value) {
  if (use_adv_colors_ == value) return;
  use_adv_colors_ = value;
  if (value) {
    parent_color_ = true;
    DeriveBorder();
  }
  update();
}

void TFlatProgressBar::SetAdvColorBorder(int value) {
  if (adv_color_border_ == value) return;
  adv_color_border_ = value;
  DeriveBorder();
  update();
}

void TFlatProgressBar::DeriveBorder() {
  if (!use_adv_colors_) return;
  // For a background of 0xE1EAEB and amount 50, the lightness goes 216, 226, 176 on the 240 scale.
  color_border_ = AdjustLuminance(Color(), color_border_, adv_color_border_, true);
}

void TFlatProgressBar::SetOrientation(TProgressBarOrientation value) {
  if (orientation_ == value) return;
  // Must be set before the resize, whose event snaps along the new axis; 147 x 16 becomes 16 x
  // 147.
  orientation_ = value;
  resize(height(), width());
  // A hidden widget gets its resize event only later, so the snap is made here as well.
  SnapSize();
  update();
}

void TFlatProgressBar::SetSmooth(bool value) {
  if (smooth_ == value) return;
  smooth_ = value;
  SnapSize();
  update();
}

int TFlatProgressBar::SnappedLength(int length) {
  // Each block takes 8 pixels plus a gap, and 3 pixels are left for the edges: 100 gives 97 / 9 =
  // 10 blocks and 93 pixels.
  const int snapped = (length - 3) / (kBlockSize + 1) * (kBlockSize + 1) + 3;
  return std::max(snapped, 12);
}

int TFlatProgressBar::BlockCount(int length) {
  return std::max((length - 3) / (kBlockSize + 1), 0);
}

int TFlatProgressBar::FilledBlocks(int length, int position) {
  const int n = BlockCount(length);
  if (n == 0 || position <= 0) return 0;
  // At length 147 there are 16 blocks, so position 10 gives 160 / 100 = 1.6, rounded to 2.
  return std::min(DivRoundEven(static_cast<long long>(position) * n, 100), n);
}

void TFlatProgressBar::SnapSize() {
  if (smooth_) return;
  const bool horizontal = orientation_ == pbHorizontal;
  const int length = horizontal ? width() : height();
  const int snapped = SnappedLength(length);
  // Stops the recursion: resize leads to resizeEvent, which comes back here with a length that
  // already fits.
  if (snapped == length) return;
  if (horizontal) {
    resize(snapped, height());
  } else {
    resize(width(), snapped);
  }
}

void TFlatProgressBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  SnapSize();
}

void TFlatProgressBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange) {
    DeriveBorder();
  }
}

void TFlatProgressBar::paintEvent(QPaintEvent*) {
  QImage image(size(), QImage::Format_RGB32);
  {
    TCanvas canvas(image);
    const int w = width(), h = height();
    canvas.Brush.Color = Color();
    canvas.FillRect(Rect(0, 0, w, h));
    canvas.Brush.Color = color_border_;
    canvas.FrameRect(Rect(0, 0, w, h));
    canvas.Brush.Color = color_element_;
    const int position = std::clamp(position_, 0, 100);
    const bool horizontal = orientation_ == pbHorizontal;
    if (smooth_) {
      if (horizontal) {
        canvas.FillRect(Rect(2, 2, 2 + (w - 2) * position / 100, h - 2));
      } else {
        canvas.FillRect(Rect(2, h - 2 - (h - 4) * position / 100, w - 2, h - 2));
      }
    } else {
      const int blocks = FilledBlocks(horizontal ? w : h, position_);
      for (int i = 0; i < blocks; ++i) {
        const int step = i * (kBlockSize + 1);
        if (horizontal) {
          canvas.FillRect(Rect(2 + step, 2, 2 + step + kBlockSize, h - 2));
        } else {
          canvas.FillRect(Rect(2, h - 2 - kBlockSize - step, w - 2, h - 2 - step));
        }
      }
    }
  }
  QPainter(this).drawImage(0, 0, image);
}

}  // namespace quarno
