#include "app/job_progress.hpp"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/slot_guard.hpp"
#include "platform/base/tick_count.hpp"

namespace quarno {

namespace {

// Input the window must not act on while a job runs: it would start another
// command inside this one.
bool IsCommandInput(const QEvent& event) {
  switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
      return true;
    case QEvent::MouseMove:
      // A move with a button held would start a drag.
      return static_cast<const QMouseEvent&>(event).buttons() != Qt::NoButton;
    default:
      return false;
  }
}

int Percent(std::int64_t done, std::int64_t goal) {
  if (goal <= 0) return -1;
  return static_cast<int>(100.0 * static_cast<double>(std::clamp<std::int64_t>(done, 0, goal)) /
                          static_cast<double>(goal));
}

}  // namespace

TJobProgress::TJobProgress(Hooks hooks, QAbstractButton* stop_button)
    : hooks_(std::move(hooks)), stop_button_(stop_button) {
  if (stop_button_) {
    stop_button_->hide();
    connect(stop_button_, &QAbstractButton::clicked, this, Guarded([this] { AskStop(); }));
  }
  // The window waits for input again: whatever ran is over, even a command
  // that never said so. A dialog's wait belongs to the job that showed it.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, Guarded([this] {
              if (running_ && QApplication::activeModalWidget() == nullptr) Finish();
            }));
  }
}

TJobProgress::~TJobProgress() = default;

void TJobProgress::Restart() {
  shown_ = false;
  // A command of several jobs stays stopped once the user asked.
  if (running_) return;
  running_ = true;
  stop_asked_ = false;
  if (stop_button_) {
    stop_button_->setEnabled(true);
    stop_button_->show();
    stop_button_->raise();
  }
}

void TJobProgress::Finish() {
  const bool withdraw = stop_asked_;
  running_ = false;
  stop_asked_ = false;
  if (stop_button_) stop_button_->hide();
  if (withdraw && hooks_.stop) hooks_.stop(false);
}

void TJobProgress::Report(const std::string& file, std::int64_t done, std::int64_t goal) {
  const std::uint64_t now = GetTickCount64();
  if (shown_ && now - last_ < kInterval) return;
  shown_ = true;
  last_ = now;
  // Once a stop is asked, the window says so until the job ends: the files the
  // job passes on its way out are not news.
  if (hooks_.show) hooks_.show(stop_asked_ ? std::string() : file, Percent(done, goal));
  if (!running_) {
    // Nothing to stop: input waits for the end.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return;
  }
  struct Filtering {
    QObject* filter;
    explicit Filtering(QObject* f) : filter(f) { qApp->installEventFilter(filter); }
    ~Filtering() { qApp->removeEventFilter(filter); }
  } filtering(this);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool TJobProgress::eventFilter(QObject* watched, QEvent* event) {
  if (!IsCommandInput(*event)) return false;
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) AskStop();
    // Taken as the focus widget's own key: no shortcut acts on it either.
    event->accept();
    return true;
  }
  // The window system's own windows hand the input on to the widget under it,
  // where it is judged.
  if (watched->isWindowType()) return false;
  if (stop_button_ && (watched == stop_button_ || stop_button_->isAncestorOf(qobject_cast<QWidget*>(watched)))) {
    return false;
  }
  return true;
}

void TJobProgress::AskStop() {
  if (!running_ || stop_asked_) return;
  stop_asked_ = true;
  if (stop_button_) stop_button_->setEnabled(false);
  if (hooks_.stop) hooks_.stop(true);
  // Painted now: the job may take a while to reach a point where it can stop,
  // and tells nothing meanwhile.
  if (stop_button_ && stop_button_->window()) stop_button_->window()->repaint();
}

}  // namespace quarno
