/*
 * Checks the entries of a path box: a fixed list of places, plus a chain of folders leading down
 * to the current one. SetPIDL and EnterText choose the folder, FileChange adds or removes volumes,
 * and the tests read back the names and levels. The chain belongs to the current folder and is
 * replaced when another is chosen. Sandbox folders that belong in the fixed list have to exist
 * before the box is created.
 */
#include "shell/shell_path_combo_box.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>

#include "platform/shellns/change_bus.hpp"
#include "platform/shellns/shell_namespace.hpp"
#include "shell/shell_utils.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/shell_sandbox.hpp"

namespace quarno {
namespace {

using testing::ShellSandbox;

// An entry reduced to what the tests compare; googletest uses PrintTo to show a mismatch as
// name@level.
struct Row {
  std::string name;
  int level;
  bool operator==(const Row&) const = default;
  friend void PrintTo(const Row& row, std::ostream* out) { *out << row.name << "@" << row.level; }
};

std::vector<Row> Rows(const TShellPathComboBox& combo) {
  std::vector<Row> rows;
  for (int i = 0; i < combo.EntryCount(); ++i) rows.push_back({combo.Entry(i).Name, combo.Entry(i).Level});
  return rows;
}

// Compares exactly, including case, and gives the first match or -1. Callers check for -1 before
// they use the neighbouring entries.
int IndexOf(const TShellPathComboBox& combo, const std::string& name) {
  for (int i = 0; i < combo.EntryCount(); ++i) {
    if (combo.Entry(i).Name == name) return i;
  }
  return -1;
}

TEST(ShellPathComboBox, BaseListAndTheChainOfTheCurrentFolder) {
  ShellSandbox box;
  box.MakeDir("/vol/a");
  box.MakeDir("/vol/a/b");
  box.MakeDir("/home/Desktop/desk-folder");
  TShellPathComboBox combo;
  // Level is the depth in the tree: volumes hang below Computer at 2, and a folder on the desktop
  // stands beside Computer at 1. The folders a and b are absent, as they are not on the way to the
  // current entry.
  std::vector<Row> base = {{"Desktop", 0}, {"Computer", 1}, {"/", 2}, {box.Root() + "/vol", 2},
                           {"Trash", 1},   {"Home", 1},     {"desk-folder", 1}};
  EXPECT_EQ(Rows(combo), base);
  EXPECT_EQ(combo.CurrentEntry(), 0);

  int changes = 0;
  combo.OnChange = [&] { ++changes; };
  PidlPtr deep(IDListFromPath(box.Root() + "/vol/a/b"));
  combo.SetPIDL(deep.get());
  // The volume has level 2, so a follows it directly at level 3 and b at level 4.
  int vol = IndexOf(combo, box.Root() + "/vol");
  ASSERT_GE(vol, 0);
  EXPECT_EQ(combo.Entry(vol + 1).Name, "a");
  EXPECT_EQ(combo.Entry(vol + 1).Level, 3);
  EXPECT_EQ(combo.Entry(vol + 2).Name, "b");
  EXPECT_EQ(combo.Entry(vol + 2).Level, 4);
  EXPECT_EQ(combo.CurrentEntry(), vol + 2);
  // Two entries were inserted, but the folder changed once, so there is one call.
  EXPECT_EQ(changes, 1);
  combo.SetPIDL(deep.get());  // already current: nothing
  EXPECT_EQ(changes, 1);

  PidlPtr root(IDListFromPath("/"));
  combo.SetPIDL(root.get());
  // Choosing an entry of the fixed list takes the chain of a and b away again.
  EXPECT_EQ(Rows(combo), base);
  EXPECT_EQ(combo.Entry(combo.CurrentEntry()).Name, "/");

  // A folder under Home hangs below the Home entry, found by its path.
  box.MakeDir("/home/Documents/letters");
  // The temporary keeps the item list alive until the end of this statement, long enough for the
  // call.
  combo.SetPIDL(PidlPtr(IDListFromPath(box.Home() + "/Documents/letters")).get());
  int home = IndexOf(combo, "Home");
  ASSERT_GE(home, 0);
  EXPECT_EQ(combo.Entry(home + 1).Name, "Documents");
  EXPECT_EQ(combo.Entry(home + 2).Name, "letters");
  EXPECT_EQ(combo.Entry(home + 2).Level, 3);
}

TEST(ShellPathComboBox, AFolderWithNoListedAncestorHangsUnderTheDesktop) {
  ShellSandbox box;
  TShellPathComboBox combo;
  // A volume that is no longer mounted: only Computer above it is listed...
  PidlPtr gone(ILCombine(PidlPtr(SpecialFolderLocation(kCsidlDrives)).get(),
                         PidlPtr(MakeVolumeItem("/media/gone")).get()));
  EXPECT_NO_THROW(combo.SetPIDL(gone.get()));
  EXPECT_EQ(combo.Entry(combo.CurrentEntry()).Level, 2);
  // ...and an item whose only ancestor is the desktop itself.
  PidlPtr stray(MakeEntryItem("stray"));
  EXPECT_NO_THROW(combo.SetPIDL(stray.get()));
  EXPECT_EQ(combo.CurrentEntry(), 1);
  EXPECT_EQ(combo.Entry(1).Name, "stray");
  EXPECT_EQ(combo.Entry(1).Level, 1);
  // Not permanent: it is there for the current folder and is no part of the fixed list.
  EXPECT_FALSE(combo.Entry(1).Permanent);
}

TEST(ShellPathComboBox, TypedTextVirtualFoldersAndVolumes) {
  ShellSandbox box;
  std::string dir = box.MakeDir("/vol/typed");
  TShellPathComboBox combo;
  combo.SetStyle(psAddress);
  int selected = 0;
  combo.OnPathSelected = [&] { ++selected; };
  EXPECT_TRUE(combo.EnterText(dir));
  EXPECT_EQ(PIDLToString(combo.PIDL()), dir);
  // Names of entries match in any case: "trash" finds Trash.
  EXPECT_TRUE(combo.EnterText("trash"));
  EXPECT_TRUE(isRecycleBin(combo.PIDL()));
  EXPECT_FALSE(combo.EnterText("no such place"));
  EXPECT_FALSE(combo.EnterText(box.Root() + "/missing"));
  // The two texts that led nowhere did not count as selections.
  EXPECT_EQ(selected, 2);

  // The edit shows the icon of the entry its text names, and leaving it puts
  // the current folder's text back.
  EXPECT_TRUE(combo.EnterText(dir));
  // Changes the text alone; the current folder remains dir, which is what the edit returns to when
  // it loses the focus.
  combo.lineEdit()->setText("home");
  EXPECT_EQ(combo.Entry(combo.EntryOfEditText()).Name, "Home");
  combo.lineEdit()->setText("half-typed");
  EXPECT_EQ(combo.EntryOfEditText(), -1);
  QFocusEvent out(QEvent::FocusOut);
  QCoreApplication::sendEvent(combo.lineEdit(), &out);
  EXPECT_EQ(combo.lineEdit()->text().toStdString(), dir);
  EXPECT_NE(IndexOf(combo, "Trash"), -1);

  // Makes an ordinary folder current before the virtual ones are hidden.
  EXPECT_TRUE(combo.EnterText(dir));
  combo.SetShowVirtualFolders(false);
  EXPECT_EQ(IndexOf(combo, "Trash"), -1);
  // A hidden entry cannot be reached by typing its name either.
  EXPECT_FALSE(combo.EnterText("Trash"));
  combo.SetShowVirtualFolders(true);

  PidlPtr usb(ILCombine(PidlPtr(SpecialFolderLocation(kCsidlDrives)).get(),
                        PidlPtr(MakeVolumeItem("/media/usb")).get()));
  // Called directly, without the change bus: kind 8 adds the volume and kind 7 takes it away.
  combo.FileChange(KindBit(8), usb.get(), nullptr);
  int at = IndexOf(combo, "/media/usb");
  ASSERT_GE(at, 0);
  EXPECT_EQ(combo.Entry(at).Level, 2);
  EXPECT_EQ(combo.Entry(at - 1).Level, 2);  // among the other volumes
  combo.FileChange(KindBit(7), usb.get(), nullptr);
  EXPECT_EQ(IndexOf(combo, "/media/usb"), -1);
}

}  // namespace
}  // namespace quarno
