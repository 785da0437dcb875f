/*
 * Checks that file operations are translated into the right codes and flag bits, and that Execute
 * returns true only when the work was really done. The operations run on files in a sandbox, with
 * a progress callback or scripted message box answers standing in for the user. After a run,
 * LastResult and the files on disk show how it ended.
 */
#include "shell/shell_file_operation.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/base/message_box.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/shell_sandbox.hpp"

namespace quarno {
namespace {

using testing::ShellSandbox;

TEST(ShellFileOperation, CodesAndFlags) {
  EXPECT_EQ(ShellOperationCode(foCopy), 2);
  EXPECT_EQ(ShellOperationCode(foDelete), 3);
  EXPECT_EQ(ShellOperationCode(foMove), 1);
  EXPECT_EQ(ShellOperationCode(foRename), 4);
  EXPECT_EQ(ShellOpFlagBits(OpFlag(ofAllowUndo)), 0x40u);
  // The seven flags map to separate bits, so together they give 0x39D.
  EXPECT_EQ(ShellOpFlagBits(OpFlag(ofMultipleDests) | OpFlag(ofNoConfirmation) | OpFlag(ofSilent) |
                            OpFlag(ofRenameOnCollision) | OpFlag(ofNoConfirmNewDir) |
                            OpFlag(ofFilesOnly) | OpFlag(ofSimpleProgress)),
            0x1u | 0x10u | 0x4u | 0x8u | 0x200u | 0x80u | 0x100u);
}

TEST(ShellFileOperation, ExecuteReportsCancelAsFailure) {
  ShellSandbox box;
  std::string a = box.Write("/vol/a", std::string(300000, 'a'));
  std::string out = box.MakeDir("/vol/out");
  TShellFileOperation op;
  op.SourceFiles.Add(a);
  op.SourceFiles.Add(out);
  op.Destination.Add(box.MakeDir("/vol/target"));
  op.OpFlags = OpFlag(ofNoConfirmation);
  // Returning false cancels. The file has 300000 bytes, so the copy is stopped on the way, once
  // 100000 or more are done.
  op.OnProgress = [](const FileOperationProgress& p) { return p.bytes_done < 100000; };
  EXPECT_FALSE(op.Execute());
  EXPECT_TRUE(op.LastResult().aborted);
  // Execute marks the sources in the Objects slots: null for a plain file, something else for a
  // folder.
  EXPECT_EQ(op.SourceFiles.Objects(0), nullptr);
  EXPECT_NE(op.SourceFiles.Objects(1), nullptr);  // marked as a folder

  op.OnProgress = nullptr;
  // The same object can run again after a cancel, and without a callback nothing stops it.
  EXPECT_TRUE(op.Execute());
  EXPECT_EQ(ShellSandbox::Read(box.Root() + "/vol/target/a").size(), 300000u);

  // A delete ignores the destination and, with undo, asks first.
  TShellFileOperation del;
  del.FileOperation = foDelete;
  del.SourceFiles.Add(a);
  del.Destination.Add("/nonexistent");
  // The answer has to be scripted before Execute, which asks while it runs.
  ScopedScriptedMessageBox boxes;
  boxes.Answer(IDYES);
  EXPECT_TRUE(del.Execute());
  struct stat st;
  // lstat fails once the file is gone.
  EXPECT_NE(::lstat(a.c_str(), &st), 0);
}

// Declining to replace a file leaves both as they were, and the operation
// did not do what it was asked: Execute says so.
TEST(ShellFileOperation, ADeclinedReplaceIsNoSuccess) {
  ShellSandbox box;
  std::string a = box.Write("/vol/a", "new");
  std::string taken = box.Write("/vol/b", "old");
  TShellFileOperation op;
  op.FileOperation = foMove;
  op.SourceFiles.Add(a);
  op.Destination.Add(taken);
  ScopedScriptedMessageBox boxes;
  boxes.Answer(IDNO);
  // A refusal is neither an abort nor a failed file, so LastResult looks clean here and the return
  // value alone tells the caller that nothing was moved.
  EXPECT_FALSE(op.Execute());
  EXPECT_FALSE(op.LastResult().aborted);
  EXPECT_TRUE(op.LastResult().failed.empty());
  EXPECT_EQ(ShellSandbox::Read(a), "new");
  EXPECT_EQ(ShellSandbox::Read(taken), "old");
}

}  // namespace
}  // namespace quarno
