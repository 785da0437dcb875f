// The engine works on the window's own thread, so while a job runs nothing else
// would: the window would stay half-painted until the end and could not be told
// to stop. The engine's progress reports come here; now and then (by time, never
// once a member) the report is shown, the window repaints and moves its gauge,
// and the user's input is read: Escape, or a click on the Stop button, asks the
// job to stop. Any other input meanwhile is dropped, so no second command starts
// inside the first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QObject>

class QAbstractButton;

namespace quarno {

class TJobProgress : public QObject {
 public:
  // At most one repaint in this many milliseconds.
  static constexpr std::uint64_t kInterval = 100;

  struct Hooks {
    // The report: the file the job is at ("" when it names none) and how much
    // of the job is done, in percent (-1 when nobody knows).
    std::function<void(const std::string& file, int percent)> show;
    // Asks the engine to stop (true), or withdraws the request (false).
    std::function<void(bool stop)> stop;
  };

  // The button is shown while a job runs (it stays the window's).
  TJobProgress(Hooks hooks, QAbstractButton* stop_button);
  ~TJobProgress() override;

  // A job begins: its first report is shown at once, and it can be stopped
  // until Finish, or until the window waits for input again.
  void Restart();
  // The engine's report of the file it is at ("" when it names none), with the
  // bytes done of the bytes the job is heading for (0: not known).
  void Report(const std::string& file, std::int64_t done = 0, std::int64_t goal = 0);
  // Whether a job is under way (between Restart and Finish).
  bool Running() const { return running_; }
  // Whether the user asked the job to stop since Restart.
  bool StopAsked() const { return stop_asked_; }
  // The job is over: the button goes and a stop request is withdrawn.
  void Finish();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AskStop();

  Hooks hooks_;
  QAbstractButton* stop_button_;
  bool shown_ = false;
  std::uint64_t last_ = 0;
  bool running_ = false;
  bool stop_asked_ = false;
};

}  // namespace quarno
