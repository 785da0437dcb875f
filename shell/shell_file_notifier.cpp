/*
 * Carries change reports to an owner's callbacks along two separate paths. Bus reports, image
 * updates apart, are copied into a queue and handed out by posted calls, at most one report per
 * call, with an optional merge just before each. Folder watches instead fill a queue guarded by a
 * mutex, which a posted call empties on the notifier's own thread. Both paths look their place up
 * afresh after a callback, since a handler may change the lists.
 */
#include "shell/shell_file_notifier.hpp"

#include <QMetaObject>

#include "platform/shellns/change_bus.hpp"
#include "platform/shellns/mount_monitor.hpp"
#include "platform/shellns/mount_table.hpp"
#include "platform/shellns/shell_namespace.hpp"

namespace quarno {
namespace {

// Rows 21 to 23 hold several bits and match only an event that carries all of them, so 0x1000 sets
// kind bit 12 alone. From row 19 on, row number and event bit differ: 0x4000000 becomes kind bit
// 19.
constexpr std::uint32_t kKindMasks[kKindCount] = {
    0x1,    0x2,    0x4,       0x8,       0x10,      0x20,      0x40,     0x80,       0x100,
    0x200,  0x400,  0x800,     0x1000,    0x2000,    0x4000,    0x8000,   0x10000,    0x20000,
    0x40000, 0x4000000, 0x8000000, 0x2381F, 0xC0581E0, 0x7FFFFFFF, 0x80000000};

constexpr std::uint32_t kMergeable =
    KindBit(kKindItemRenamed) | KindBit(kKindItemCreated) | KindBit(kKindItemDeleted) |
    KindBit(kKindFolderCreated) | KindBit(kKindFolderRemoved) | KindBit(kKindFolderUpdated) |
    KindBit(kKindItemUpdated) | KindBit(kKindFolderRenamed);

// The folder a queued report touches: the folder itself for "folder
// updated", else the folder holding the item.
PidlPtr FolderOf(PCItemIDList pidl, std::uint32_t kinds) {
  PidlPtr folder(ILClone(pidl));
  if (folder && !(kinds & KindBit(kKindFolderUpdated))) ILRemoveLastID(folder.get());
  return folder;
}

bool IsRename(std::uint32_t kinds) {
  return kinds & (KindBit(kKindItemRenamed) | KindBit(kKindFolderRenamed));
}

}  // namespace

std::uint32_t ShellEventKindMask(int kind) {
  return kind >= 0 && kind < kKindCount ? kKindMasks[kind] : 0;
}

std::uint32_t KindsOfEvent(std::uint32_t event) {
  std::uint32_t kinds = 0;
  for (int i = 0; i < kKindCount; ++i) {
    if ((event & kKindMasks[i]) == kKindMasks[i]) kinds |= KindBit(i);
  }
  return kinds;
}

// One bit outside kMergeable keeps the whole report out of merging, and so does the empty set of
// an event that matches no row.
bool IsMergeable(std::uint32_t kinds) { return kinds != 0 && (kinds & ~kMergeable) == 0; }

// ---- TShellFileNotifier -----------------------------------------------------

TShellFileNotifier::TShellFileNotifier(QObject* owner) : QObject(owner) { SetActive(true); }

TShellFileNotifier::~TShellFileNotifier() { SetActive(false); }

void TShellFileNotifier::SetActive(bool active) {
  if (active == Active()) return;
  if (active) {
    StartMountMonitor();  // volumes coming and going reach the bus too
    subscription_ = SubscribeChanges([this](std::uint32_t event, PCItemIDList a, PCItemIDList b) {
      ShellNotification(event, a, b);
    });
  } else {
    UnsubscribeChanges(subscription_);
    subscription_ = 0;
  }
}

void TShellFileNotifier::ShellNotification(std::uint32_t event, PCItemIDList pidl1,
                                           PCItemIDList pidl2) {
  std::uint32_t kinds = KindsOfEvent(event);
  // The comparison is exact: an event with further bits is queued like the rest. This report can
  // overtake older ones still in the queue.
  if (event == 0x8000) {  // image updated goes out at once
    if (OnNotify) OnNotify(kinds, pidl1, pidl2);
    return;
  }
  TShellBufferedEvent queued;
  queued.PIDL1.reset(ILClone(pidl1));
  queued.PIDL2.reset(ILClone(pidl2));
  queued.Kinds = kinds;
  queue_.push_back(std::move(queued));
  // One delivery is posted per report. Merging leaves more calls than reports, and the surplus
  // ones find nothing to do.
  QMetaObject::invokeMethod(this, [this] { DeliverNext(); }, Qt::QueuedConnection);
}

void TShellFileNotifier::DeliverNext() {
  if (ConcatenateEvents) DoConcatenateEvents();
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (it->Handled) continue;
    // Marked before the call, so a handler that re-enters this method or the merge passes over
    // this report, and its lists stay valid while the handler runs.
    it->Handled = true;
    const TShellBufferedEvent* told = &*it;
    if (OnNotify) OnNotify(it->Kinds, it->PIDL1.get(), it->PIDL2.get());
    // The handler may have changed the queue: find the event again by address.
    for (auto kept = queue_.begin(); kept != queue_.end(); ++kept) {
      if (&*kept == told) {
        queue_.erase(kept);
        break;
      }
    }
    return;
  }
}

void TShellFileNotifier::DoConcatenateEvents() {
  // Folders that a rename moved an item into: they changed too, and merging
  // the rename into its old folder alone would hide that.
  std::list<PidlPtr> targets;
  auto note_target = [&targets](const TShellBufferedEvent& e) {
    if (!IsRename(e.Kinds) || !e.PIDL1 || !e.PIDL2) return;
    PidlPtr from(ILCloneParent(e.PIDL1.get())), to(ILCloneParent(e.PIDL2.get()));
    if (!ILIsEqual(from.get(), to.get())) targets.push_back(std::move(to));
  };
  // Say x/a is renamed to y/a and x/b is created. The first round turns the rename into an update
  // of x, erases the creation and notes y; an update of y is then queued, and the next round
  // merges it with other reports for y. The loop ends because each noted target uses up a rename.
  for (;;) {
    for (auto a = queue_.begin(); a != queue_.end(); ++a) {
      if (!IsMergeable(a->Kinds) || a->Handled) continue;
      PidlPtr folder_a = FolderOf(a->PIDL1.get(), a->Kinds);
      for (auto b = queue_.begin(); b != queue_.end();) {
        if (b == a || !IsMergeable(b->Kinds) || b->Handled) {
          ++b;
          continue;
        }
        PidlPtr folder_b = FolderOf(b->PIDL1.get(), b->Kinds);
        if (!ILIsEqual(folder_a.get(), folder_b.get())) {
          ++b;
          continue;
        }
        // Runs at the first match only, so a report without a partner keeps its kind and both
        // lists. The target must be noted before the rename's lists are overwritten.
        if (a->Kinds != KindBit(kKindFolderUpdated)) {
          note_target(*a);
          a->Kinds = KindBit(kKindFolderUpdated);
          a->PIDL1.reset(ILClone(folder_a.get()));
          a->PIDL2.reset();
        }
        note_target(*b);
        b = queue_.erase(b);
      }
    }
    if (targets.empty()) return;
    // Each new folder gets its own "folder updated", merged in the next round.
    for (PidlPtr& target : targets) {
      bool queued = false;
      for (const auto& e : queue_) {
        queued |= !e.Handled && e.Kinds == KindBit(kKindFolderUpdated) &&
                  ILIsEqual(e.PIDL1.get(), target.get());
      }
      if (queued) continue;
      TShellBufferedEvent update;
      update.PIDL1 = std::move(target);
      update.Kinds = KindBit(kKindFolderUpdated);
      queue_.push_back(std::move(update));
      // This report did not come through ShellNotification, so its delivery is posted here.
      QMetaObject::invokeMethod(this, [this] { DeliverNext(); }, Qt::QueuedConnection);
    }
    targets.clear();
  }
}

// ---- TShellThreadFileNotifier ----------------------------------------------

TShellThreadFileNotifier::TShellThreadFileNotifier(QObject* owner) : QObject(owner) {}

// The watches must be stopped here: lock_ and pending_ are declared after threads_, so they would
// be destroyed before the watches whose callbacks use them.
TShellThreadFileNotifier::~TShellThreadFileNotifier() { RemoveAllFolders(); }

bool TShellThreadFileNotifier::AddFolder(const std::string& path) {
  if (path.empty() || path.rfind("//", 0) == 0) return false;
  std::vector<MountedVolume> volumes = MountedVolumes();
  std::string volume = VolumeOfPath(path, volumes);
  for (const MountedVolume& v : volumes) {
    if (v.mount_path == volume && VolumeDriveType(v) == 4) return false;
  }
  // Numbers are not reused, so a late report from a removed watch cannot pass for one from a newer
  // watch.
  int id = next_id_++;
  auto watch = std::make_unique<FolderWatch>(
      path, Delay, [this, id](std::uint32_t filters, bool gone) { PostReport(id, filters, gone); });
  if (!watch->Started()) return false;
  threads_.push_back({id, std::move(watch)});
  return true;
}

// AddFolder accepts the same path twice, so the loop goes on after a match. Paths are compared as
// exact strings.
void TShellThreadFileNotifier::RemoveFolder(const std::string& path) {
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (it->watch->Folder() == path) {
      it->watch->Stop();
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
}

void TShellThreadFileNotifier::RemoveAllFolders() {
  for (Watch& w : threads_) w.watch->Stop();
  threads_.clear();
}

bool TShellThreadFileNotifier::IsWatching(const std::string& path) const {
  for (const Watch& w : threads_) {
    if (w.watch->Folder() == path) return true;
  }
  return false;
}

void TShellThreadFileNotifier::SetActive(bool active) {
  active_ = active;
  if (!active) RemoveAllFolders();
}

void TShellThreadFileNotifier::PostReport(int watch_id, std::uint32_t filters, bool gone) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    pending_.push_back({watch_id, filters, gone});
  }
  QMetaObject::invokeMethod(this, [this] { ProcessPendingReports(); }, Qt::QueuedConnection);
}

const TShellThreadFileNotifier::Watch* TShellThreadFileNotifier::FindWatch(int id) const {
  for (const Watch& w : threads_) {
    if (w.id == id) return &w;
  }
  return nullptr;
}

void TShellThreadFileNotifier::ProcessPendingReports() {
  for (;;) {
    Report report;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (pending_.empty()) return;
      report = pending_.front();
      pending_.pop_front();
      // A name change makes this watcher's later reports stale; other
      // folders' reports still stand.
      if (!report.gone && (report.filters & (kWatchFolderNames | kWatchFileNames))) {
        // Example: watch 1 reports a name change, then a size change, and watch 2 a size change.
        // The second report is dropped and the third stays, as would a "gone" from watch 1.
        std::erase_if(pending_, [&](const Report& r) {
          return r.watch_id == report.watch_id && !r.gone;
        });
      }
    }
    const Watch* watch = FindWatch(report.watch_id);
    if (!watch) continue;
    // A copy, because RemoveFolder destroys the watch while the path is still needed for the
    // callback.
    std::string folder = watch->watch->Folder();
    if (report.gone) {
      RemoveFolder(folder);
      if (OnFolderGone) OnFolderGone(kWatchFolderNames, folder);
    } else if (OnChange) {
      OnChange(report.filters, folder);
    }
  }
}

}  // namespace quarno
