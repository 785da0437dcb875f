/*
 * Drives the shell list view through its clipboard, delete and context menu commands and checks
 * the effect on real files in a sandbox. The fixture shows /vol/src with a.txt in row 0 and b.txt
 * in row 1; tests select rows, run a command and, for pastes, switch the view to /vol/dst. Popup
 * menus would wait for a user, so MenuChooser takes the place of the menu tracker and answers by
 * caption. Verbs report to OnContextCommand before and after they run, which is where a veto comes
 * in.
 */
#include "shell/shell_verbs.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include "platform/base/message_box.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/shell_sandbox.hpp"

namespace quarno {
namespace {

using testing::ShellSandbox;

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Answers shown menus by the caption of an action, and keeps what was offered.
struct MenuChooser {
  // The tracker captures this object's address, so the chooser must stay where it was built for as
  // long as it is installed.
  MenuChooser() {
    previous = SetShellMenuTracker([this](QMenu& menu, QPoint) {
      // Starts afresh for each menu, so `offered` describes the last one shown.
      offered.clear();
      // Stays 0 when no caption equals `choose`.
      int id = 0;
      for (QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        // Qt marks the shortcut letter with '&' inside the caption; with it removed, "Re&name" and
        // "Rename" compare equal.
        QString text = action->text().remove('&');
        offered.push_back(text.toStdString());
        if (text.toStdString() == choose) id = action->data().toInt();
      }
      return id;
    });
  }
  // Puts the former tracker back, or a later menu would call into a destroyed chooser.
  ~MenuChooser() { SetShellMenuTracker(previous); }
  std::string choose;
  std::vector<std::string> offered;
  ShellMenuTracker previous;
};

class ShellVerbsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_.resize(500, 300);
    list_.Options = SetOf({tvoContextMenu, tvoAllowRename, tvoAllowDelete, tvoAllowCopy, tvoAllowCut,
                           tvoAllowPaste});
    box_.MakeDir("/vol/src");
    box_.MakeDir("/vol/dst");
    box_.Write("/vol/src/a.txt", "a");
    box_.Write("/vol/src/b.txt", "b");
    // Comes after the writes so that both files are there when the folder is listed.
    list_.SetDirectory(box_.Root() + "/vol/src");
  }
  // Leaves exactly these rows selected, across all columns. The current index is not moved, so
  // tests that start an edit set it themselves.
  void Select(std::initializer_list<int> rows) {
    list_.ClearSelection();
    for (int row : rows) {
      list_.selectionModel()->select(list_.Model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  std::string Src(const char* name) const { return box_.Root() + "/vol/src/" + name; }
  std::string Dst(const char* name) const { return box_.Root() + "/vol/dst/" + name; }

  // Members are destroyed in reverse order: the view goes first, while the sandbox and the message
  // box script are still in place.
  ShellSandbox box_;
  ScopedScriptedMessageBox boxes_;
  TShellExplorerListView list_;
};

TEST_F(ShellVerbsTest, PermissionTestsFollowSelectionOptionsAndEditing) {
  struct Case {
    const char* what;
    bool select;
    unsigned options;
    bool cut, copy, del, paste;
  };
  // Kept because the loop overwrites Options with each case's value.
  const unsigned all = list_.Options;
  // Paste works on the shown folder and needs no selection, so it depends on its option alone; the
  // other three need both a selection and their option.
  const Case cases[] = {
      {"nothing selected", false, all, false, false, false, true},
      {"selected, all options", true, all, true, true, true, true},
      {"no cut/copy/paste options", true, SetOf({tvoAllowDelete}), false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list_.Options = c.options;
    if (c.select) Select({0, 1});
    else list_.ClearSelection();
    EXPECT_EQ(list_.CanCut(), c.cut);
    EXPECT_EQ(list_.CanCopy(), c.copy);
    EXPECT_EQ(list_.CanDelete(), c.del);
    EXPECT_EQ(list_.CanPaste(), c.paste);
  }
  list_.Options = all;
  list_.ClearSelection();
  // All options are on again here, so the missing selection is the only reason for these refusals.
  EXPECT_FALSE(list_.CutToClipboard());
  EXPECT_FALSE(list_.CopyToClipboard());
  EXPECT_FALSE(list_.DeleteSelection());
  EXPECT_FALSE(list_.ShowProperties());

  // While a caption is edited, cut, copy and paste belong to the edit box.
  list_.show();
  Select({0});
  // F2 edits the current row, which selecting alone does not set.
  list_.setCurrentIndex(list_.Model()->index(0, 0));
  QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
  QCoreApplication::sendEvent(&list_, &f2);
  ASSERT_TRUE(list_.IsEditing());
  EXPECT_FALSE(list_.CanCut());
  EXPECT_FALSE(list_.CanCopy());
  EXPECT_FALSE(list_.CanPaste());
}

TEST_F(ShellVerbsTest, CopyAndCutPasteIntoTheShownFolder) {
  Select({0});  // a.txt
  ASSERT_TRUE(list_.CopyToClipboard());
  // The view leaves the source folder before pasting, so the clipboard has to carry the files'
  // full paths rather than rows of the view.
  list_.SetDirectory(box_.Root() + "/vol/dst");
  ASSERT_TRUE(list_.PasteFromClipboard());
  EXPECT_EQ(ShellSandbox::Read(Dst("a.txt")), "a");
  EXPECT_TRUE(Exists(Src("a.txt")));

  list_.SetDirectory(box_.Root() + "/vol/src");
  // The copy left a.txt in place, so b.txt is still row 1.
  Select({1});  // b.txt
  ASSERT_TRUE(list_.CutToClipboard());
  list_.SetDirectory(box_.Root() + "/vol/dst");
  ASSERT_TRUE(list_.PasteFromClipboard());
  EXPECT_EQ(ShellSandbox::Read(Dst("b.txt")), "b");
  EXPECT_FALSE(Exists(Src("b.txt")));
}

TEST_F(ShellVerbsTest, AVetoStopsTheCommandAndStillGetsTheSecondCall) {
  std::vector<std::pair<std::string, TShellCommandStatus>> calls;
  bool veto = true;
  // `execute` arrives by reference, and clearing it in the first call is the veto. The second call
  // comes even then, so a handler can undo there what it set up in the first.
  list_.OnContextCommand = [&](QObject* sender, const std::string& verb, TShellCommandStatus status,
                               bool& execute) {
    EXPECT_EQ(sender, &list_);
    calls.emplace_back(verb, status);
    if (status == csBeforeCommand && veto) execute = false;
  };
  Select({0});
  EXPECT_FALSE(list_.DeleteSelection());
  EXPECT_TRUE(Exists(Src("a.txt")));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], std::make_pair(std::string("delete"), csBeforeCommand));
  EXPECT_EQ(calls[1], std::make_pair(std::string("delete"), csAfterCommand));

  veto = false;
  Select({0});
  EXPECT_TRUE(list_.DeleteSelection());
  EXPECT_FALSE(Exists(Src("a.txt")));  // in the trash, not gone for good
  EXPECT_TRUE(list_.SelectedRows().empty());
}

TEST_F(ShellVerbsTest, ContextMenuRenamesThroughTheViewAndOffersRenameForOneRowOnly) {
  list_.show();
  MenuChooser chooser;
  Select({0, 1});
  QContextMenuEvent two(QContextMenuEvent::Mouse, QPoint(5, 5), list_.mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(list_.viewport(), &two);
  EXPECT_EQ(std::count(chooser.offered.begin(), chooser.offered.end(), "Rename"), 0);
  // Proves that a menu was shown; without it, the zero count above would also hold if no menu had
  // appeared.
  EXPECT_FALSE(chooser.offered.empty());

  Select({0});
  list_.setCurrentIndex(list_.Model()->index(0, 0));
  chooser.choose = "Rename";
  QContextMenuEvent one(QContextMenuEvent::Mouse, QPoint(5, 5), list_.mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(list_.viewport(), &one);
  EXPECT_EQ(std::count(chooser.offered.begin(), chooser.offered.end(), "Rename"), 1);
  // Rename opens the in-place editor of the view.
  EXPECT_TRUE(list_.IsEditing());
  // The menu interface must be let go once the menu has closed.
  EXPECT_EQ(list_.ContextMenu2, nullptr);

  // Without the option the view's own menu handling runs: no shell menu.
  list_.Options = 0;
  // The tracker clears the list only when it is called, so the captions of the last menu would
  // otherwise still be here.
  chooser.offered.clear();
  QContextMenuEvent off(QContextMenuEvent::Mouse, QPoint(5, 5), list_.mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(list_.viewport(), &off);
  EXPECT_TRUE(chooser.offered.empty());
}

TEST(ShellVerbs, AFolderlessCallRunsNothing) {
  bool called = false;
  // Without a folder not even the before-call is made, unlike a vetoed command, which gets both
  // calls.
  EXPECT_FALSE(InvokeShellVerb(nullptr, "delete", [&](const std::string&, TShellCommandStatus, bool&) {
    called = true;
  }, {}, nullptr));
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace quarno
