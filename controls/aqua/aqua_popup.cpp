/*
 * Gives the drop-down's window a solid background in the window colour and passes each hide event
 * on to OnCloseUp, when one is set.
 */
#include "controls/aqua/aqua_popup.hpp"

#include "platform/gui/colors.hpp"

namespace quarno {

TQyAquaPopup::TQyAquaPopup(QWidget* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ToQColor(clWindow));
  setPalette(palette);
  setAutoFillBackground(true);
}

void TQyAquaPopup::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (OnCloseUp) OnCloseUp();
}

}  // namespace quarno
