/*
 * Drives the list view over real files and folders made in a sandbox, then checks what it shows,
 * selects, opens, renames, drags and accepts. A test usually fills `/vol`, points the list at it
 * with `SetDirectory`, and reads rows back through the model and the results back from disk. Names
 * and details are filled in late, so captions are read through helpers that fetch rows first,
 * while tests of the late filling look at the pending flags directly. Mouse, key and drop events
 * are synthesized and sent straight to the widget, and message boxes are scripted where one is
 * expected. Changes reported by the watcher or the change bus arrive later and have to be waited
 * for.
 */
#include "shell/shell_explorer_list_view.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocale>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QTest>

#include <filesystem>

#include "platform/base/exceptions.hpp"
#include "platform/base/message_box.hpp"
#include "platform/shellns/change_bus.hpp"
#include "platform/shellns/file_operation.hpp"
#include "tests/support/mouse_events.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/scripted_drag.hpp"
#include "tests/support/shell_sandbox.hpp"
#include "tests/support/wait_for.hpp"

namespace quarno {
namespace {

using testing::ShellSandbox;
using testing::WaitFor;

class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The default locale is process-wide. Fixing it keeps texts such as "1,234,567" independent of
    // the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Later tests lean on this size: 401 rows cannot fit in it, and a point at y = 250 lies below
    // the last row when there are only two.
    list_.resize(600, 300);
    // `tvoDragDrop` is left out on purpose of the shared set; tests that drag or drop add its bit
    // themselves, and one first checks that dragging is refused without it.
    list_.Options = SetOf({tvoAllowRename, tvoAllowExecute});
  }
  // Fetches row by row before reading, since a row that was never painted may not have its name
  // yet. This touches the whole list, so a test that checks pending flags must do so before
  // calling this or `Row`.
  std::vector<std::string> Captions() {
    std::vector<std::string> out;
    for (int i = 0; i < list_.ItemCount(); ++i) {
      list_.FetchRange(i, i);
      out.push_back(Text(i, 0));
    }
    return out;
  }
  // Reads the display text as the model gives it, without fetching first. Column 0 is the caption;
  // the tests below find the size in 1, the type in 2 and the attributes in 4.
  std::string Text(int row, int column) {
    return list_.Model()->data(list_.Model()->index(row, column), Qt::DisplayRole).toString().toStdString();
  }
  // Gives the first row with exactly this caption, or -1. Row numbers shift when the folder or its
  // contents change, so look the row up again after such a step instead of keeping the number.
  int Row(const std::string& caption) {
    auto all = Captions();
    auto it = std::find(all.begin(), all.end(), caption);
    return it == all.end() ? -1 : static_cast<int>(it - all.begin());
  }

  // Declared before the list so that it is destroyed after it: the view never outlives the folders
  // it shows.
  ShellSandbox box_;
  TShellExplorerListView list_;
};

TEST_F(ListViewTest, ShowsAFolderFoldersFirstAndFetchesOnlyWhatIsOnScreen) {
  box_.MakeDir("/vol/zeta");
  // The numbers all have four digits (1000 to 1399), so sorting by text gives the same order as
  // counting.
  for (int i = 0; i < 400; ++i) box_.Write("/vol/f" + std::to_string(1000 + i) + ".txt", "x");
  list_.SetDirectory(box_.Root() + "/vol");
  EXPECT_EQ(list_.Directory(), box_.Root() + "/vol");
  ASSERT_EQ(list_.ItemCount(), 401);
  // The folder is row 0 although "zeta" sorts after "f1000.txt"; kind 0 marks a folder here.
  EXPECT_EQ(list_.ItemList.GetItem(0)->ItemKind, 0);
  list_.show();
  list_.grab();  // paints, as showing it on screen would
  EXPECT_EQ(list_.ItemList.GetItem(0)->Pending & kPendingName, 0);
  // Row 400 is far below the visible part, so painting must not have read its details. Calling
  // `Captions` before this point would spoil the check.
  EXPECT_NE(list_.ItemList.GetItem(400)->Pending & kPendingDetails, 0);
  EXPECT_EQ(Text(0, 0), "zeta");
  EXPECT_EQ(Text(1, 0), "f1000.txt");
  EXPECT_EQ(list_.Columns().size(), 5u);

  std::string shown = list_.Directory();
  // A path that cannot be resolved throws and must leave the folder on show unchanged, not an
  // empty list.
  EXPECT_THROW(list_.SetDirectory(box_.Root() + "/nothing"), Exception);
  EXPECT_EQ(list_.Directory(), shown);

  list_.SetDirectory(box_.MakeDir("/vol/zeta/empty"));
  EXPECT_EQ(list_.ItemCount(), 0);
}

TEST_F(ListViewTest, TypeToSelectFindsRowsNotYetShownAndAutoSizeFitsTheNames) {
  for (int i = 0; i < 300; ++i) box_.Write("/vol/a" + std::to_string(1000 + i), "");
  box_.Write("/vol/zulu-and-a-much-longer-name-than-the-rest.txt", "");
  list_.SetDirectory(box_.Root() + "/vol");
  // The list was never shown or painted, so the search itself has to obtain the names to reach the
  // last row.
  list_.keyboardSearch("z");
  EXPECT_EQ(list_.currentIndex().row(), list_.ItemCount() - 1);

  QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
  QCoreApplication::sendEvent(&list_, &plus);
  // The widest name sits on the last row, off screen, so the expected width holds only if sizing
  // measures rows beyond the visible ones. The 24 pixels are the room added to the text.
  int widest = list_.fontMetrics().horizontalAdvance("zulu-and-a-much-longer-name-than-the-rest.txt");
  EXPECT_EQ(list_.header()->sectionSize(0), widest + 24);
}

TEST_F(ListViewTest, DetailTexts) {
  struct Case {
    const char* name;
    std::int64_t bytes;
    TShellSizeStyle style;
    const char* size;
  };
  // Abbreviated sizes round to the nearest KB, with halves going to the even number and 1KB as the
  // least: 1536 bytes is 1.5 and gives 2KB, 2560 bytes is 2.5 and also gives 2KB, while 0 and 1
  // both give 1KB.
  const Case cases[] = {{"one", 1, ssAbbreviated, "1KB"},       {"none", 0, ssAbbreviated, "1KB"},
                        {"c1536", 1536, ssAbbreviated, "2KB"},  {"c2560", 2560, ssAbbreviated, "2KB"},
                        {"big.bin", 1234567, ssFull, "1,234,567"}};
  for (const Case& c : cases) {
    std::string path = box_.Write(std::string("/vol/") + c.name, "");
    // Sets the length without writing any data; the file grows from empty to the wanted size.
    ASSERT_EQ(::truncate(path.c_str(), c.bytes), 0);
  }
  box_.Write("/vol/.hidden", "");
  box_.Write("/vol/odd.zzqqy", "");
  // The length counts the eight characters of "/vol/bad" and one byte 0xFF, which is not valid
  // UTF-8 and so cannot be shown as it stands.
  box_.Write(std::string("/vol/bad\xFF", 9), "");
  list_.SetFolderTypes(SetOf({ftFolders, ftNonFolders, ftIncludeHidden, ftIncludeSystem}));
  for (TShellSizeStyle style : {ssAbbreviated, ssFull}) {
    // The style is set before the folder is read again, and each pass checks just the cases of its
    // own style. The list is left in the full style for the checks after the loop.
    list_.SetSizeStyle(style);
    list_.SetDirectory(box_.Root() + "/vol");
    for (const Case& c : cases) {
      if (c.style != style) continue;
      int row = Row(c.name);
      ASSERT_GE(row, 0) << c.name;
      EXPECT_EQ(Text(row, 1), c.size) << c.name;
    }
  }
  int row = Row("one");
  EXPECT_EQ(Text(row, 2), "");  // no extension, no type
  EXPECT_EQ(Text(Row("odd.zzqqy"), 2), "zzqqy File");
  row = Row(".hidden");
  ASSERT_GE(row, 0);
  EXPECT_NE(Text(row, 4).find('H'), std::string::npos);
  EXPECT_TRUE(list_.ItemList.GetItem(row)->Ghosted);
  EXPECT_GE(Row("bad\\xFF"), 0);  // shown escaped, kept as bytes
  QModelIndex big = list_.Model()->index(Row("big.bin"), 0);
  // With `InfoTips` off the model must answer with an invalid value, not an empty string.
  EXPECT_FALSE(list_.Model()->data(big, Qt::ToolTipRole).isValid());
  list_.InfoTips = true;
  std::string tip = list_.Model()->data(big, Qt::ToolTipRole).toString().toStdString();
  // The tip gives the plain byte count, without the separators that the size column shows for the
  // same file.
  EXPECT_NE(tip.find("Size: 1234567 bytes"), std::string::npos) << tip;
  EXPECT_EQ(list_.ItemList.GetItem(Row("bad\\xFF"))->GetPath(), box_.Root() + "/vol/bad\xFF");
}

TEST_F(ListViewTest, NewFolderTakesTheFirstFreeNameAmongAllEntries) {
  box_.MakeDir("/vol/New Folder");
  box_.Write("/vol/New Folder (2)", "a file takes the name too");
  list_.SetDirectory(box_.Root() + "/vol");
  list_.show();
  // The row is looked up right after this call without waiting, so it must be in the list by the
  // time the call returns.
  list_.CreateNewFolder("New Folder");
  EXPECT_TRUE(ShellDirectoryExists(box_.Root() + "/vol/New Folder (3)"));
  int row = Row("New Folder (3)");
  ASSERT_GE(row, 0);
  EXPECT_EQ(list_.ItemList.GetItem(row)->ItemKind, 0);
  EXPECT_TRUE(list_.IsEditing());
}

TEST_F(ListViewTest, RenamesInPlaceAndKeepsTheCaptionWhenRefused) {
  box_.Write("/vol/a.txt", "a");
  box_.Write("/vol/b.txt", "b");
  list_.SetDirectory(box_.Root() + "/vol");
  int row = Row("a.txt");
  QModelIndex index = list_.Model()->index(row, 0);
  // Qt's item delegates commit an edit through `setData` with `EditRole`, so calling it directly
  // tests the same step without opening an editor.
  EXPECT_FALSE(list_.Model()->setData(index, "a.txt", Qt::EditRole));  // same caption: nothing
  {
    ScopedScriptedMessageBox boxes;
    // The name is taken, so the rename must fail with a single message, put the old caption back
    // and leave the contents of the other file alone.
    EXPECT_FALSE(list_.Model()->setData(index, "b.txt", Qt::EditRole));
    EXPECT_EQ(boxes.Questions().size(), 1u);
    EXPECT_EQ(Text(row, 0), "a.txt");
    EXPECT_EQ(ShellSandbox::Read(box_.Root() + "/vol/b.txt"), "b");
  }
  EXPECT_TRUE(list_.Model()->setData(index, "c.txt", Qt::EditRole));
  EXPECT_EQ(Text(row, 0), "c.txt");
  // The content "a" shows that the file itself moved to the new name.
  EXPECT_EQ(ShellSandbox::Read(box_.Root() + "/vol/c.txt"), "a");
  list_.Options = 0;
  EXPECT_FALSE(list_.RenameItem(row, "d.txt"));
}

TEST_F(ListViewTest, FollowsChangesFromTheWatcherAndFromOurOwnOperations) {
  std::string dir = box_.MakeDir("/vol/live");
  box_.Write("/vol/live/old.txt", "o");
  list_.SetDirectory(dir);
  ASSERT_EQ(list_.ItemCount(), 1);
  box_.Write("/vol/live/new.txt", "n");  // an outside change: inotify
  // The notice comes asynchronously, so the count is polled; checking it straight after the write
  // would be a race.
  ASSERT_TRUE(WaitFor([&] { return list_.ItemCount() == 2; }));

  list_.SetAutoRefreshType(rtNormal);  // no watcher thread: only the bus
  FileOperationRequest copy;
  copy.kind = FileOperationKind::kCopy;
  // Written beside the shown folder, not in it, so the copy is what makes the third row appear.
  copy.sources = {box_.Write("/vol/third.txt", "t")};
  copy.destinations = {dir};
  ASSERT_TRUE(RunFileOperation(copy).ok);
  ASSERT_TRUE(WaitFor([&] { return list_.ItemCount() == 3; }));
  EXPECT_TRUE(list_.ItemList.GetItem(Row("third.txt"))->IsNew);

  // The shown folder going away closes it.
  list_.SetAutoRefreshType(rtAggressive);
  FileOperationRequest remove;
  remove.kind = FileOperationKind::kDelete;
  remove.sources = {dir};
  // Keeps the delete from asking for confirmation, which nobody would answer here.
  remove.flags = FOF_NOCONFIRMATION;
  ASSERT_TRUE(RunFileOperation(remove).ok);
  ASSERT_TRUE(WaitFor([&] { return list_.CurrentPIDL() == nullptr; }));
  EXPECT_EQ(list_.ItemCount(), 0);
}

TEST_F(ListViewTest, FiltersIncludeAndExclude) {
  for (const char* name : {"a.txt", "b.txt", "c.log", "keep.TXT"}) box_.Write(std::string("/vol/") + name, "");
  box_.MakeDir("/vol/sub.dir");
  list_.SetDirectory(box_.Root() + "/vol");
  // A leading "-" excludes. "a.txt" and "keep.TXT" match "*.txt" because case is ignored, "b.txt"
  // matches but is then excluded by "-b*", and "sub.dir" stays because folders are not filtered by
  // default.
  list_.SetFilters({"*.txt", "-b*"});
  EXPECT_EQ(Captions(), (std::vector<std::string>{"sub.dir", "a.txt", "keep.TXT"}));
  // Now folders must match too, and "sub.dir" does not match "*.txt".
  list_.SetFilterOptions(SetOf({foFilterFolders}));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a.txt", "keep.TXT"}));
  // With nothing but exclusions, whatever is not excluded is shown: "sub.dir" returns even though
  // folders are filtered, and "c.log" appears.
  list_.SetFilters({"-*.txt"});
  EXPECT_EQ(Captions(), (std::vector<std::string>{"sub.dir", "c.log"}));
}

TEST_F(ListViewTest, OpensFoldersAndHandsFilesToTheOpener) {
  box_.MakeDir("/vol/inner");
  box_.MakeDir("/vol/pack.ZIP");
  box_.Write("/vol/doc.txt", "d");
  std::vector<std::string> opened;
  list_.OpenDocumentHook = [&](const std::string& path) {
    opened.push_back(path);
    return true;
  };
  list_.SetDirectory(box_.Root() + "/vol");
  list_.OpenItem(Row("doc.txt"));
  list_.OpenItem(Row("pack.ZIP"));  // a folder named like an archive is opened, not browsed
  EXPECT_EQ(opened, (std::vector<std::string>{box_.Root() + "/vol/doc.txt", box_.Root() + "/vol/pack.ZIP"}));
  // Comes last because it changes the shown folder; the lookups above need the rows of `/vol`.
  list_.OpenItem(Row("inner"));
  EXPECT_EQ(list_.Directory(), box_.Root() + "/vol/inner");
}

TEST_F(ListViewTest, VirtualFoldersShowTheirOwnColumnsAndBadFoldersStayUsable) {
  PidlPtr computer(SpecialFolderLocation(kCsidlDrives));
  list_.SetFolderandPIDL(ShellFolder::Bind(computer.get()), computer.get());
  EXPECT_TRUE(list_.ShellColumns());
  // Stops the test here on a wrong count, since the next line indexes the fourth column.
  ASSERT_EQ(list_.Columns().size(), 4u);
  EXPECT_EQ(list_.Columns()[3].caption, "Free Space");
  EXPECT_EQ(list_.ItemCount(), 2);  // "/" and the sandbox volume
  list_.SetDirectory(box_.Root());
  EXPECT_FALSE(list_.ShellColumns());
  EXPECT_EQ(list_.Columns().size(), 5u);

  // A folder that vanishes before it is read: shown empty, with the reason.
  std::string gone = box_.MakeDir("/vol/gone");
  PidlPtr gone_pidl(IDListFromPath(gone));
  // Bound while the folder still exists, so that the failure comes when the contents are read. A
  // path that is already missing makes `SetDirectory` throw instead of showing a message.
  ShellFolderPtr gone_folder = ShellFolder::Bind(gone_pidl.get());
  ::rmdir(gone.c_str());
  {
    ScopedScriptedMessageBox boxes;
    list_.SetFolderandPIDL(gone_folder, gone_pidl.get());
    EXPECT_EQ(list_.ItemCount(), 0);
    ASSERT_EQ(boxes.Questions().size(), 1u);
    EXPECT_NE(boxes.Questions()[0].text.find(gone), std::string::npos);
  }
  list_.SetDirectory(box_.Root());  // and the view goes on working
  EXPECT_GT(list_.ItemCount(), 0);

  // Root ignores permission bits and could read the locked folder, so this part makes sense only
  // for other users.
  if (::geteuid() != 0) {
    std::string locked = box_.MakeDir("/vol/locked");
    ::chmod(locked.c_str(), 0);
    ScopedScriptedMessageBox boxes;
    list_.SetDirectory(locked);
    EXPECT_EQ(list_.ItemCount(), 0);
    EXPECT_EQ(boxes.Questions().size(), 1u);
    ::chmod(locked.c_str(), 0755);
  }
}

TEST_F(ListViewTest, DragsItsItemsOutAndTakesDropsIntoTheShownFolder) {
  box_.Write("/vol/a.txt", "a");
  box_.Write("/vol/b.txt", "b");
  std::string outside = box_.Write("/incoming.txt", "in");
  list_.SetDirectory(box_.Root() + "/vol");
  // `Select` adds to the selection without clearing it, so the second call keeps the first row.
  list_.selectionModel()->select(list_.Model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  list_.selectionModel()->select(list_.Model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // Takes the place of a real drag, which would wait for a mouse, and records how often one began,
  // what it carried and which actions it allowed.
  testing::ScriptedDrag drag;
  EXPECT_EQ(list_.BeginOLEDrag(), ole::DROPEFFECT_NONE);  // not without the option
  EXPECT_EQ(drag.drags, 0);
  // Options are a bit set indexed by the enumerator, hence the shift.
  list_.Options |= 1u << tvoDragDrop;
  int started = 0, ended = 0;
  list_.OnStartOLEDrag = [&] { ++started; };
  list_.OnEndOLEDrag = [&] { ++ended; };
  EXPECT_EQ(list_.BeginOLEDrag(), ole::DROPEFFECT_COPY);
  EXPECT_EQ(drag.list, "file://" + box_.Root() + "/vol/a.txt\r\nfile://" + box_.Root() + "/vol/b.txt\r\n");
  EXPECT_EQ(drag.allowed, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
  EXPECT_EQ(started + ended, 2);
  EXPECT_FALSE(list_.Dragging);
  // Two rows travel as a stack of pages with their count beside it.
  EXPECT_EQ(list_.BuildDragImage().picture.width(), list_.fontMetrics().horizontalAdvance("2 objects") + 20);

  QMimeData mime;
  mime.setData("text/uri-list", QByteArray::fromStdString("file://" + outside + "\r\n"));
  // Empty space below the rows stands for the shown folder.
  QDragEnterEvent enter(QPoint(5, 250), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::ControlModifier);
  // Sent to the viewport, which is where Qt delivers drag events for a scroll area, and before the
  // drop, as in a real drag.
  QCoreApplication::sendEvent(list_.viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 250), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::ControlModifier);
  QCoreApplication::sendEvent(list_.viewport(), &drop);
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  EXPECT_EQ(ShellSandbox::Read(box_.Root() + "/vol/incoming.txt"), "in");
  // Ctrl asks for a copy, so the source must still be there after the drop.
  EXPECT_EQ(ShellSandbox::Read(outside), "in");
  EXPECT_GE(Row("incoming.txt"), 0);
}

TEST_F(ListViewTest, PressAndMoveOnSelectedRowsDragsThemAndKeepsTheSelection) {
  for (const char* name : {"/vol/a.txt", "/vol/b.txt", "/vol/c.txt"}) box_.Write(name, "x");
  list_.SetDirectory(box_.Root() + "/vol");
  list_.Options |= 1u << tvoDragDrop;
  list_.show();
  QWidget& rows = *list_.viewport();
  auto centre = [&](int row) { return list_.visualRect(list_.Model()->index(row, 0)).center(); };
  // Rows 0 and 1 chosen as the mouse chooses them: a click, a Ctrl-click.
  testing::Click(rows, centre(0));
  QMouseEvent ctrl_press(QEvent::MouseButtonPress, QPointF(centre(1)), rows.mapToGlobal(QPointF(centre(1))),
                         Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  QCoreApplication::sendEvent(&rows, &ctrl_press);
  // On release the button is named as the cause but is no longer held, hence `NoButton` for the
  // buttons state.
  QMouseEvent ctrl_release(QEvent::MouseButtonRelease, QPointF(centre(1)), rows.mapToGlobal(QPointF(centre(1))),
                           Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
  QCoreApplication::sendEvent(&rows, &ctrl_release);
  ASSERT_EQ(list_.SelectedRows(), (std::vector<int>{0, 1}));

  testing::ScriptedDrag drag;
  const QPoint from = centre(0);
  const QPoint to = centre(2) + QPoint(0, QApplication::startDragDistance());
  // The release ends the drag inside it and never reaches the list.
  testing::Press(rows, from);
  // One pixel more than the start distance, so this move can begin the drag. The next one ends
  // over row 2 and would change the selection if the view took it for a rubber band or range
  // selection.
  testing::Drag(rows, from + QPoint(0, QApplication::startDragDistance() + 1));
  testing::Drag(rows, to);
  EXPECT_EQ(drag.drags, 1);
  EXPECT_EQ(drag.list, "file://" + box_.Root() + "/vol/a.txt\r\nfile://" + box_.Root() + "/vol/b.txt\r\n");
  // Pressing on a row that is already selected must not reduce the selection to that row, or the
  // drag would carry one file.
  EXPECT_EQ(list_.SelectedRows(), (std::vector<int>{0, 1}));
}

TEST_F(ListViewTest, DropsOnARowGoToThatItemAndAFileRowTakesNone) {
  box_.MakeDir("/vol/box");
  box_.Write("/vol/file.txt", "f");
  std::string outside = box_.Write("/incoming.txt", "in");
  list_.Options |= 1u << tvoDragDrop;
  list_.SetDirectory(box_.Root() + "/vol");
  list_.show();
  QMimeData mime;
  mime.setData("text/uri-list", QByteArray::fromStdString("file://" + outside + "\r\n"));
  // Plays a whole enter and drop on the row with this caption and returns whether it was
  // highlighted in between and whether the drop was accepted.
  auto drop_on = [&](const std::string& caption) {
    QPoint at = list_.visualRect(list_.Model()->index(Row(caption), 0)).center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(list_.viewport(), &enter);
    // Has to be read between the two events, because the drop clears the target.
    bool highlighted = list_.ItemList.DropTarget != nullptr;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(list_.viewport(), &drop);
    EXPECT_EQ(list_.ItemList.DropTarget, nullptr);  // no highlight left behind
    return std::make_pair(highlighted, drop.isAccepted());
  };
  EXPECT_EQ(drop_on("file.txt"), std::make_pair(false, false));
  EXPECT_EQ(drop_on("box"), std::make_pair(true, true));
  EXPECT_EQ(ShellSandbox::Read(box_.Root() + "/vol/box/incoming.txt"), "in");
  EXPECT_EQ(Row("incoming.txt"), -1);  // not into the shown folder
}


// The icon, small-icon, list and thumbnail styles draw the same rows: names
// are read as rows come into view there, and a click, Return, a double-click,
// a drag and a drop on a folder do what they do in the report.
TEST_F(ListViewTest, EveryStyleSelectsOpensDragsAndTakesDrops) {
  box_.MakeDir("/vol/inner");
  for (int i = 0; i < 300; ++i) box_.Write("/vol/f" + std::to_string(1000 + i) + ".txt", "x");
  std::string outside = box_.Write("/incoming.txt", "in");
  std::vector<std::string> opened;
  list_.OpenDocumentHook = [&](const std::string& path) {
    opened.push_back(path);
    return true;
  };
  list_.Options |= (1u << tvoDragDrop) | (1u << tvoAllowCopy);
  list_.show();
  const std::string folder = box_.Root() + "/vol";
  for (TShellViewStyle style : {gvsIcon, gvsSmallIcon, gvsList, gvsThumb}) {
    SCOPED_TRACE(style);
    // The previous pass ended inside `inner`, so each style starts by going back. This also reads
    // the folder anew, leaving the last row's name pending again for the check below.
    list_.SetDirectory(folder);
    list_.SetViewStyleEx(style);
    TListStyleView& styles = *list_.StyleView();
    ASSERT_TRUE(styles.isVisible());
    ASSERT_EQ(list_.ItemCount(), 301);
    auto index = [&](int row) { return list_.Model()->index(row, 0); };
    // The rows come from the list's model, but their positions come from the style view, and the
    // events go to that view's viewport; the report's own geometry does not apply here.
    auto centre = [&](int row) { return styles.visualRect(index(row)).center(); };
    QWidget& rows = *styles.viewport();

    // The last rows, scrolled to here, get their names when drawn.
    EXPECT_NE(list_.ItemList.GetItem(300)->Pending & kPendingName, 0);
    styles.scrollTo(index(300));
    // Painting is what fetches the name: row 300 then reads "f1299.txt", as row 0 is the folder
    // and the files start with f1000 at row 1.
    list_.grab();
    EXPECT_EQ(list_.ItemList.GetItem(300)->Pending & kPendingName, 0);
    EXPECT_EQ(Text(300, 0), "f1299.txt");
    EXPECT_EQ(list_.GetLastVisibleIndex(), 300);

    // Back to the top, so that the centres of the first rows lie inside the viewport for the
    // events below.
    styles.scrollTo(index(0));
    testing::Click(rows, centre(2));
    EXPECT_EQ(list_.SelectedRows(), std::vector<int>{2});
    styles.setFocus();
    QTest::keyClick(&styles, Qt::Key_Return);
    testing::DoubleClick(rows, centre(1));
    // Return opens the selected row 2, which is f1001, and the double-click then opens row 1,
    // which is f1000.
    EXPECT_EQ(opened, (std::vector<std::string>{folder + "/f1001.txt", folder + "/f1000.txt"}));
    // The vector and the hook outlive the loop pass, so old entries would upset the next style's
    // comparison.
    opened.clear();

    testing::ScriptedDrag drag;
    testing::Press(rows, centre(1));
    testing::Drag(rows, centre(1) + QPoint(QApplication::startDragDistance() + 1, 0));
    testing::Drag(rows, centre(1) + QPoint(2 * QApplication::startDragDistance() + 2, 0));
    EXPECT_EQ(drag.drags, 1);
    EXPECT_EQ(drag.list, "file://" + folder + "/f1000.txt\r\n");
    // Ends the press begun above, so the drop and the double-click do not start with a button
    // still down.
    testing::Release(rows, centre(1));

    QMimeData mime;
    mime.setData("text/uri-list", QByteArray::fromStdString("file://" + outside + "\r\n"));
    QDragEnterEvent enter(centre(0), Qt::CopyAction, &mime, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(&rows, &enter);
    QDropEvent drop(QPointF(centre(0)), Qt::CopyAction, &mime, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(&rows, &drop);
    EXPECT_EQ(ShellSandbox::Read(folder + "/inner/incoming.txt"), "in");
    // Removed so that the next style's drop does not meet a file of the same name.
    std::filesystem::remove(folder + "/inner/incoming.txt");

    // The folder row opens in the list itself.
    testing::DoubleClick(rows, centre(0));
    EXPECT_EQ(list_.Directory(), folder + "/inner");
  }
  list_.SetViewStyleEx(gvsReport);
  EXPECT_FALSE(list_.StyleView()->isVisible());
}

// Renaming in the other styles edits the caption where it is drawn.
TEST_F(ListViewTest, RenamesInPlaceInTheIconStyle) {
  box_.Write("/vol/old.txt", "o");
  list_.SetDirectory(box_.Root() + "/vol");
  list_.show();
  list_.SetViewStyleEx(gvsIcon);
  TListStyleView& styles = *list_.StyleView();
  // Makes the row current, so that F2 has an item to edit.
  testing::Click(*styles.viewport(), styles.visualRect(list_.Model()->index(0, 0)).center());
  styles.setFocus();
  QTest::keyClick(&styles, Qt::Key_F2);
  ASSERT_TRUE(list_.IsEditing());
  auto* editor = styles.findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  // The typed text must replace the old name entirely, whatever part of it the editor had selected
  // when it opened.
  editor->selectAll();
  QTest::keyClicks(editor, "new.txt");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the editor closes after the key
  EXPECT_FALSE(list_.IsEditing());
  EXPECT_TRUE(std::filesystem::exists(box_.Root() + "/vol/new.txt"));
}

}  // namespace
}  // namespace quarno
