// Watching one folder (not its sub-folders) on raw inotify. The five kinds of
// change are told apart and gathered until the folder has been quiet for a
// delay; then one report goes to the callback, on the watch's own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace quarno {

// Filter bits of a report, in the order the watchers use.
inline constexpr std::uint32_t kWatchFolderNames = 1u << 0;
inline constexpr std::uint32_t kWatchFileNames = 1u << 1;
inline constexpr std::uint32_t kWatchAttributes = 1u << 2;
inline constexpr std::uint32_t kWatchLastWrite = 1u << 3;
inline constexpr std::uint32_t kWatchSize = 1u << 4;

// The filters an inotify event mask stands for. A lost-events overflow counts
// as both kinds of names changing: anything may have come or gone.
std::uint32_t FiltersOfInotifyMask(std::uint32_t mask);
// True for the events that mean the watched folder itself went away.
bool IsFolderGoneMask(std::uint32_t mask);

// Gathers filters until `delay` milliseconds pass without a new one. Time is
// given by the caller, so the rule can be driven by hand.
class QuietTimeCollector {
 public:
  explicit QuietTimeCollector(int delay_ms) : delay_ms_(delay_ms) {}
  void Add(std::uint32_t filters, std::int64_t now_ms);
  bool Pending() const { return filters_ != 0; }
  // Milliseconds until the quiet time is over (0 when it is; -1 when nothing
  // is pending, meaning wait without a limit).
  std::int64_t TimeLeft(std::int64_t now_ms) const;
  // The gathered filters, emptying the collector.
  std::uint32_t Take();

 private:
  int delay_ms_;
  std::uint32_t filters_ = 0;
  std::int64_t last_change_ms_ = 0;
};

class FolderWatch {
 public:
  // Called on the watch thread: the filters of a quiet burst, or `gone` once
  // when the folder was deleted or moved away (the thread then ends).
  using Report = std::function<void(std::uint32_t filters, bool gone)>;

  // Starts watching; Started() is false when the folder cannot be watched.
  FolderWatch(std::string folder, int delay_ms, Report report);
  ~FolderWatch();  // stops the thread and waits for it
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  bool Started() const { return thread_.joinable(); }
  const std::string& Folder() const { return folder_; }
  void Stop();

 private:
  void Run();

  std::string folder_;
  int delay_ms_;
  Report report_;
  int inotify_fd_ = -1;
  int stop_fd_ = -1;
  std::atomic<bool> terminated_{false};
  std::thread thread_;
};

}  // namespace quarno
