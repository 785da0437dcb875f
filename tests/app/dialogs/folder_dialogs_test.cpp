/*
 * Checks the extract, browse-folder and scan windows together with the plain folder functions
 * beneath them. A folder typed or picked is expected back in one normalised form with a separator
 * at its end, whether it came from the edit, the tree, the places bar or the history. Windows are
 * either shown directly and clicked, or played by a script queued on runner_ before ShowDialog.
 * Answers to message and input boxes must be queued before the press that asks for them. Settings
 * can be written before a form is built and read once it is gone.
 */
#include <filesystem>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "app/dialogs/browse_folder_dialog.hpp"
#include "app/dialogs/extract_dialog.hpp"
#include "app/dialogs/folder_history.hpp"
#include "app/dialogs/folder_rules.hpp"
#include "app/dialogs/scan_dialog.hpp"
#include "controls/dialog/outlook_button.hpp"
#include "platform/gui/colors.hpp"
#include "platform/gui/geometry.hpp"
#include "tests/app/dialogs/dialog_fixture.hpp"

namespace quarno {
namespace {

using FolderDialogTest = testing::DialogTest;

// A size moves from MB to GB at exactly 1073741824 bytes. One byte less is still printed in MB and
// rounds up to 1024.00, while its share of the total, just under 100%, is cut down to 99%. A total
// of zero gives 0% instead of a division.
TEST(FolderRules, FreeSpaceLineFormatsMegaAndGigaBytesAndNeverDividesByZero) {
  struct Case {
    std::uint64_t free_bytes, total_bytes;
    const char* line;
  } cases[] = {
      {1073741824ull, 4294967296ull, "Drive / has 1.00 GB free of 4.00 GB total (25% free)"},
      {1073741823ull, 1073741824ull, "Drive / has 1024.00 MB free of 1.00 GB total (99% free)"},
      {524288000ull, 0, "Drive / has 500.00 MB free of 0.00 MB total (0% free)"},
      {0, 0, "Drive / has 0.00 MB free of 0.00 MB total (0% free)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FreeSpaceLine("/", c.free_bytes, c.total_bytes), c.line);
  }
}

// Blanks around the path go, a separator is added where none ends it, and blanks or quotes inside
// a name stay, since both are legal there. Blank input gives an empty string rather than "/", so
// it cannot be taken for the root folder.
TEST(FolderRules, TypedFoldersAreTrimmedAndEndInOneSeparator) {
  EXPECT_EQ(NormalizeFolder("  /out/new  "), "/out/new/");
  EXPECT_EQ(NormalizeFolder("/out/new/"), "/out/new/");
  EXPECT_EQ(NormalizeFolder("/a b/c\"d/"), "/a b/c\"d/");
  EXPECT_EQ(NormalizeFolder("   "), "");
}

// A places button clicked where the user clicks it: the middle of its picture.
void ClickPlace(TFolderDialog& form, TFolderDialog::Place place) {
  TOutlookBtn* button = form.PlaceButton(place);
  QTest::mouseClick(button, Qt::LeftButton, {}, ToQRect(button->GlyphRect()).center());
}

TEST_F(FolderDialogTest, HistoryKeepsFiveMostRecentFirstAndMovesARepeatToTheTop) {
  std::vector<std::string> history;
  // Six folders go into a list of five, so the oldest, /1/, drops out.
  for (const char* folder : {"/1/", "/2/", "/3/", "/4/", "/5/", "/6/"}) PushFolder(history, folder);
  EXPECT_EQ(history, (std::vector<std::string>{"/6/", "/5/", "/4/", "/3/", "/2/"}));
  // A folder already in the list is moved, not added: the length stays five and /2/ is not pushed
  // out.
  PushFolder(history, "/4/");
  EXPECT_EQ(history, (std::vector<std::string>{"/4/", "/6/", "/5/", "/3/", "/2/"}));
  SaveFolderHistory(history);
  EXPECT_EQ(Read("Software\\Quarno\\Folders", "F0"), "/4/");
  EXPECT_EQ(Read("Software\\Quarno\\Folders", "F4"), "/2/");
  EXPECT_EQ(Read("Software\\Quarno\\Folders", "F5"), "<missing>");
  EXPECT_EQ(LoadFolderHistory(), history);
}

TEST_F(FolderDialogTest, ANewFolderTypedWithSlashesIsMadeOnYesAndKeptOnNo) {
  struct Case {
    int answer;
    TModalResult result;
    bool made;
  } cases[] = {{IDYES, mrOk, true}, {IDNO, mrNone, false}};
  for (const Case& c : cases) {
    // The Yes case makes the folder, so it is removed first; otherwise the No case would find it
    // there and have nothing to ask.
    std::filesystem::remove_all(Scratch("out"));
    // Two blanks in front, a doubled slash and no slash at the end: the edit, the question and the
    // history must show the cleaned path.
    const std::string typed = "  " + Scratch("out//new");
    boxes_.Clear();
    boxes_.Answer(c.answer);
    std::string edit_after;
    runner_.Play([&](TDialogForm& dialog) {
      auto& form = static_cast<TExtractForm&>(dialog);
      form.DirectoryEdit()->setText(QString::fromStdString(typed));
      Press(form.OkButton());
      // Read straight after the press, while the script still holds the form, to show that OK
      // rewrites the edit even when the answer is No.
      edit_after = form.Folder();
    });
    TExtractForm form;
    EXPECT_EQ(ShowDialog(form), c.result);
    EXPECT_EQ(edit_after, Scratch("out/new/"));
    EXPECT_EQ(std::filesystem::is_directory(Scratch("out/new")), c.made);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Folder <" + Scratch("out/new/") + "> does not exist. Create now?");
    if (c.made) {
      EXPECT_EQ(form.History().front(), Scratch("out/new/"));
    }
  }
}

TEST_F(FolderDialogTest, BadFoldersKeepTheDialogOpenWithTheirMessage) {
  MakeFile(Scratch("plain"));
  std::filesystem::create_directories(Scratch("locked"));
  // Read and search rights without write: the folder exists and can be opened, but nothing can be
  // made in it.
  std::filesystem::permissions(Scratch("locked"), std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_exec);
  const bool root = ::geteuid() == 0;  // root writes anywhere: the lock proves nothing
  struct Case {
    std::string typed;
    bool asks;  // a file in the folder's place is refused without asking
    const char* message;
  } cases[] = {
      {Scratch("plain"), false, "Unable to create requested directory."},
      {Scratch("plain/under"), true, "Unable to create requested directory."},
  };
  for (const Case& c : cases) {
    boxes_.Clear();
    // A path under a file does not exist yet, so the create question comes first and needs its
    // Yes; making it then fails because the parent is a file.
    if (c.asks) boxes_.Answer(IDYES);
    runner_.Play([&](TDialogForm& dialog) {
      auto& form = static_cast<TExtractForm&>(dialog);
      form.DirectoryEdit()->setText(QString::fromStdString(c.typed));
      Press(form.OkButton());
    });
    TExtractForm form;
    EXPECT_EQ(ShowDialog(form), mrNone) << c.typed;
    ASSERT_FALSE(Messages().empty()) << c.typed;
    EXPECT_EQ(Messages().back(), c.message);
  }
  if (!root) {
    boxes_.Clear();
    runner_.Play([&](TDialogForm& dialog) {
      auto& form = static_cast<TExtractForm&>(dialog);
      form.DirectoryEdit()->setText(QString::fromStdString(Scratch("locked")));
      Press(form.OkButton());
    });
    TExtractForm form;
    EXPECT_EQ(ShowDialog(form), mrNone);
    // The whole list is compared: a folder that exists brings no create question, just the
    // refusal.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Unable to write to the folder <" +
                                                    Scratch("locked/") + ">."}));
  }
}

TEST_F(FolderDialogTest, AnEmptyEditDisablesOkAndTheFolderButtons) {
  TBrowseFolderForm form;
  form.show();
  EXPECT_FALSE(form.Folder().empty());  // the tree's folder on showing
  EXPECT_TRUE(form.OkButton()->Enabled());
  form.DirectoryEdit()->clear();
  EXPECT_FALSE(form.OkButton()->Enabled());
  EXPECT_FALSE(form.NewFolderAquaButton()->Enabled());
  // Press reports false for a disabled button, so the window cannot be confirmed without a folder.
  EXPECT_FALSE(Press(form.OkButton()));
}

TEST_F(FolderDialogTest, PlacesSelectTheirFolderAndTheHistoryReplacesTheTree) {
  // Stored before the form is built, so that its history list has these two entries: index 0 is
  // the scratch folder, index 1 is /tmp/.
  SaveFolderHistory({Scratch(), "/tmp/"});
  TBrowseFolderForm form;
  form.show();
  ClickPlace(form, TFolderDialog::kFavorites);
  EXPECT_EQ(form.Folder(), Scratch("fav/"));
  EXPECT_TRUE(form.PlaceButton(TFolderDialog::kFavorites)->DownButton());
  EXPECT_FALSE(form.PlaceButton(TFolderDialog::kRoot)->DownButton());
  ClickPlace(form, TFolderDialog::kRoot);
  EXPECT_EQ(form.Folder(), "/");
  EXPECT_FALSE(form.StatusLine()->text().isEmpty());
  EXPECT_FALSE(form.PlaceButton(TFolderDialog::kFavorites)->DownButton());
  ClickPlace(form, TFolderDialog::kHistory);
  EXPECT_TRUE(form.FoldersListView()->isVisible());
  EXPECT_FALSE(form.Tree()->isVisible());
  EXPECT_EQ(form.FoldersListView()->topLevelItemCount(), 2);
  form.ClickHistory(1);
  EXPECT_EQ(form.Folder(), "/tmp/");
  form.DoubleClickHistory(0);
  EXPECT_EQ(form.result(), mrOk);
  EXPECT_EQ(form.Folder(), Scratch());
}

TEST_F(FolderDialogTest, AClickOnATreeFolderMakesItTheExtractFolder) {
  std::filesystem::create_directories(Scratch("from/out"));
  TExtractForm form;
  form.show();
  ASSERT_TRUE(testing::ClickTreeFolder(*form.Tree(), Scratch("from"), Scratch("from/out")));
  EXPECT_EQ(form.Folder(), Scratch("from/out/"));
  EXPECT_EQ(form.DirectoryEdit()->text().toStdString(), Scratch("from/out/"));
  EXPECT_TRUE(form.OkButton()->Enabled());
}

TEST_F(FolderDialogTest, AHiddenFolderCanBeTheExtractFolder) {
  std::filesystem::create_directories(Scratch("from/.out"));
  TExtractForm form;
  form.show();
  // ClickTreeFolder returns false when the tree has no node for the path, so this fails if names
  // starting with a dot are left out of the tree.
  ASSERT_TRUE(testing::ClickTreeFolder(*form.Tree(), Scratch("from"), Scratch("from/.out")));
  EXPECT_EQ(form.Folder(), Scratch("from/.out/"));
}

TEST_F(FolderDialogTest, NewFolderIsMadeInTheSelectedFolderOnceOnly) {
  TBrowseFolderForm form;
  form.show();
  form.SetFolder(Scratch());
  boxes_.AnswerInput("made here");
  Press(form.NewFolderAquaButton());
  EXPECT_TRUE(std::filesystem::is_directory(Scratch("made here")));
  // The parent node is read again and the new folder chosen in the tree.
  EXPECT_EQ(form.Tree()->GetSelectedPath(), Scratch("made here"));
  EXPECT_EQ(form.Folder(), Scratch("made here/"));
  // The new folder is now the selected one. Going back to its parent makes the second press meet
  // the same name; without this it would make "made here" inside "made here".
  form.SetFolder(Scratch());
  boxes_.AnswerInput("made here");
  Press(form.NewFolderAquaButton());
  EXPECT_EQ(Messages().back(), "Folder could not be created, it already exists");
}

TEST_F(FolderDialogTest, RenameAndDeleteActOnTheSelectedTreeFolder) {
  std::filesystem::create_directories(Scratch("old name"));
  std::filesystem::create_directories(Scratch("doomed"));
  TBrowseFolderForm form;
  form.show();

  form.SetFolder(Scratch("old name"));
  Press(form.RenameAquaButton());
  auto* editor = form.Tree()->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr) << "Rename edits the node's caption";
  editor->setText("new name");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(editor, &enter);
  QCoreApplication::processEvents();  // the view commits the edit once the key is handled
  EXPECT_TRUE(std::filesystem::is_directory(Scratch("new name")));
  EXPECT_FALSE(std::filesystem::exists(Scratch("old name")));

  // The shell asks first; No keeps the folder, Yes sends it to the trash and
  // the parent is chosen.
  struct Case {
    int answer;
    bool kept;
  } cases[] = {{IDNO, true}, {IDYES, false}};
  // No comes first because it leaves the folder in place for the Yes case to delete.
  for (const Case& c : cases) {
    boxes_.Clear();
    boxes_.Answer(c.answer);
    form.SetFolder(Scratch("doomed"));
    ASSERT_EQ(form.Folder(), Scratch("doomed/"));
    Press(form.DeleteAquaButton());
    EXPECT_EQ(std::filesystem::exists(Scratch("doomed")), c.kept);
    EXPECT_EQ(form.Folder(), c.kept ? Scratch("doomed/") : Scratch());
  }
}

TEST_F(FolderDialogTest, DesktopIsTheTreesFirstNodeEvenWithoutItsFolder) {
  // The user's desktop folder named but never made.
  struct DesktopDir {
    // Remembers the variable and points it at a path that does not exist. The form is built after
    // this object and destroyed before it, so it sees the changed value for its whole life.
    explicit DesktopDir(const std::string& path) {
      if (const char* old = std::getenv("XDG_DESKTOP_DIR")) saved = old;
      setenv("XDG_DESKTOP_DIR", path.c_str(), 1);
    }
    ~DesktopDir() {
      // Nothing saved means the variable was unset or blank before; it is then removed rather than
      // set to an empty string.
      if (saved.empty()) unsetenv("XDG_DESKTOP_DIR");
      else setenv("XDG_DESKTOP_DIR", saved.c_str(), 1);
    }
    std::string saved;
  } desktop(Scratch("no desktop here"));
  TBrowseFolderForm form;
  form.show();
  form.SetFolder(Scratch());
  ClickPlace(form, TFolderDialog::kDesktop);
  EXPECT_EQ(form.Tree()->Selected(), form.Tree()->FirstNode());
  EXPECT_EQ(form.Folder(), Scratch("no desktop here/"));
  EXPECT_TRUE(form.PlaceButton(TFolderDialog::kDesktop)->DownButton());
}

TEST_F(FolderDialogTest, ExtractOptionsAreStoredAndUnpackAllLevelsGovernsItsFolderBox) {
  {
    // OK is not pressed: the options must be in the store once this block has ended and the form
    // is gone.
    TExtractForm form;
    form.show();
    EXPECT_TRUE(form.ArcInArc2FolderAquaCheckBox->Enabled());
    // The box starts ticked, so one click unticks it, and the separate-folder box is disabled with
    // it.
    Click(form.ArcInArcAquaCheckBox);
    EXPECT_FALSE(form.ArcInArc2FolderAquaCheckBox->Enabled());
    Click(form.Ex2ArcNameAquaCheckBox);
    form.MaskEdit->setText("*.txt");
  }
  EXPECT_EQ(Read("Software\\Quarno\\Extract", "ArcInArcAquaCheckBox_Checked"), "False");
  EXPECT_EQ(Read("Software\\Quarno\\Extract", "Ex2ArcNameAquaCheckBox_Checked"), "True");
  EXPECT_EQ(Read("Software\\Quarno\\Extract", "MaskEdit_Text"), "*.txt");
  TExtractForm again;
  again.show();
  EXPECT_FALSE(again.ArcInArcAquaCheckBox->Checked());
  // The dependent box must be disabled from the loaded setting too, not just by a click.
  EXPECT_FALSE(again.ArcInArc2FolderAquaCheckBox->Enabled());
  EXPECT_TRUE(again.Ex2ArcNameAquaCheckBox->Checked());
}

TEST_F(FolderDialogTest, ThePlacesSplitterStaysBelow99AndBothFolderDialogsKeepItsState) {
  {
    TExtractForm form;
    form.show();
    QWidget* places = form.findChild<QWidget*>("PlacesPanel");
    ASSERT_NE(places, nullptr);
    form.Splitter()->SetControlSize(200);
    EXPECT_LT(places->width(), 99);
    const int tree_width = form.Tree()->width();
    form.Splitter()->SetMaximized(true);
    EXPECT_LE(places->width(), 1);
    // The folder controls take the room the places bar gave up.
    EXPECT_GT(form.Tree()->width(), tree_width);
    // The edit follows the width of its panel and stays 10 pixels narrower; a panel 300 wide gives
    // an edit of 290.
    EXPECT_EQ(form.DirectoryEdit()->width(), form.DirectoryEdit()->parentWidget()->width() - 10);
  }
  EXPECT_EQ(Read("Software\\Quarno\\Extract", "fxSplitter1_Maximized"), "True");
  {
    // The extract window stored the state, and the browse window must start from it; what the
    // browse window changes must in turn reach the next extract window.
    TBrowseFolderForm form;
    form.show();
    EXPECT_TRUE(form.Splitter()->Maximized());
    form.Splitter()->SetMaximized(false);
  }
  TExtractForm again;
  again.show();
  EXPECT_FALSE(again.Splitter()->Maximized());
  EXPECT_GT(again.findChild<QWidget*>("PlacesPanel")->width(), 1);
}

TEST_F(FolderDialogTest, ScanKeepsAFolderWithBlanksAsOneArgument) {
  Write("Software\\Quarno\\Config", "ScanNameEdit_Text", "/usr/bin/clamscan");
  // The quotes hold the blank inside --log together as one argument and are then dropped. The
  // folder is added as an argument of its own and not split, so "my files" needs no quotes.
  Write("Software\\Quarno\\Config", "ScanParamEdit_Text", "-r \"--log=/tmp/a b.log\"");
  TScanForm form;
  form.show();
  EXPECT_EQ(form.ScanCommand("/home/me/my files/"),
            (std::vector<std::string>{"/usr/bin/clamscan", "-r", "--log=/tmp/a b.log",
                                      "/home/me/my files/"}));
}

// The places bar of both folder dialogs: five picture buttons that show a
// border and their hover colour only under the pointer, and keep the place the
// folder is in drawn pressed however the mouse goes.
TEST_F(FolderDialogTest, PlacesBarButtonsLightUpUnderThePointerAndStayPressed) {
  TExtractForm extract;
  TBrowseFolderForm browse;
  for (TFolderDialog* form : {static_cast<TFolderDialog*>(&extract),
                              static_cast<TFolderDialog*>(&browse)}) {
    form->resize(600, 460);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    const QRect bar = form->findChild<QWidget*>("PlacesPanel")->geometry();
    int previous_bottom = 0;
    for (int i = 0; i < TFolderDialog::kPlaceCount; ++i) {
      TOutlookBtn* button = form->PlaceButton(static_cast<TFolderDialog::Place>(i));
      SCOPED_TRACE(button->Caption().toStdString());
      EXPECT_EQ(button->size(), QSize(86, 67));
      EXPECT_FALSE(button->Bitmap().isNull());
      EXPECT_FALSE(button->toolTip().isEmpty());
      EXPECT_GE(button->y(), previous_bottom) << "the buttons do not overlap";
      EXPECT_LE(button->geometry().right(), bar.width()) << "inside the bar";
      EXPECT_LE(button->geometry().bottom(), bar.height()) << "inside the bar";
      previous_bottom = button->geometry().bottom();
    }
    TOutlookBtn* root = form->PlaceButton(TFolderDialog::kRoot);
    ClickPlace(*form, TFolderDialog::kFavorites);  // root is not the place now
    // The pointer is parked on another button so that root starts without hover.
    QTest::mouseMove(form->PlaceButton(TFolderDialog::kFavorites), QPoint(2, 2));
    const QColor hover = ToQColor(0xFFCFCF);
    EXPECT_NE(root->grab().toImage().pixelColor(20, 3), hover) << "no colour before the pointer";
    // The pointer goes to the very pixel that is sampled, (20, 3). The same pixel is compared
    // before, during and after the hover, so a colour that stays behind is noticed.
    QTest::mouseMove(root, QPoint(20, 3));
    EXPECT_TRUE(root->Hovering());
    EXPECT_EQ(root->grab().toImage().pixelColor(20, 3), hover);
    QTest::mouseMove(form->PlaceButton(TFolderDialog::kFavorites), QPoint(2, 2));
    EXPECT_FALSE(root->Hovering());
    EXPECT_NE(root->grab().toImage().pixelColor(20, 3), hover);
    // Pressing the pressed place again leaves it pressed.
    ClickPlace(*form, TFolderDialog::kFavorites);
    EXPECT_TRUE(form->PlaceButton(TFolderDialog::kFavorites)->DownButton());
    form->hide();
  }
}

}  // namespace
}  // namespace quarno
