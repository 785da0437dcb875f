// The aqua radio button: a gel square with a black dot, exclusive among the
// radio buttons of one parent; the checked one is the group's tab stop.
#pragma once

#include "controls/aqua/aqua_check_control.hpp"

namespace quarno {

class TQyAquaRadioButton : public TQyAquaCheckControl {
  Q_OBJECT

 public:
  explicit TQyAquaRadioButton(QWidget* parent = nullptr);

  // Unchecks the other radio buttons of the same parent when set.
  void SetChecked(bool value) override;

 protected:
  TColor CaptionColor() const override;
  void PaintMark(TCanvas& canvas, int text_width, int text_y, int text_height) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace quarno
