// The borderless window a drop-down opens below itself. Losing activation
// (a click elsewhere, Escape) closes it, and the owner hears of every close.
#pragma once

#include <functional>

#include <QWidget>

namespace quarno {

class TQyAquaPopup : public QWidget {
  Q_OBJECT

 public:
  explicit TQyAquaPopup(QWidget* owner);

  // Called once each time the shown pop-up goes away, however it was closed.
  std::function<void()> OnCloseUp;

 protected:
  void hideEvent(QHideEvent* event) override;
};

}  // namespace quarno
