// A flat progress bar of separate blocks with one-pixel gaps (or one smooth
// bar) inside a one-pixel border. Position is read as a percentage.
#pragma once

#include <QWidget>

#include "platform/gui/repaint_on_change.hpp"
#include "platform/gui/colors.hpp"

namespace quarno {

class TFlatProgressBar : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
  Q_PROPERTY(int ColorElement READ ColorElement WRITE SetColorElement)
  Q_PROPERTY(int ColorBorder READ ColorBorder WRITE SetColorBorder)
  Q_PROPERTY(bool UseAdvColors READ UseAdvColors WRITE SetUseAdvColors)
  Q_PROPERTY(int AdvColorBorder READ AdvColorBorder WRITE SetAdvColorBorder)
  Q_PROPERTY(TProgressBarOrientation Orientation READ Orientation WRITE SetOrientation)
  Q_PROPERTY(int Min READ Min WRITE SetMin)
  Q_PROPERTY(int Max READ Max WRITE SetMax)
  Q_PROPERTY(int Position READ Position WRITE SetPosition)
  Q_PROPERTY(int Step READ Step WRITE SetStep)
  Q_PROPERTY(bool Smooth READ Smooth WRITE SetSmooth)

 public:
  enum TProgressBarOrientation { pbHorizontal, pbVertical };
  Q_ENUM(TProgressBarOrientation)

  static constexpr int kBlockSize = 8;

  explicit TFlatProgressBar(QWidget* parent = nullptr);

  // The parent's colour while ParentColor is set.
  TColor Color() const;
  void SetColor(TColor color);
  bool ParentColor() const { return parent_color_; }
  void SetParentColor(bool value);
  TColor ColorElement() const { return color_element_; }
  void SetColorElement(TColor color) { SetColors(0, color); }
  TColor ColorBorder() const { return color_border_; }
  void SetColorBorder(TColor color) { SetColors(1, color); }
  bool UseAdvColors() const { return use_adv_colors_; }
  void SetUseAdvColors(bool value);
  int AdvColorBorder() const { return adv_color_border_; }
  void SetAdvColorBorder(int value);
  TProgressBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TProgressBarOrientation value);
  int Min() const { return min_; }
  void SetMin(int value) { StoreAndRepaint(*this, min_, value); }
  int Max() const { return max_; }
  void SetMax(int value) { StoreAndRepaint(*this, max_, value); }
  int Position() const { return position_; }
  void SetPosition(int value) { StoreAndRepaint(*this, position_, value); }
  int Step() const { return step_; }
  void SetStep(int value) { StoreAndRepaint(*this, step_, value); }
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool value);

  // The length that holds whole blocks with their gaps (never below 12).
  static int SnappedLength(int length);
  // How many blocks fit along `length`, and how many of them `position` per
  // cent fills (rounded, halves to even, at most all of them).
  static int BlockCount(int length);
  static int FilledBlocks(int length, int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The one writer of the element (0) and border (1) colours.
  void SetColors(int index, TColor color);
  void DeriveBorder();
  void SnapSize();

  TColor color_ = 0xE1EAEB;
  bool parent_color_ = true;
  TColor color_element_ = 0x996633;
  TColor color_border_ = 0x8396A0;
  bool use_adv_colors_ = false;
  int adv_color_border_ = 50;
  TProgressBarOrientation orientation_ = pbHorizontal;
  int min_ = 0, max_ = 100, position_ = 0, step_ = 10;
  bool smooth_ = false;
};

}  // namespace quarno
