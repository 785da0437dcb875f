// The engine works on the window's own thread, so while a job runs nothing else
// would: the window would stay half-painted until the end. The engine's progress
// reports come here; now and then (by time, never once a member) the report is
// shown and the window gets to repaint and move its gauge. Input waits for the
// job's end, so no second command starts inside the first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quarno {

class TJobProgress {
 public:
  // At most one repaint in this many milliseconds.
  static constexpr std::uint64_t kInterval = 100;

  explicit TJobProgress(std::function<void(const std::string& file)> show) : show_(std::move(show)) {}

  // A job begins: its first report is shown at once.
  void Restart() { shown_ = false; }
  // The engine's report of the file it is at ("" when it names none).
  void Report(const std::string& file);

 private:
  std::function<void(const std::string&)> show_;
  bool shown_ = false;
  std::uint64_t last_ = 0;
};

}  // namespace quarno
