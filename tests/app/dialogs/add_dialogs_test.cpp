/*
 * Drives the add dialog and its password and span dialogs through their widgets, then reads back
 * rows, messages, stored settings and engine options. The two smaller dialogs open from buttons on
 * TAddForm, so a script for them is queued with runner_.Play before the button is pressed; what
 * they accept lands in the TArkDir given to the form. Tests that need no engine pass nullptr.
 * Settings that should outlast a dialog are checked by destroying one form and building another.
 */
#include <algorithm>
#include <filesystem>

#include <QHeaderView>
#include <QMimeData>

#include "app/dialogs/add_dialog.hpp"
#include "app/dialogs/add_password_span_dialogs.hpp"
#include "app/dialogs/archive_types.hpp"
#include "engine/ark_dir.hpp"
#include "platform/ole/mime_mapping.hpp"
#include "tests/app/dialogs/dialog_fixture.hpp"
#include "tests/support/mouse_events.hpp"

namespace quarno {
namespace {

using AddDialogTest = testing::DialogTest;

TEST_F(AddDialogTest, TypeChoiceSwapsTheExtensionAndLimitsPasswordAndSpanToZip) {
  // The zip entry sits between others so that the buttons are seen to come back on and go off
  // again.
  struct Case {
    int entry;
    const char* name;
    bool zip_buttons;
  } cases[] = {{1, "/x/new.cab", false}, {5, "/x/new.gza", false}, {6, "/x/new.bza", false},
               {9, "/x/new.tar", false}, {0, "/x/new.zip", true},  {7, "/x/new.tgz", false}};
  TAddForm form(nullptr);
  form.show();
  form.ArchiveNameEdit->setText("/x/new.zip");
  for (const Case& c : cases) {
    // The name carries over from case to case, so each choice replaces the extension left by the
    // one before: "/x/new.cab" becomes "/x/new.gza".
    Choose(form.TypeAquaComboList, c.entry);
    EXPECT_EQ(TextOf(form.ArchiveNameEdit), c.name);
    EXPECT_EQ(form.PasswordAquaButton->Enabled(), c.zip_buttons) << c.name;
    EXPECT_EQ(form.SpanAquaButton->Enabled(), c.zip_buttons) << c.name;
  }
}

TEST(ArchiveTypes, EveryListEntryHasItsExtensionAndStrangeEntriesMeanZip) {
  const char* expected[] = {".zip", ".cab", ".lzh", ".rs",  ".yz1",
                            ".gza", ".bza", ".tgz", ".tbz", ".tar"};
  // The table above holds ten entries, so it must grow with kWritableTypeCount or this loop reads
  // past its end.
  for (int i = 0; i < kWritableTypeCount; ++i) {
    EXPECT_EQ(TypeExtension(i), expected[i]);
    // The extension need only occur somewhere in the caption the user sees.
    EXPECT_NE(AddTypeNames()[i].indexOf(QString::fromStdString(expected[i])), -1);
  }
  // One below the first entry and one past the last: both fall back to zip.
  EXPECT_EQ(TypeExtension(-1), ".zip");
  EXPECT_EQ(TypeExtension(10), ".zip");
  // An empty name stays empty rather than turning into a bare ".cab", while a name without an
  // extension gains one.
  EXPECT_EQ(WithExtension("", ".cab"), "");
  EXPECT_EQ(WithExtension("/a b/x", ".cab"), "/a b/x.cab");
}

TEST_F(AddDialogTest, DropsAndFolderAddsBecomeRowsOfCaptionAndFolder) {
  std::filesystem::create_directories(Scratch("src"));
  // The space and the quotes in the name must come through unchanged in both the row and the
  // entry.
  MakeFile(Scratch("src/a \"q\".txt"));
  TAddForm form(nullptr);
  form.show();
  form.AddFolderFilterEdit->setText("*.txt");
  form.DropPaths({Scratch("src"), Scratch("src/a \"q\".txt")});
  form.AddFolderFilterEdit->clear();
  form.AddShellExplorerTreeView->SelectPath(Scratch("src"));
  Press(form.AddFolderAquaButton);
  EXPECT_EQ(form.Entries(), (std::vector<std::string>{Scratch("src/*.txt"),
                                                      Scratch("src/a \"q\".txt"),
                                                      Scratch("src/*")}));
  // An entry is split after its last slash: the caption holds the file part, the second column the
  // folder with its slash. Entries() gives the two joined again.
  EXPECT_EQ(form.AddFilesListView->ColumnText(0, 0), "*.txt");
  EXPECT_EQ(form.AddFilesListView->ColumnText(0, 1), Scratch("src/"));
  // Rows on both sides of the one to keep: removing row 0 shifts the others up, and the middle
  // entry must still be the survivor.
  form.SelectRows({0, 2});
  Press(form.RemoveAquaButton);
  EXPECT_EQ(form.Entries(), (std::vector<std::string>{Scratch("src/a \"q\".txt")}));
  Press(form.ClearAquaButton);
  EXPECT_TRUE(form.Entries().empty());
}

// Files dragged from another program onto the file list become rows; the
// dialog only ever takes a copy, so a drag that offers nothing but a move is
// refused and its source never deletes what it offered.
TEST_F(AddDialogTest, FilesDroppedOnTheFileListAreAddedAsACopy) {
  std::filesystem::create_directories(Scratch("src"));
  MakeFile(Scratch("src/one.txt"));
  // Shift makes Qt propose a move and Ctrl+Shift a link, so these cases show that the dialog picks
  // copy over the proposed action whenever copy is on offer.
  struct Case {
    const char* what;
    Qt::DropActions offered;
    Qt::KeyboardModifiers keys;
    Qt::DropAction taken;
  } cases[] = {
      {"copy or move, no keys", Qt::CopyAction | Qt::MoveAction, Qt::NoModifier, Qt::CopyAction},
      {"copy or move, Shift", Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, Qt::CopyAction},
      {"copy or link, Ctrl+Shift", Qt::CopyAction | Qt::LinkAction, Qt::ControlModifier | Qt::ShiftModifier,
       Qt::CopyAction},
      {"move only", Qt::MoveAction, Qt::NoModifier, Qt::IgnoreAction},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TAddForm form(nullptr);
    form.show();
    form.AddFolderFilterEdit->setText("*.txt");
    QMimeData mime;
    mime.setData("text/uri-list",
                 QByteArray::fromStdString(ole::UriListFromPaths({Scratch("src"), Scratch("src/one.txt")})));
    // Item views take drag events on their viewport, not on the outer widget.
    QWidget& list = *form.AddFilesListView->viewport();
    const QPoint at = list.rect().center();
    QDragEnterEvent enter(at, c.offered, &mime, Qt::LeftButton, c.keys);
    // The enter has to come first, because QApplication passes a drop on to the widget that
    // accepted the drag enter.
    QCoreApplication::sendEvent(&list, &enter);
    QDropEvent drop(QPointF(at), c.offered, &mime, Qt::LeftButton, c.keys);
    QCoreApplication::sendEvent(&list, &drop);
    // A refused drop can still carry a proposed action, so dropAction() counts only when the event
    // was accepted.
    const Qt::DropAction taken = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    EXPECT_EQ(taken, c.taken);
    if (c.taken == Qt::IgnoreAction) {
      EXPECT_TRUE(form.Entries().empty());
    } else {
      EXPECT_EQ(form.Entries(), (std::vector<std::string>{Scratch("src/*.txt"), Scratch("src/one.txt")}));
    }
  }
}

TEST_F(AddDialogTest, PasswordMismatchKeepsTheDialogOpenOnlyWhileHidden) {
  struct Case {
    bool hide;
    // In the last case the empty second entry is accepted, because the password is readable and
    // needs no repeat.
    const char* again;
    TModalResult result;
    bool message;
  } cases[] = {{true, "other", mrNone, true},
               {true, "secret", mrOk, false},
               {false, "", mrOk, false}};
  for (const Case& c : cases) {
    // Drops the message of the first case so that it can't be counted again in the later ones.
    boxes_.Clear();
    TAddPaddwordForm form;
    form.show();
    // The box may start in either state, as its setting is stored, so it is clicked only when it
    // differs from the case.
    if (form.HidePasswordAquaCheckBox->Checked() != c.hide) Click(form.HidePasswordAquaCheckBox);
    EXPECT_EQ(form.ReEnterEdit->isVisible(), c.hide);
    EXPECT_EQ(form.PasswordEdit->echoMode(), c.hide ? QLineEdit::Password : QLineEdit::Normal);
    form.PasswordEdit->setText("secret");
    form.ReEnterEdit->setText(c.again);
    Press(form.OkButton());
    // A dialog still on screen has no result yet and counts as mrNone.
    EXPECT_EQ(form.isVisible() ? mrNone : form.result(), c.result);
    EXPECT_EQ(Messages() == std::vector<std::string>{"Passwords are not identical. Enter again."},
              c.message);
  }
  // The last case unticked the box, and its form is gone by now, so this reads what was stored.
  EXPECT_EQ(Read("Software\\Quarno\\Hide Pass", "HidePasswordAquaCheckBox_Checked"), "False");
}

TEST_F(AddDialogTest, SpanValuesReachTheEngineAsShown) {
  struct Case {
    int entry;  // -1: nothing picked
    const char* free_disk;
    const char* min_free;
    // The size comes from the list, in bytes: entry 0 is 100 kB, 100 * 1024 = 102400. Text that is
    // not a whole number falls back to its default, 0 for keep and 65536 for min: "1e3" gives 0
    // and "x" gives 65536. Blanks around a number are ignored, so " 7 " gives 7.
    std::int64_t size, keep, min;
  } cases[] = {
      {-1, "0", "65536", 1024000, 0, 65536},
      {0, "12", "x", 102400, 12, 65536},
      {2, " 7 ", "1000", 730112, 7, 1000},
      {4, "", "", 1457664, 0, 65536},
      {7, "1e3", "99", 8192000, 0, 99},
  };
  for (const Case& c : cases) {
    TArkDir engine;
    // Queued before the press below, since the span dialog runs inside that press; by the time
    // Press returns, the engine has its values. The cast holds because this is the only dialog
    // opened.
    runner_.Play([&](TDialogForm& dialog) {
      auto& span = static_cast<TAddSpanForm&>(dialog);
      // Nothing picked: the list shows the size that is used.
      EXPECT_EQ(span.SizeAquaComboList->Text(), "1024000 (1000 kB)");
      if (c.entry >= 0) Choose(span.SizeAquaComboList, c.entry);
      span.FreeDisk1Edit->setText(c.free_disk);
      span.MinFreeVolEdit->setText(c.min_free);
      Press(span.OkButton());
    });
    TAddForm form(&engine);
    form.show();
    Press(form.SpanAquaButton);
    EXPECT_EQ(engine.AddOptions.MaxVolumeSize, c.size);
    EXPECT_EQ(engine.AddOptions.KeepFreeOnDisk1, c.keep);
    EXPECT_EQ(engine.AddOptions.MinFreeVolumeSize, c.min);
  }
}

TEST_F(AddDialogTest, NegativeSpanSizesAreRefusedAndNothingIsSet) {
  TArkDir engine;
  runner_.Play([&](TDialogForm& dialog) {
    auto& span = static_cast<TAddSpanForm&>(dialog);
    span.FreeDisk1Edit->setText("-5");
    Press(span.OkButton());
  });
  TAddForm form(&engine);
  form.show();
  Press(form.SpanAquaButton);
  // The list still showed a valid size, yet it did not reach the engine: one refused field holds
  // back the whole set.
  EXPECT_EQ(engine.AddOptions.MaxVolumeSize, 0);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "-5 is not a valid size. Please enter 0 or more bytes."}));
}

TEST_F(AddDialogTest, OnlyANonEmptyPasswordBecomesTheEnginesAddPassword) {
  for (const char* typed : {"", "s3cret"}) {
    TArkDir engine;
    // A password set beforehand tells "left alone" from "set to empty": typing nothing must keep
    // "old".
    engine.SetAddPassword("old");
    runner_.Play([&](TDialogForm& dialog) {
      auto& entry = static_cast<TAddPaddwordForm&>(dialog);
      entry.PasswordEdit->setText(typed);
      entry.ReEnterEdit->setText(typed);
      Press(entry.OkButton());
    });
    TAddForm form(&engine);
    form.show();
    Press(form.PasswordAquaButton);
    EXPECT_EQ(engine.AddPassword(), *typed ? typed : "old");
  }
}

TEST_F(AddDialogTest, TheFileListsFolderIsKeptForTheNextAdd) {
  std::filesystem::create_directories(Scratch("last used"));
  {
    // This form is destroyed before the next is built, so the folder can reach the second one only
    // through what was stored.
    TAddForm form(nullptr);
    form.show();
    form.AddShellExplorerTreeView->SelectPath(Scratch("last used"));
    EXPECT_TRUE(form.AddFolderAquaButton->Enabled());
  }
  TAddForm again(nullptr);
  again.show();
  EXPECT_EQ(again.AddShellExplorerTreeView->GetSelectedPath(), Scratch("last used"));
}

TEST_F(AddDialogTest, AClickOnATreeFolderListsItsFiles) {
  std::filesystem::create_directories(Scratch("pick"));
  MakeFile(Scratch("pick/one.txt"));
  TAddForm form(nullptr);
  form.show();
  // A mouse click rather than SelectPath, to cover the path from the tree to the file list.
  // Without the click the checks below mean nothing, hence ASSERT.
  ASSERT_TRUE(testing::ClickTreeFolder(*form.AddShellExplorerTreeView, Scratch(), Scratch("pick")));
  EXPECT_EQ(form.AddShellExplorerListView->Directory(), Scratch("pick"));
  EXPECT_TRUE(form.AddFolderAquaButton->Enabled());
}

// The list offers the files of the folder clicked, hidden ones too; its
// folders are picked in the tree, which shows hidden folders as well.
TEST_F(AddDialogTest, HiddenEntriesShowAndTheFileListHoldsOnlyFiles) {
  std::filesystem::create_directories(Scratch("pick/sub"));
  std::filesystem::create_directories(Scratch("pick/.dots"));
  MakeFile(Scratch("pick/one.txt"));
  MakeFile(Scratch("pick/.hidden.txt"));
  TAddForm form(nullptr);
  form.show();
  ASSERT_TRUE(testing::ClickTreeFolder(*form.AddShellExplorerTreeView, Scratch(), Scratch("pick")));
  TShellExplorerListView& list = *form.AddShellExplorerListView;
  // Loads the whole folder first so that the count below covers every file.
  list.FetchAllItems();
  std::vector<std::string> rows;
  for (int i = 0; i < list.ItemList.Count(); ++i) rows.push_back(list.ItemList.GetItem(i)->GetPath());
  // The order of the listing is not under test; sorted, ".hidden.txt" comes first because a dot
  // precedes letters.
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{Scratch("pick/.hidden.txt"), Scratch("pick/one.txt")}));
  EXPECT_TRUE(testing::ClickTreeFolder(*form.AddShellExplorerTreeView, Scratch("pick"), Scratch("pick/.dots")));
  EXPECT_EQ(list.Directory(), Scratch("pick/.dots"));
}

TEST_F(AddDialogTest, HeaderClicksSortTheFileListAndItsWidthsAreKept) {
  for (const char* name : {"b.txt", "c.txt", "a.txt"}) MakeFile(Scratch(name));
  const int widened = 170;
  {
    TAddForm form(nullptr);
    form.show();
    form.DropPaths({Scratch("b.txt"), Scratch("c.txt"), Scratch("a.txt")});
    ASSERT_EQ(form.AddFilesListView->ColumnText(0, 0), "b.txt") << "rows stay as added";
    QHeaderView* header = form.AddFilesListView->header();
    // Header mouse events also go to the viewport, and the positions below are in its coordinates.
    QWidget& bar = *header->viewport();
    const int y = header->height() / 2;
    auto click = [&](int column) {
      // The middle of the section keeps clear of the dividers, where a press would start a resize
      // instead of a sort.
      testing::Click(bar, QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, y));
    };
    auto names = [&] {
      std::vector<std::string> out;
      for (int i = 0; i < form.AddFilesListView->Items().Count(); ++i) {
        out.push_back(form.AddFilesListView->ColumnText(i, 0));
      }
      return out;
    };
    // "Name" starts as the sorted column, ascending: a click turns it round.
    click(0);
    EXPECT_EQ(names(), (std::vector<std::string>{"c.txt", "b.txt", "a.txt"}));
    click(0);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));

    // The divider after "Name", dragged to the right.
    const int edge = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    // One pixel inside the right end is still within the grip of the divider.
    testing::Press(bar, QPoint(edge, y));
    // Moves by the missing width: from 100, say, the pointer goes 70 to the right to reach 170.
    testing::Drag(bar, QPoint(edge + (widened - header->sectionSize(0)), y));
    testing::Release(bar, QPoint(edge + (widened - header->sectionSize(0)), y));
    ASSERT_EQ(form.AddFilesListView->ColumnWidth(0), widened);
  }
  TAddForm again(nullptr);
  again.show();
  // A new form has to take the width from the stored settings, as the widened header no longer
  // exists.
  EXPECT_EQ(again.AddFilesListView->ColumnWidth(0), widened);
}

}  // namespace
}  // namespace quarno
