// The standard up-down control beside an edit: two arrow buttons stacked,
// range -1 to 1 at position 0, at most 15 pixels wide.
#pragma once

#include <functional>

#include <QWidget>

namespace quarno {

class TVxUpDown : public QWidget {
  Q_OBJECT

 public:
  explicit TVxUpDown(QWidget* parent = nullptr);

  // Called with true for the upper button, false for the lower one.
  std::function<void(bool up)> OnClick;
  int Position() const { return position_; }
  void SetPosition(int position) { position_ = position; }
  static int PreferredWidth();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int position_ = 0;
};

}  // namespace quarno
