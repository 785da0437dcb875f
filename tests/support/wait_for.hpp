// Waiting on work that finishes on other threads or from the event loop
// (file watchers, background listings, thumbnails) without a fixed sleep.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace quarno::testing {

// Runs the event loop until `done` holds or `ms` pass; returns `done()` then.
// The bound is generous: a passing wait returns as soon as the state holds, and
// a loaded machine may take many seconds to reach it.
template <typename F>
bool WaitFor(F done, int ms = 30000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return done();
}

}  // namespace quarno::testing
