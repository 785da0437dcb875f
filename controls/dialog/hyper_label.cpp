/*
 * Switches a label's font colour between normal, hover and pressed, and hands the URL to a
 * replaceable opener when a mouse button is released over the label. The opener is one shared
 * function object, so replacing it affects every label.
 */
#include "controls/dialog/hyper_label.hpp"

#include <QMouseEvent>

#include "platform/base/open_document.hpp"

namespace quarno {

namespace {

HyperLinkOpener& Opener() {
  static HyperLinkOpener opener = OpenDocument;
  return opener;
}

}  // namespace

HyperLinkOpener SetHyperLinkOpener(HyperLinkOpener opener) {
  HyperLinkOpener previous = Opener();
  // An empty opener restores the default, and the caller gets the previous one to put back later.
  Opener() = opener ? std::move(opener) : HyperLinkOpener(OpenDocument);
  return previous;
}

THyperLabel::THyperLabel(QWidget* parent) : TCustomLabel(parent) {
  SetFontColor(clNavy);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  setCursor(Qt::PointingHandCursor);
}

void THyperLabel::enterEvent(QEnterEvent* event) {
  TCustomLabel::enterEvent(event);
  // Read before the highlight is set, so leaving restores whatever colour the label had, even one
  // set after construction.
  normal_colour_ = FontColor();
  SetFontColor(pressed_ ? pressed_colour_ : hyper_colour_);
  inside_ = true;
}

void THyperLabel::leaveEvent(QEvent* event) {
  TCustomLabel::leaveEvent(event);
  SetFontColor(normal_colour_);
  inside_ = false;
}

void THyperLabel::mousePressEvent(QMouseEvent* event) {
  SetFontColor(pressed_colour_);
  pressed_ = true;
  TCustomLabel::mousePressEvent(event);
}

void THyperLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Qt keeps sending to the pressed widget: whether the pointer is still
  // over the label decides, not the last enter or leave.
  inside_ = rect().contains(event->position().toPoint());
  SetFontColor(inside_ ? hyper_colour_ : normal_colour_);
  pressed_ = false;
  if (inside_ && !url_.isEmpty()) Opener()(url_.toStdString());
  TCustomLabel::mouseReleaseEvent(event);
}

}  // namespace quarno
