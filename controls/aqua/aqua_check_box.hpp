// The aqua check box: a gel square whose check is a black tick that
// overshoots the square, toggled by the mouse (with a click event) or by the
// space bar (without one).
#pragma once

#include <vector>

#include "controls/aqua/aqua_check_control.hpp"
#include "platform/gui/geometry.hpp"

namespace quarno {

class TQyAquaCheckBox : public TQyAquaCheckControl {
  Q_OBJECT

 public:
  explicit TQyAquaCheckBox(QWidget* parent = nullptr);

  // The tick's corners for a square of side h.
  static std::vector<TPoint> TickPoints(int h);

 protected:
  void PaintMark(TCanvas& canvas, int text_width, int text_y, int text_height) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace quarno
