/*
 * Checks how file system changes become reports, first in a notifier fed by ShellChangeNotifyPath,
 * then in one that watches real sandbox directories. The callbacks append what they are told to
 * local vectors, and the tests compare those vectors with the expected reports. Apart from image
 * updates, reports arrive after the change that caused them, so a test has to run the event loop
 * or wait before it looks. Between the two groups, the rules for quiet time and inotify masks are
 * checked on plain numbers, without a directory.
 */
#include "shell/shell_file_notifier.hpp"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>

#include "platform/shellns/change_bus.hpp"
#include "platform/shellns/shell_namespace.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/shell_sandbox.hpp"
#include "tests/support/wait_for.hpp"

namespace quarno {
namespace {

using testing::ShellSandbox;
using testing::WaitFor;

// One OnNotify call, with the paths copied out as text, so the checks do not depend on how long
// the item lists live after the callback.
struct Told {
  std::uint32_t kinds;
  std::string path1, path2;
};

// An item list that has no file path gives an empty string.
std::string PathOf(PCItemIDList pidl) {
  auto path = PathFromIDList(pidl);
  return path ? *path : std::string();
}

// Runs several rounds, so that work posted while one round is handled gets its turn in a later
// one.
void Drain() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(ShellFileNotifier, KindSetsHoldWholeRowsOnly) {
  EXPECT_EQ(KindsOfEvent(0x2), KindBit(kKindItemCreated));
  EXPECT_EQ(KindsOfEvent(0x8000), KindBit(kKindImageUpdated));
  EXPECT_EQ(KindsOfEvent(0x1 | 0x1000), KindBit(0) | KindBit(12));
  // The mask has several bits set; the & leaves the other kinds it yields unchecked and asks just
  // for kind 21.
  EXPECT_EQ(KindsOfEvent(0x2381F) & KindBit(21), KindBit(21));
  // Kind numbers are not bit positions throughout: bit 31 of the event is kind 24, while bit 12
  // above is kind 12.
  EXPECT_EQ(KindsOfEvent(0x80000000), KindBit(24));
  EXPECT_TRUE(IsMergeable(KindBit(kKindItemCreated) | KindBit(kKindFolderUpdated)));
  // One kind that cannot be merged spoils the whole set, and an empty set does not count as
  // mergeable either.
  EXPECT_FALSE(IsMergeable(KindBit(kKindItemCreated) | KindBit(kKindDriveAdded)));
  EXPECT_FALSE(IsMergeable(0));
}

TEST(ShellFileNotifier, BurstInOneFolderArrivesAsOneFolderUpdate) {
  ShellSandbox box;
  std::string dir = box.MakeDir("/vol/d");
  TShellFileNotifier notifier;
  notifier.ConcatenateEvents = true;
  std::vector<Told> told;
  notifier.OnNotify = [&](std::uint32_t kinds, PCItemIDList a, PCItemIDList b) {
    told.push_back({kinds, PathOf(a), PathOf(b)});
  };
  // Three creations in one folder wait in the queue and come out as a single update of that
  // folder.
  for (const char* name : {"/a", "/b", "/c"}) ShellChangeNotifyPath(SHCNE_CREATE, dir + name);
  // Image updates skip the queue.
  ShellChangeNotifyPath(SHCNE_UPDATEIMAGE, dir + "/a");
  // Checked before Drain: the image update was sent last but has been told already, while the
  // creations are still waiting.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].kinds, KindBit(kKindImageUpdated));
  Drain();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1].kinds, KindBit(kKindFolderUpdated));
  EXPECT_EQ(told[1].path1, dir);
  EXPECT_TRUE(notifier.Queue().empty());

  // An inactive notifier tells nothing, so the count stays at 2 even after the event loop has run.
  notifier.SetActive(false);
  ShellChangeNotifyPath(SHCNE_CREATE, dir + "/d");
  Drain();
  EXPECT_EQ(told.size(), 2u);
}

TEST(ShellFileNotifier, RenameIntoAnotherFolderTellsBothFolders) {
  ShellSandbox box;
  std::string from = box.MakeDir("/vol/from"), to = box.MakeDir("/vol/to");
  TShellFileNotifier notifier;
  notifier.ConcatenateEvents = true;
  std::vector<Told> told;
  notifier.OnNotify = [&](std::uint32_t kinds, PCItemIDList a, PCItemIDList b) {
    told.push_back({kinds, PathOf(a), PathOf(b)});
  };
  // The rename touches both folders and the creation touches the first again, yet the result is
  // one update for each folder, the source folder first.
  ShellChangeNotifyPath(SHCNE_RENAMEITEM, from + "/x", to + "/x");
  ShellChangeNotifyPath(SHCNE_CREATE, from + "/y");
  Drain();
  std::vector<std::string> updated;
  for (const Told& t : told) {
    EXPECT_EQ(t.kinds, KindBit(kKindFolderUpdated));
    updated.push_back(t.path1);
  }
  EXPECT_EQ(updated, (std::vector<std::string>{from, to}));

  // Without merging, the rename arrives as it was made.
  told.clear();
  notifier.ConcatenateEvents = false;
  ShellChangeNotifyPath(SHCNE_RENAMEITEM, from + "/y", to + "/y");
  Drain();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].kinds, KindBit(kKindItemRenamed));
  // Unmerged, the report carries the item paths themselves, with the new name as the second one.
  EXPECT_EQ(told[0].path2, to + "/y");
}

TEST(FolderWatchRules, QuietTimeAndInotifyMasks) {
  QuietTimeCollector collector(200);
  // -1 means that nothing is pending, which differs from 0, where the quiet time is over and the
  // changes are due.
  EXPECT_EQ(collector.TimeLeft(0), -1);
  collector.Add(kWatchFileNames, 1000);
  // The change at 1000 is due at 1000 + 200 = 1200, so 100 is left at 1100.
  EXPECT_EQ(collector.TimeLeft(1100), 100);
  collector.Add(kWatchSize, 1150);  // a new change starts the quiet time again
  // The change at 1150 moves the due time to 1350, which leaves 50 at 1300. At 1400 that time has
  // passed and the result stops at 0 instead of going negative.
  EXPECT_EQ(collector.TimeLeft(1300), 50);
  EXPECT_EQ(collector.TimeLeft(1400), 0);
  // Take hands over the union of the collected kinds and empties the collector.
  EXPECT_EQ(collector.Take(), kWatchFileNames | kWatchSize);
  EXPECT_FALSE(collector.Pending());

  struct Case {
    std::uint32_t mask, filters;
  };
  // IN_ISDIR decides between folder names and file names. After a queue overflow events have been
  // lost, so both kinds of name count as changed.
  for (const Case& c : {Case{IN_CREATE, kWatchFileNames}, Case{IN_CREATE | IN_ISDIR, kWatchFolderNames},
                        Case{IN_MOVED_TO | IN_ISDIR, kWatchFolderNames}, Case{IN_ATTRIB, kWatchAttributes},
                        Case{IN_MODIFY, kWatchLastWrite | kWatchSize}, Case{IN_CLOSE_WRITE, kWatchLastWrite},
                        Case{IN_Q_OVERFLOW, kWatchFolderNames | kWatchFileNames}}) {
    EXPECT_EQ(FiltersOfInotifyMask(c.mask), c.filters) << std::hex << c.mask;
  }
  EXPECT_TRUE(IsFolderGoneMask(IN_DELETE_SELF));
  EXPECT_TRUE(IsFolderGoneMask(IN_MOVE_SELF));
  // IN_DELETE tells of an entry inside the watched folder; the folder itself is still there.
  EXPECT_FALSE(IsFolderGoneMask(IN_DELETE));
}

TEST(ShellThreadFileNotifier, BurstsAreOneReportAndAGoneFolderIsDropped) {
  ShellSandbox box;
  std::string dir = box.MakeDir("/vol/watched");
  TShellThreadFileNotifier notifier;
  // Quiet long enough that a busy machine's pause between two of the writes
  // below does not end the burst.
  notifier.Delay = 1000;
  std::vector<std::pair<std::uint32_t, std::string>> changes, gone;
  notifier.OnChange = [&](std::uint32_t kinds, const std::string& f) { changes.emplace_back(kinds, f); };
  notifier.OnFolderGone = [&](std::uint32_t kinds, const std::string& f) { gone.emplace_back(kinds, f); };
  EXPECT_FALSE(notifier.AddFolder(""));
  EXPECT_FALSE(notifier.AddFolder("//server/share"));
  std::string remote = box.MakeDir("/remote");
  // The directory is an ordinary one in the sandbox; this mount table is what presents it as an
  // nfs4 volume, so it has to be written before AddFolder is called.
  box.Write("/mounts", "overlay / overlay rw 0 0\nserver:/export " + remote + " nfs4 rw 0 0\n");
  EXPECT_FALSE(notifier.AddFolder(remote));  // a network volume is not watched
  EXPECT_EQ(notifier.FolderCount(), 0);
  ASSERT_TRUE(notifier.AddFolder(dir));

  for (int i = 0; i < 100; ++i) box.Write("/vol/watched/f" + std::to_string(i), "x");
  ASSERT_TRUE(WaitFor([&] { return !changes.empty(); }));
  // A second report, if any, would come within one more quiet period.
  QThread::msleep(1500);
  // The sleep is longer than Delay but handles no events, so a second report would still be
  // waiting to be delivered here.
  Drain();
  ASSERT_EQ(changes.size(), 1u);
  // Tested as a bit, because writing new files changes more than their names.
  EXPECT_TRUE(changes[0].first & kWatchFileNames);
  EXPECT_EQ(changes[0].second, dir);

  changes.clear();
  ASSERT_EQ(::rename((dir + "/f1").c_str(), (dir + "/renamed").c_str()), 0);
  ASSERT_TRUE(WaitFor([&] { return !changes.empty(); }));
  EXPECT_EQ(changes[0].first, kWatchFileNames);

  // The files have to go first, as rmdir refuses a folder that is not empty. Unlinking f1 simply
  // fails, since it was renamed above.
  for (int i = 0; i < 100; ++i) ::unlink((dir + "/f" + std::to_string(i)).c_str());
  ::unlink((dir + "/renamed").c_str());
  ::rmdir(dir.c_str());
  ASSERT_TRUE(WaitFor([&] { return !gone.empty(); }));
  EXPECT_EQ(gone[0].first, kWatchFolderNames);
  EXPECT_EQ(gone[0].second, dir);
  // The notifier drops the vanished folder by itself; no call to remove it is needed.
  EXPECT_FALSE(notifier.IsWatching(dir));
}

TEST(ShellThreadFileNotifier, NameReportDropsOnlyItsOwnWatchersPendingReports) {
  ShellSandbox box;
  std::string one = box.MakeDir("/vol/one"), two = box.MakeDir("/vol/two");
  TShellThreadFileNotifier notifier;
  ASSERT_TRUE(notifier.AddFolder(one));  // watch 1
  ASSERT_TRUE(notifier.AddFolder(two));  // watch 2
  std::vector<std::pair<std::uint32_t, std::string>> changes;
  notifier.OnChange = [&](std::uint32_t kinds, const std::string& f) { changes.emplace_back(kinds, f); };
  // Telling the file name report of watch 1 discards the attribute report still queued for the
  // same watch. The size report of watch 2 lies between them and survives, so two of the four
  // reports come through.
  notifier.PostReport(1, kWatchFileNames, false);
  notifier.PostReport(2, kWatchSize, false);
  notifier.PostReport(1, kWatchAttributes, false);
  notifier.PostReport(99, kWatchFileNames, false);  // no such watcher: ignored
  notifier.ProcessPendingReports();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0], std::make_pair(kWatchFileNames, one));
  EXPECT_EQ(changes[1], std::make_pair(kWatchSize, two));
  notifier.SetActive(false);
  // Switching the notifier off also gives up its folders.
  EXPECT_EQ(notifier.FolderCount(), 0);
}

}  // namespace
}  // namespace quarno
