/*
 * Draws a bar of panels and keeps the lock-key panels among them up to date. Lock-key changes
 * arrive by one of two routes: an application-wide event filter shared by the bars, or messages
 * from the keyboard-monitor library, which are queued as events of the bar and handled in
 * customEvent. A panel enters and leaves a route through RegisterLockPanel and
 * UnregisterLockPanel, so the lists here hold only panels in service. Geometry, hints, clicks and
 * partial repaints all rest on PanelRect, which lays the panels out afresh from their widths at
 * each call.
 */
#include "controls/furniture/status_bar.hpp"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/gui/gui_environment.hpp"
#include "platform/gui/lock_key_state.hpp"

namespace quarno {

const char* const kCapsLockText = " CAPS ";
const char* const kNumLockText = " NUM ";
const char* const kScrollLockText = " SCROLL ";

namespace {

// The monitor library's posted message, as an event of the bar.
const QEvent::Type kMonitorEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Carries the library's three values by copy, so they stay valid until the event loop delivers
// them.
class MonitorEvent : public QEvent {
 public:
  MonitorEvent(unsigned message, std::uintptr_t wparam, std::intptr_t lparam)
      : QEvent(kMonitorEvent), message(message), wparam(wparam), lparam(lparam) {}
  unsigned message;
  std::uintptr_t wparam;
  std::intptr_t lparam;
};

// The callback put into handle_. It only queues an event, so panels are touched later, from the
// bar's own event handling, and Qt deletes the event after delivery.
void PostToBar(void* window, unsigned message, std::uintptr_t wparam, std::intptr_t lparam) {
  QCoreApplication::postEvent(static_cast<QObject*>(window),
                              new MonitorEvent(message, wparam, lparam));
}

// Returns 0 for a key that is not a lock key, which eventFilter takes as nothing to redraw.
int LockKeyOf(int qt_key) {
  switch (qt_key) {
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    default: return 0;
  }
}

// Watches the program's keyboard for the lock keys on behalf of every panel
// that does not use the monitor library, and refreshes them all when the
// program is switched away from and back (a key may have changed meanwhile).
class LockKeyWatch : public QObject {
 public:
  static LockKeyWatch& Instance() {
    static auto* watch = new LockKeyWatch;
    return *watch;
  }
  // The application filter exists only while at least one panel is listed: the first Add installs
  // it and the last Remove takes it away.
  void Add(TfxStatusPanel* panel) {
    if (panels_.empty() && qApp != nullptr) qApp->installEventFilter(this);
    panels_.push_back(panel);
  }
  void Remove(TfxStatusPanel* panel) {
    panels_.erase(std::remove(panels_.begin(), panels_.end(), panel), panels_.end());
    if (panels_.empty() && qApp != nullptr) qApp->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Qt passes a key press through the window object before the widget, so only the widget's copy
    // is looked at.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
      auto* key = static_cast<QKeyEvent*>(event);
      const int vk = LockKeyOf(key->key());
      // The first key press after a switch away redraws all the panels once more, which covers a
      // lock key pressed just now as well.
      if (refresh_all_) {
        refresh_all_ = false;
        RedrawAll(0);
      } else if (vk != 0 && !key->isAutoRepeat()) {
        RedrawAll(vk);
      }
    } else if (event->type() == QEvent::ApplicationStateChange && watched == qApp) {
      // The panels are redrawn at once on each change of state, and leaving also sets the flag for
      // another refresh at the next key press.
      if (QGuiApplication::applicationState() != Qt::ApplicationActive) refresh_all_ = true;
      RedrawAll(0);
    }
    // False lets the event go on to its receiver; the watch only listens.
    return false;
  }

 private:
  void RedrawAll(int vk) {
    // The loop runs over a copy, so a panel joining or leaving meanwhile cannot invalidate it.
    const std::vector<TfxStatusPanel*> panels = panels_;
    for (TfxStatusPanel* panel : panels) {
      if (vk == 0 || panel->VirtualKey() == vk) panel->Redraw();
    }
  }
  std::vector<TfxStatusPanel*> panels_;
  bool refresh_all_ = false;
};

}  // namespace

TfxStatusBar::TfxStatusBar(QWidget* parent)
    : QWidget(parent), panels_(std::make_unique<TfxStatusPanels>(*this)) {
  // The handle must be filled before the first MonitorJoin, which registers its address with the
  // library.
  handle_.window = this;
  handle_.post_message = &PostToBar;
  // Without tracking, Qt sends move events only while a button is held, and the hints would not
  // follow the pointer.
  setMouseTracking(true);
  resize(200, 19);
  setMinimumHeight(19);
}

TfxStatusBar::~TfxStatusBar() {
  // The panels go first because a panel's destructor unregisters through the bar and searches
  // hooked_ and monitored_. Left to member order, panels_ would be destroyed after those lists.
  panels_.reset();
  if (monitor_count_ > 0) MonitorLeave();
}

void TfxStatusBar::SetFont(const TFont& font) {
  font_ = font;
  panels_->BeginUpdate();
  for (int i = 0; i < panels_->Count(); ++i) panels_->Items(i).Refit();
  panels_->EndUpdate();
}

void TfxStatusBar::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  update();
}

// Only sets the widget's state; the panels follow in changeEvent, which also runs when a parent
// widget is enabled or disabled.
void TfxStatusBar::SetBarEnabled(bool enabled) { setEnabled(enabled); }

void TfxStatusBar::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    for (int i = 0; i < panels_->Count(); ++i) {
      TfxStatusPanel& panel = panels_->Items(i);
      // Enabled() combines the panel's own flag with the bar's, so enabling the bar does not start
      // a panel that was switched off itself.
      if (panel.Enabled()) panel.Join();
      else panel.Leave();
    }
    update();
  }
  QWidget::changeEvent(event);
}

int TfxStatusBar::TextWidth(const std::string& text) const {
  return TextMeasure().TextWidth(font_, text);
}

// --- lock keys -------------------------------------------------------------------

void TfxStatusBar::RegisterLockPanel(TfxStatusPanel& panel) {
  if (use_monitor_) {
    MonitorJoin(panel);
  } else {
    hooked_.push_back(&panel);
    LockKeyWatch::Instance().Add(&panel);
  }
}

void TfxStatusBar::UnregisterLockPanel(TfxStatusPanel& panel) {
  // The panel is looked up in the lists, not chosen by use_monitor_, so it leaves the route it
  // actually joined. One found in neither list is ignored.
  auto hooked = std::find(hooked_.begin(), hooked_.end(), &panel);
  if (hooked != hooked_.end()) {
    hooked_.erase(hooked);
    LockKeyWatch::Instance().Remove(&panel);
    return;
  }
  auto watched = std::find(monitored_.begin(), monitored_.end(), &panel);
  if (watched == monitored_.end()) return;
  monitored_.erase(watched);
  if (--monitor_count_ == 0) MonitorLeave();
}

void TfxStatusBar::MonitorJoin(TfxStatusPanel& panel) {
  // One registration serves the whole bar; further panels only raise the count.
  if (monitor_count_ == 0) {
    if (!KeyboardMonitor().Loaded()) KeyboardMonitor().Load();
    monitor_message_ = KeyboardMonitor().Register(&handle_);
  }
  ++monitor_count_;
  monitored_.push_back(&panel);
  // Takes the key's present state, so the panel is right before the first message comes.
  panel.SetMonitorKeyState(LockKeys().IsOn(panel.VirtualKey()));
}

void TfxStatusBar::MonitorLeave() {
  KeyboardMonitor().Deregister(&handle_);
  // With the number at 0, customEvent drops messages that were still queued.
  monitor_message_ = 0;
  monitor_count_ = 0;
  // Other bars may be registered too, so the library is unloaded only when no handle is left.
  if (KeyboardMonitor().RegisteredCount() == 0) KeyboardMonitor().Unload();
}

void TfxStatusBar::SetUseMonitorDLL(bool use) {
  if (use == use_monitor_) return;
  std::vector<TfxStatusPanel*> lock_panels;
  for (int i = 0; i < panels_->Count(); ++i) {
    TfxStatusPanel& panel = panels_->Items(i);
    if (panel.IsLockKey() && panel.Enabled()) {
      // The panels must leave before the switch: Join does nothing for a panel still in service,
      // so it would stay on the old route.
      panel.Leave();
      lock_panels.push_back(&panel);
    }
  }
  use_monitor_ = use;
  // Without the library the keyboard watch serves instead.
  if (use_monitor_ && !KeyboardMonitor().Loaded() && !KeyboardMonitor().Load()) use_monitor_ = false;
  for (TfxStatusPanel* panel : lock_panels) panel->Join();
  RedrawLockPanels();
}

void TfxStatusBar::customEvent(QEvent* event) {
  if (event->type() != kMonitorEvent) return QWidget::customEvent(event);
  const auto* message = static_cast<MonitorEvent*>(event);
  if (message->message != monitor_message_ || monitor_message_ == 0) return;
  // The low byte of wparam is the key and bit 0 of lparam its state. For example, VK_NUMLOCK with
  // lparam 1 switches the Num Lock panels on. A code other than Num Lock or Scroll Lock counts as
  // Caps Lock.
  const int vk = static_cast<int>(message->wparam & 0xFF);
  const auto type = vk == VK_NUMLOCK ? TfxStatusPanel::sptNumLock
                    : vk == VK_SCROLL ? TfxStatusPanel::sptScrollLock
                                      : TfxStatusPanel::sptCapsLock;
  for (TfxStatusPanel* panel : monitored_) {
    if (panel->PanelType() != type) continue;
    panel->SetMonitorKeyState((message->lparam & 1) != 0);
    panel->Redraw();
  }
}

void TfxStatusBar::RedrawLockPanels() {
  panels_->BeginUpdate();
  for (int i = 0; i < panels_->Count(); ++i) {
    if (panels_->Items(i).IsLockKey()) panels_->Items(i).Redraw();
  }
  panels_->EndUpdate();
}

// --- geometry, hints, clicks --------------------------------------------------------

TRect TfxStatusBar::PanelRect(int index) const {
  // Panels stand two pixels apart. In a bar 200 wide, widths 50, 60 and 40 give 0 to 50, 52 to 112
  // and 114 to 200, the last one stretched. An index out of range gives an empty rectangle.
  int x = 0;
  for (int i = 0; i < panels_->Count(); ++i) {
    const int width = panels_->Items(i).Width();
    // The last panel runs to the end of the bar.
    const int right = i == panels_->Count() - 1 ? std::max(width + x, this->width()) : x + width;
    if (i == index) return Rect(x, 2, right, height());
    x = right + 2;
  }
  return TRect{};
}

TfxStatusPanel* TfxStatusBar::PanelAt(QPoint point) const {
  for (int i = 0; i < panels_->Count(); ++i) {
    if (PtInRect(PanelRect(i), TPoint{point.x(), point.y()})) return &panels_->Items(i);
  }
  return nullptr;
}

std::string TfxStatusBar::HintAt(QPoint point, TRect& valid_area) {
  valid_area = Rect(0, 0, width(), height());
  if (TfxStatusPanel* panel = PanelAt(point)) {
    std::string hint = panel->Hint();
    if (!hint.empty()) {
      valid_area = PanelRect(panel->Index());
      return hint;
    }
  }
  // The area narrows to the gap between the nearest panels with hints.
  for (int i = 0; i < panels_->Count(); ++i) {
    // With those widths and hints on the first and third panels only, a point at 80 finds no hint
    // and narrows the area to 50 to 114.
    if (panels_->Items(i).Hint().empty()) continue;
    const TRect r = PanelRect(i);
    if (r.Right <= point.x()) valid_area.Left = std::max(valid_area.Left, r.Right);
    if (r.Left > point.x()) valid_area.Right = std::min(valid_area.Right, r.Left);
  }
  return std::string();
}

void TfxStatusBar::mouseMoveEvent(QMouseEvent* event) {
  TRect area;
  setToolTip(QString::fromStdString(HintAt(event->position().toPoint(), area)));
  QWidget::mouseMoveEvent(event);
}

void TfxStatusBar::mouseReleaseEvent(QMouseEvent* event) {
  // Qt keeps sending the mouse to the widget where the button went down, so a release outside the
  // bar has to be ruled out.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    if (TfxStatusPanel* panel = PanelAt(event->position().toPoint())) {
      if (panel->OnClick) panel->OnClick(panel);
    }
    if (OnClick) OnClick(this);
  }
  QWidget::mouseReleaseEvent(event);
}

// --- painting -------------------------------------------------------------------------

void TfxStatusBar::RedrawPanel(const TfxStatusPanel& panel) {
  const int index = panel.Index();
  // A panel with a negative index has no rectangle to repaint.
  if (index >= 0) update(ToQRect(PanelRect(index)));
}

void TfxStatusBar::paintEvent(QPaintEvent*) {
  QImage image(size(), QImage::Format_RGB32);
  {
    // The canvas lives in its own block so that it is finished with the image before the image is
    // painted on the widget.
    TCanvas canvas(image);
    canvas.Brush.Color = color_;
    canvas.FillRect(Rect(0, 0, width(), height()));
    for (int i = 0; i < panels_->Count(); ++i) DrawPanel(canvas, i);
    if (color_ != clBtnFace) DrawSizeGrip(canvas);
  }
  QPainter painter(this);
  painter.drawImage(0, 0, image);
}

void TfxStatusBar::DrawSizeGrip(TCanvas& canvas) {
  TRect r = Rect(width() - 15, 3, width(), height() - 1);
  OffsetRect(r, -1, -1);
  canvas.Brush.Color = color_;
  canvas.FillRect(r);
  canvas.Pen.Width = 1;
  // Draws a diagonal from the bottom edge to the right edge, d pixels from the corner. With r
  // ending at 199, 17, a d of 13 runs from 186, 17 to 199, 4.
  const auto line = [&](TColor color, int d) {
    canvas.Pen.Color = color;
    canvas.MoveTo(r.Right - d, r.Bottom);
    canvas.LineTo(r.Right, r.Bottom - d);
  };
  for (int d : {2, 13, 9, 5, 1}) line(clBtnHighlight, d);
  for (int d : {11, 7, 3}) line(clBtnShadow, d);
  canvas.Pen.Color = clBtnShadow;
  canvas.MoveTo(r.Left, r.Top);
  canvas.LineTo(r.Right, r.Top);
}

}  // namespace quarno
