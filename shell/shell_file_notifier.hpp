// The two change watchers of the shell views.
//
// TShellFileNotifier hears every report of the change bus, queues it, merges
// queued reports that touch one folder into one "folder updated" (when asked
// to), and hands them to its owner one at a time from the event loop.
//
// TShellThreadFileNotifier watches chosen folders, one thread each, and tells
// its owner, on the main thread, which of the five kinds of change happened
// once a folder has been quiet for `Delay` milliseconds, or that the folder
// went away.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include <QObject>

#include "platform/shellns/folder_watch.hpp"
#include "platform/shellns/item_id_list.hpp"

namespace quarno {

// The 25 notification kinds: bit i of a kind set stands for row i.
inline constexpr int kKindCount = 25;
std::uint32_t ShellEventKindMask(int kind);
// The kind set of an event mask: every row whose mask the event holds whole.
std::uint32_t KindsOfEvent(std::uint32_t event);

inline constexpr int kKindItemRenamed = 0;
inline constexpr int kKindItemCreated = 1;
inline constexpr int kKindItemDeleted = 2;
inline constexpr int kKindFolderCreated = 3;
inline constexpr int kKindFolderRemoved = 4;
inline constexpr int kKindMediaInserted = 5;
inline constexpr int kKindMediaRemoved = 6;
inline constexpr int kKindDriveRemoved = 7;
inline constexpr int kKindDriveAdded = 8;
inline constexpr int kKindFolderUpdated = 12;
inline constexpr int kKindItemUpdated = 13;
inline constexpr int kKindImageUpdated = 15;
inline constexpr int kKindDriveAddedShell = 16;
inline constexpr int kKindFolderRenamed = 17;

constexpr std::uint32_t KindBit(int kind) { return 1u << kind; }
bool IsMergeable(std::uint32_t kinds);

struct TShellBufferedEvent {
  PidlPtr PIDL1;
  PidlPtr PIDL2;
  std::uint32_t Kinds = 0;
  bool Handled = false;
};

class TShellFileNotifier : public QObject {
  Q_OBJECT

 public:
  using TNotifyEvent =
      std::function<void(std::uint32_t kinds, PCItemIDList pidl1, PCItemIDList pidl2)>;

  explicit TShellFileNotifier(QObject* owner = nullptr);
  ~TShellFileNotifier() override;

  bool Active() const { return subscription_ != 0; }
  void SetActive(bool active);

  TNotifyEvent OnNotify;
  bool ConcatenateEvents = false;

  // A report as the bus delivers it (tests call it directly).
  void ShellNotification(std::uint32_t event, PCItemIDList pidl1, PCItemIDList pidl2);
  // Hands out the next queued report (what the posted delivery runs).
  void DeliverNext();
  // Merges queued reports that touch one folder.
  void DoConcatenateEvents();
  const std::list<TShellBufferedEvent>& Queue() const { return queue_; }

 private:
  int subscription_ = 0;
  std::list<TShellBufferedEvent> queue_;
};

class TShellThreadFileNotifier : public QObject {
  Q_OBJECT

 public:
  // Kind set of the five filters (folder names, file names, attributes, last
  // write, size) and the folder.
  using TChangeEvent = std::function<void(std::uint32_t kinds, const std::string& folder)>;

  explicit TShellThreadFileNotifier(QObject* owner = nullptr);
  ~TShellThreadFileNotifier() override;

  // Starts a watch; empty paths, network paths and folders on remote volumes
  // are not watched. False when no watch was started.
  bool AddFolder(const std::string& path);
  void RemoveFolder(const std::string& path);
  void RemoveAllFolders();
  bool IsWatching(const std::string& path) const;
  int FolderCount() const { return static_cast<int>(threads_.size()); }

  bool Active() const { return active_; }
  void SetActive(bool active);
  int Delay = 200;
  TChangeEvent OnChange;
  TChangeEvent OnFolderGone;

  // A report from a watch thread; safe from any thread.
  void PostReport(int watch_id, std::uint32_t filters, bool gone);
  // Delivers the reports posted so far (what the queued call runs).
  void ProcessPendingReports();

 private:
  struct Watch {
    int id;
    std::unique_ptr<FolderWatch> watch;
  };
  struct Report {
    int watch_id;
    std::uint32_t filters;
    bool gone;
  };

  const Watch* FindWatch(int id) const;

  bool active_ = true;
  int next_id_ = 1;
  std::list<Watch> threads_;
  std::mutex lock_;
  std::deque<Report> pending_;
};

}  // namespace quarno
