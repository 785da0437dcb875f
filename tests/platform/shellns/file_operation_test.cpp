/*
 * Runs copy, move, delete and rename requests on real files in a sandbox and compares the returned
 * result with what is left on disk. Each test builds its request with Request, hands it to
 * RunFileOperation, and reads success, cancellation, skipped items and per-item failures from the
 * result. Where the operation asks the user, a scripted message box must be in place with its
 * answer before the call. The rule behind most tests is that a failed or cancelled operation loses
 * no source and leaves no partial target.
 */
#include "platform/shellns/file_operation.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <unistd.h>

#include "platform/base/message_box.hpp"
#include "platform/base/trash.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/shell_sandbox.hpp"

namespace quarno {
namespace {

using testing::ShellSandbox;

// Uses lstat so that a link counts as present even when its target is gone; with stat, a leftover
// dangling link would pass as deleted.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// What dests means depends on the request: a folder or a new path for copy and move, one path per
// source with FOF_MULTIDESTFILES, bare names for rename, and nothing for delete.
FileOperationRequest Request(FileOperationKind kind, std::vector<std::string> sources,
                             std::vector<std::string> dests, unsigned flags) {
  FileOperationRequest r;
  r.kind = kind;
  r.sources = std::move(sources);
  r.destinations = std::move(dests);
  r.flags = flags;
  return r;
}

TEST(FileOperation, CopiesFilesFoldersAndLinksWithProgress) {
  ShellSandbox box;
  std::string src = box.MakeDir("/vol/src");
  box.MakeDir("/vol/src/inner");
  box.Write("/vol/src/inner/a.txt", "alpha");
  box.Write("/vol/one.txt", "one");
  ::symlink("inner/a.txt", (src + "/link").c_str());
  std::string out = box.MakeDir("/vol/out");
  int calls = 0;
  auto result = RunFileOperation(
      Request(FileOperationKind::kCopy, {src, box.Root() + "/vol/one.txt"}, {out}, FOF_NOCONFIRMATION),
      [&](const FileOperationProgress& p) {
        ++calls;
        // The total counts the sources handed in, not the files found below them: the src tree and
        // one.txt make 2.
        EXPECT_EQ(p.items_total, 2);
        return true;
      });
  ASSERT_TRUE(result.ok);
  EXPECT_GT(calls, 0);
  EXPECT_EQ(ShellSandbox::Read(out + "/src/inner/a.txt"), "alpha");
  EXPECT_EQ(ShellSandbox::Read(out + "/one.txt"), "one");
  char target[64] = {};
  // readlink writes no terminator; the zeroed buffer and the length one short of its size provide
  // it for the string comparison.
  ASSERT_GT(::readlink((out + "/src/link").c_str(), target, sizeof target - 1), 0);
  // The link's text is copied unchanged, so the relative link in the copy points at the copied
  // a.txt and not back into the source.
  EXPECT_STREQ(target, "inner/a.txt");

  // One destination per source.
  result = RunFileOperation(Request(FileOperationKind::kCopy,
                                    {box.Root() + "/vol/one.txt", src + "/inner/a.txt"},
                                    {out + "/x1", out + "/x2"}, FOF_MULTIDESTFILES));
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(ShellSandbox::Read(out + "/x1"), "one");
  EXPECT_EQ(ShellSandbox::Read(out + "/x2"), "alpha");
}

TEST(FileOperation, RefusesAFolderIntoItselfAndReportsEachFailure) {
  ShellSandbox box;
  std::string src = box.MakeDir("/vol/src");
  box.MakeDir("/vol/src/sub");
  box.Write("/vol/ok.txt", "ok");
  // Copy has to run before move: after a move, ok.txt would be gone from its place and the copy
  // would report a third failure. FOF_NOCONFIRMATION keeps the move from asking about the ok.txt
  // that the copy has already put in src/sub.
  for (auto kind : {FileOperationKind::kCopy, FileOperationKind::kMove}) {
    auto result = RunFileOperation(Request(kind, {src, box.Root() + "/vol/ok.txt",
                                                  box.Root() + "/vol/absent"},
                                           {src + "/sub"}, FOF_NOCONFIRMATION));
    EXPECT_FALSE(result.ok);
    // Failures are listed in source order as path and reason, and one failed item does not stop
    // those after it.
    ASSERT_EQ(result.failed.size(), 2u);
    EXPECT_EQ(result.failed[0].first, src);
    EXPECT_EQ(result.failed[1].first, box.Root() + "/vol/absent");
    // Copying src into src/sub would make the source grow while it is being read, so the item has
    // to be refused before a target folder is created.
    EXPECT_FALSE(Exists(src + "/sub/src"));
    EXPECT_TRUE(Exists(src + "/sub"));
  }
  EXPECT_TRUE(Exists(src + "/sub/ok.txt"));  // the other item still went
}

TEST(FileOperation, UndoableDeleteGoesToTheTrashAfterTheQuestion) {
  ShellSandbox box;
  std::string file = box.Write("/home/doomed.txt", "d");
  {
    // The inner scope retires this box, with its answer and recorded question, before the second
    // one is installed.
    ScopedScriptedMessageBox boxes;
    boxes.Answer(IDNO);
    // Delete has no use for a destination; the one passed here must not change the outcome.
    auto result = RunFileOperation(Request(FileOperationKind::kDelete, {file}, {"ignored"}, FOF_ALLOWUNDO));
    // Answering No to the single delete question cancels the whole operation, whereas No to a
    // collision skips just that item.
    EXPECT_TRUE(result.aborted);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(Exists(file));
    ASSERT_EQ(boxes.Questions().size(), 1u);
    EXPECT_NE(boxes.Questions()[0].text.find("Trash"), std::string::npos);
  }
  ScopedScriptedMessageBox boxes;
  boxes.Answer(IDYES);
  auto result = RunFileOperation(Request(FileOperationKind::kDelete, {file}, {}, FOF_ALLOWUNDO));
  EXPECT_TRUE(result.ok);
  EXPECT_FALSE(Exists(file));
  EXPECT_EQ(ShellSandbox::Read(HomeTrashFolder() + "/files/doomed.txt"), "d");
  // The trash keeps a .trashinfo file beside each item with its original path and deletion date;
  // without it the file could not be put back where it was.
  EXPECT_TRUE(Exists(HomeTrashFolder() + "/info/doomed.txt.trashinfo"));
}

// The doomed folder holds a link to a folder outside it. Deletion has to remove the link itself;
// descending through it would empty the folder it points to.
TEST(FileOperation, PermanentDeleteNeverFollowsLinks) {
  ShellSandbox box;
  std::string keep = box.MakeDir("/vol/keep");
  box.Write("/vol/keep/k.txt", "k");
  std::string doomed = box.MakeDir("/vol/doomed");
  ::symlink(keep.c_str(), (doomed + "/to-keep").c_str());
  // Without FOF_ALLOWUNDO the items are removed for good instead of going to the trash.
  auto result = RunFileOperation(Request(FileOperationKind::kDelete, {doomed}, {}, FOF_NOCONFIRMATION));
  EXPECT_TRUE(result.ok);
  EXPECT_FALSE(Exists(doomed));
  EXPECT_EQ(ShellSandbox::Read(keep + "/k.txt"), "k");
}

TEST(FileOperation, CollisionsAskReplaceSkipOrCancelOrTakeANewName) {
  ShellSandbox box;
  std::string out = box.MakeDir("/vol/out");
  std::string a = box.Write("/vol/a.txt", "new");
  box.Write("/vol/out/a.txt", "old");
  // Answers map to results as follows: No skips the item and still counts as success, Cancel
  // aborts, Yes replaces the target. The source is listed as skipped in the No case alone.
  struct Case {
    int answer;
    bool ok, aborted;
    const char* left;
  };
  for (const Case& c : {Case{IDNO, true, false, "old"}, Case{IDCANCEL, false, true, "old"},
                        Case{IDYES, true, false, "new"}}) {
    // Puts the old content back so that each answer starts from the same collision, whatever the
    // previous round left.
    box.Write("/vol/out/a.txt", "old");
    ScopedScriptedMessageBox boxes;
    boxes.Answer(c.answer);
    auto result = RunFileOperation(Request(FileOperationKind::kCopy, {a}, {out}, 0));
    EXPECT_EQ(result.ok, c.ok) << c.answer;
    EXPECT_EQ(result.aborted, c.aborted) << c.answer;
    EXPECT_EQ(result.skipped, c.answer == IDNO ? std::vector<std::string>{a} : std::vector<std::string>{})
        << c.answer;
    EXPECT_EQ(ShellSandbox::Read(out + "/a.txt"), c.left) << c.answer;
  }
  // "a.txt" is taken, so the first copy becomes "Copy of a.txt"; the second run finds that name
  // taken too and moves on to "Copy (2) of a.txt".
  auto result = RunFileOperation(Request(FileOperationKind::kCopy, {a}, {out}, FOF_RENAMEONCOLLISION));
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(ShellSandbox::Read(out + "/Copy of a.txt"), "new");
  RunFileOperation(Request(FileOperationKind::kCopy, {a}, {out}, FOF_RENAMEONCOLLISION));
  EXPECT_EQ(ShellSandbox::Read(out + "/Copy (2) of a.txt"), "new");
}

TEST(FileOperation, CancelledCopyLeavesNoHalfFile) {
  ShellSandbox box;
  std::string big = box.Write("/vol/big", std::string(1 << 20, 'b'));
  std::string out = box.MakeDir("/vol/out");
  // The callback returns true on calls 1 and 2 and false on call 3, which cancels. The source is 1
  // MiB so that progress is reported often enough to stop in the middle of the file.
  int calls = 0;
  auto result = RunFileOperation(Request(FileOperationKind::kCopy, {big}, {out}, 0),
                                 [&](const FileOperationProgress&) { return ++calls < 3; });
  EXPECT_TRUE(result.aborted);
  EXPECT_FALSE(Exists(out + "/big"));
  EXPECT_EQ(ShellSandbox::Read(big).size(), size_t{1} << 20);
}

TEST(FileOperation, MoveAcrossDevicesKeepsTheSourceUntilTheCopyIsWhole) {
  ShellSandbox box;
  struct stat here, shm;
  // A rename cannot cross file systems, so a move between them has to copy and then delete. The
  // test needs a writable /dev/shm on another device than the sandbox and is skipped otherwise.
  if (::stat(box.Root().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
      here.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second file system to move to";
  }
  // mkdtemp writes the final name over the X characters, so it needs an array it may change, not a
  // pointer to a literal.
  char pattern[] = "/dev/shm/quarno-move-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  std::string other = pattern;
  std::string src = box.MakeDir("/vol/tree");
  box.Write("/vol/tree/a.txt", "a");
  ::mkfifo((src + "/pipe").c_str(), 0600);  // cannot be copied: the move must fail
  // The pipe makes the tree copy fail, possibly after a.txt has been copied. The source must then
  // stay complete and the partial tree must vanish from the other device; deleting each file right
  // after its copy would break this.
  auto result = RunFileOperation(Request(FileOperationKind::kMove, {src}, {other}, FOF_NOCONFIRMATION));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(ShellSandbox::Read(src + "/a.txt"), "a");
  EXPECT_FALSE(Exists(other + "/tree"));

  ::unlink((src + "/pipe").c_str());
  // With the pipe gone the same request succeeds, which shows that the failed attempt left nothing
  // in the way.
  result = RunFileOperation(Request(FileOperationKind::kMove, {src}, {other}, FOF_NOCONFIRMATION));
  EXPECT_TRUE(result.ok);
  EXPECT_FALSE(Exists(src));
  EXPECT_EQ(ShellSandbox::Read(other + "/tree/a.txt"), "a");
  // This folder lies outside the sandbox, so the test removes it itself.
  RunFileOperation(Request(FileOperationKind::kDelete, {other}, {}, FOF_NOCONFIRMATION));
}

// A file-size limit stands in for a full disk: writes past it fail as they
// would there.
TEST(FileOperation, AFailedWriteReportsTheItemAndLeavesNoHalfFile) {
  ShellSandbox box;
  // The source has to be written before the limit is lowered, because its 1 MiB would not fit
  // under 64 KiB either.
  std::string big = box.Write("/vol/big", std::string(1 << 20, 'b'));
  std::string out = box.MakeDir("/vol/out");
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // By default SIGXFSZ ends the process. Ignoring it first turns a write past the limit into an
  // ordinary error that the copy can report.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered; a process without privileges could not raise the hard limit
  // again. Both the limit and the handler hold for the whole process, so they are put back before
  // the results are checked.
  struct rlimit small = old_limit;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto result = RunFileOperation(Request(FileOperationKind::kCopy, {big}, {out + "/copy"}, FOF_NOCONFIRMATION));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(result.ok);
  ASSERT_EQ(result.failed.size(), 1u);
  EXPECT_FALSE(result.failed[0].second.empty());
  EXPECT_FALSE(Exists(out + "/copy"));
  EXPECT_EQ(ShellSandbox::Read(big).size(), size_t{1} << 20);
}

TEST(FileOperation, RenameNeverReplaces) {
  ShellSandbox box;
  std::string a = box.Write("/vol/a", "a");
  box.Write("/vol/b", "b");
  // Rename targets are names within the source's own folder. "b" is taken and ".." is no file
  // name, so both fail; the second is still tried after the first, and the source stays available
  // for the rename to "c".
  auto result = RunFileOperation(Request(FileOperationKind::kRename, {a, a}, {"b", ".."}, 0));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failed.size(), 2u);
  EXPECT_EQ(ShellSandbox::Read(box.Root() + "/vol/b"), "b");
  result = RunFileOperation(Request(FileOperationKind::kRename, {a}, {"c"}, 0));
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(ShellSandbox::Read(box.Root() + "/vol/c"), "a");
}

}  // namespace
}  // namespace quarno
