/*
 * Reports changes in one folder from a background thread. The constructor opens an inotify
 * descriptor and an eventfd, then starts Run, which polls both: the first brings changes, the
 * second is written by Stop to wake a poll that may have no time limit. Events become filter bits
 * that a QuietTimeCollector merges, and its remaining time is the timeout of the next poll. The
 * collector is local to Run, so it needs no lock.
 */
#include "platform/shellns/folder_watch.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace quarno {
namespace {

// A steady clock keeps a change of the system time from stretching or cutting the quiet time.
std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// IN_ONLYDIR is not an event but a flag: adding the watch fails if the path is not a directory.
constexpr std::uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE |
                                         IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

std::uint32_t FiltersOfInotifyMask(std::uint32_t mask) {
  std::uint32_t filters = 0;
  if (mask & IN_Q_OVERFLOW) filters |= kWatchFolderNames | kWatchFileNames;
  if (mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) {
    filters |= (mask & IN_ISDIR) ? kWatchFolderNames : kWatchFileNames;
  }
  if (mask & IN_ATTRIB) filters |= kWatchAttributes;
  // The event does not say whether a write changed the length, so both bits are set.
  if (mask & IN_MODIFY) filters |= kWatchLastWrite | kWatchSize;
  if (mask & IN_CLOSE_WRITE) filters |= kWatchLastWrite;
  return filters;
}

bool IsFolderGoneMask(std::uint32_t mask) {
  // The kernel sends IN_IGNORED and IN_UNMOUNT without being asked; both mean the watch has ended.
  return mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT);
}

void QuietTimeCollector::Add(std::uint32_t filters, std::int64_t now_ms) {
  // Events that match no filter must not restart the quiet time.
  if (filters == 0) return;
  filters_ |= filters;
  last_change_ms_ = now_ms;
}

std::int64_t QuietTimeCollector::TimeLeft(std::int64_t now_ms) const {
  if (!Pending()) return -1;
  // With a delay of 200 and a change at 1000, the time left at 1150 is 50; another change at 1150
  // moves the end to 1350.
  std::int64_t left = last_change_ms_ + delay_ms_ - now_ms;
  return left > 0 ? left : 0;
}

std::uint32_t QuietTimeCollector::Take() {
  std::uint32_t filters = filters_;
  filters_ = 0;
  return filters;
}

FolderWatch::FolderWatch(std::string folder, int delay_ms, Report report)
    : folder_(std::move(folder)), delay_ms_(delay_ms), report_(std::move(report)) {
  inotify_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  stop_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Returning here leaves thread_ unstarted, which is what Started() tests; the destructor closes
  // whichever descriptor did open.
  if (inotify_fd_ < 0 || stop_fd_ < 0 ||
      ::inotify_add_watch(inotify_fd_, folder_.c_str(), kWatchedEvents) < 0) {
    return;
  }
  thread_ = std::thread([this] { Run(); });
}

FolderWatch::~FolderWatch() {
  Stop();
  if (inotify_fd_ >= 0) ::close(inotify_fd_);
  if (stop_fd_ >= 0) ::close(stop_fd_);
}

void FolderWatch::Stop() {
  terminated_ = true;
  if (stop_fd_ >= 0) {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stop_fd_, &one, sizeof one);
  }
  // When Stop is called from the report callback it runs on the watch thread, which cannot join
  // itself; Run then ends at its next check of terminated_.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void FolderWatch::Run() {
  QuietTimeCollector collector(delay_ms_);
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    std::int64_t left = collector.TimeLeft(NowMs());
    int ready = ::poll(fds, 2, static_cast<int>(left));
    if (terminated_ || (ready > 0 && (fds[1].revents & POLLIN))) return;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;  // a failed wait ends the watch
    }
    bool gone = false;
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      ssize_t size;
      // The descriptor is non-blocking, so this drains the queue and ends when read has nothing
      // more to give.
      while ((size = ::read(inotify_fd_, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + size;) {
          auto* event = reinterpret_cast<inotify_event*>(at);
          if (IsFolderGoneMask(event->mask)) gone = true;
          collector.Add(FiltersOfInotifyMask(event->mask), NowMs());
          // Records vary in length: len counts the padded name that follows the fixed part.
          at += sizeof(inotify_event) + event->len;
        }
      }
    }
    if (gone) {
      // Changes still being gathered are dropped here; the report carries no filters.
      if (!terminated_) report_(0, true);
      return;
    }
    if (collector.Pending() && collector.TimeLeft(NowMs()) == 0) {
      std::uint32_t filters = collector.Take();
      if (terminated_) return;
      struct stat st;
      bool exists = ::stat(folder_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      report_(filters, !exists);
      if (!exists) return;
    }
  }
}

}  // namespace quarno
