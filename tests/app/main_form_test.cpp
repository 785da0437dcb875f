/*
 * Drives the program's main window through its public methods, menu items and tool bar controls,
 * and checks what the user would then see: titles, visible views, rows, status text and dialogs.
 * The fixture supplies a work folder, a player that runs a prepared script or answer when a dialog
 * opens, and a store of answers to message questions. Because dialogs are run inside the call that
 * opens them, a script or answer has to be set before the command is triggered. The table returned
 * by DialogCommands() is shared state, and tests swap its entries to stand in for real dialogs.
 * Tests that need a real archive build one with the zip tool and are skipped where it is not
 * installed.
 */
#include "app/main_form.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include "app/command_states.hpp"
#include "app/dialog_commands.hpp"
#include "app/dialogs/czip_key_dialogs.hpp"
#include "app/dialogs/extract_dialog.hpp"
#include "app/dialogs/password_dialog.hpp"
#include "controls/dialog/spin_edit.hpp"
#include "app/main_layout.hpp"
#include "app/view_pane.hpp"
#include "controls/aqua/aqua_button.hpp"
#include "controls/aqua/aqua_check_list.hpp"
#include "controls/aqua/aqua_combo_list.hpp"
#include "controls/engine_views/ark_list_view.hpp"
#include "controls/engine_views/ark_tree_view.hpp"
#include "controls/dialog/outlook_button.hpp"
#include "controls/furniture/flat_hint.hpp"
#include "platform/gui/colors.hpp"
#include "controls/furniture/splitter.hpp"
#include "controls/furniture/tool_bar.hpp"
#include "controls/menus/mru_file_list.hpp"
#include "engine/ark_dir.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/registry.hpp"
#include "platform/base/temp_folder.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "shell/shell_explorer_tree_view.hpp"
#include "tests/app/app_fixture.hpp"
#include "tests/app/main_form_fixture.hpp"
#include "tests/controls/storage/settings_fixture.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing::HaveZipPeer;
using testing::MainFormTest;
using testing::MakeZip;

TEST_F(MainFormTest, StartsInFileSystemModeOnTheHomeFolder) {
  TMainForm window;
  window.show();
  EXPECT_EQ(window.windowTitle().toStdString(), TMainForm::kIdleTitle);
  EXPECT_FALSE(window.ArchiveMode());
  EXPECT_TRUE(window.ShellExplorerListView1()->isVisible());
  EXPECT_TRUE(window.ShellExplorerTreeView1()->isVisible());
  EXPECT_FALSE(window.ArkListView1()->isVisible());
  // Both paths are normalised by their text alone, so a spelling such as /home/./u matches
  // /home/u, but symbolic links are not resolved. HOME has to be set, since a null pointer from
  // getenv cannot make a path.
  EXPECT_EQ(fs::path(window.ShellExplorerListView1()->Directory()).lexically_normal(),
            fs::path(std::getenv("HOME")).lexically_normal());
  EXPECT_FALSE(window.ToolBars().Button("ExtractAquaButton")->Enabled());
  EXPECT_TRUE(window.MainMenu().Item("BatchAddMenuItem")->isEnabled());
  EXPECT_EQ(window.ToolBars().views->Items().size(), 5);
  for (const char* menu : {"File", "Edit", "Actions", "Tools", "Configuration", "Bookmarks", "Help"}) {
    EXPECT_NE(window.MainMenu().Menu(menu), nullptr) << menu;
  }
}

// The window's buttons and items follow the command table for every kind of
// archive the engine knows.
TEST_F(MainFormTest, EnableMenuButtonSetsEveryControlByTheTable) {
  TMainForm window;
  window.show();
  for (const char* name : {"a.zip", "a.cab", "a.tar", "a.tgz", "a.lzh", "a.rs", "a.uue", "a.pak",
                           "SETUP.EXE", "a.unknown"}) {
    // Open comes before closed for each name, so the closed pass also checks that controls
    // switched on by an open archive are switched back.
    for (bool open : {true, false}) {
      SCOPED_TRACE(std::string(name) + (open ? " open" : " closed"));
      // Only the name is set and no file is made, so the states checked here rest on the name and
      // the open flag.
      window.ArkDir1().SetArchiveName(work_ + name);
      window.EnableMenuButton(open);
      // The expected states come from the same function and inputs as the command table, so this
      // test proves that the table reaches the controls. It does not prove that the table itself
      // is right.
      const TCommandStates s = ComputeCommandStates(CommandInputsFor(window.ArkDir1(), open));
      const TMainToolBars& bars = window.ToolBars();
      const TMainMenu& menu = window.MainMenu();
      EXPECT_EQ(window.ArchiveMode(), open);
      EXPECT_EQ(bars.Button("AddAquaButton")->Enabled(), s.add);
      EXPECT_EQ(menu.Item("AddFilesMenuItem")->isEnabled(), s.add);
      EXPECT_EQ(menu.Item("HotEditMenuItem")->isEnabled(), s.add);
      EXPECT_EQ(bars.Button("ExtractAquaButton")->Enabled(), s.extract);
      EXPECT_EQ(menu.Item("ExtractFilesMenuItem")->isEnabled(), s.extract);
      EXPECT_EQ(bars.Button("DeleteAquaButton")->Enabled(), s.del);
      EXPECT_EQ(bars.Button("ExeAquaButton")->Caption().toStdString(), s.sfx_caption);
      EXPECT_EQ(bars.Button("TestAquaButton")->Enabled(), s.test);
      EXPECT_EQ(menu.Item("ZipToExeMenuItem")->isEnabled(), s.zip_to_exe);
      EXPECT_EQ(menu.Item("ExeToZipMenuItem")->isEnabled(), s.exe_to_zip);
      EXPECT_EQ(menu.Item("CloseArchiveMenuItem")->isEnabled(), open);
      EXPECT_EQ(menu.Item("MergeArchivesMenuItem")->isEnabled(), !open);
      // Cut and Wipe trade places: Cut shows only while browsing files, Wipe only inside an
      // archive. Visibility is tested here, where most other items are only disabled.
      EXPECT_EQ(menu.Item("CutMenuItem")->isVisible(), !open);
      EXPECT_EQ(menu.Item("WipeArchiveMenuItem")->isVisible(), open);
      EXPECT_EQ(bars.Button("ListAquaButton")->Enabled(), open);
      // The views bar loses one entry while an archive is open, going from five to four.
      EXPECT_EQ(bars.views->Items().size(), open ? 4 : 5);
    }
  }
}

TEST_F(MainFormTest, OpensListsSortsSelectsAndClosesAZip) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  // The sizes 2, 0, 5000 and 5 all differ, so the sort order below has one right answer. The
  // member in docs shows that the list also holds files from subfolders.
  const std::string zip = MakeZip(work_, "set.zip",
                                  {{"small.txt", "ab"},
                                   {"empty.txt", ""},
                                   {"big.txt", std::string(5000, 'x')},
                                   {"docs/inner.txt", "inner"}});
  ASSERT_FALSE(zip.empty());
  TMainForm window;
  // The archive is handed over before the first show, and the window is expected to have opened it
  // by the time it is on screen.
  window.SetCommandLineArchive(zip);
  window.show();
  ASSERT_TRUE(OnScreen(window));
  ASSERT_TRUE(window.ArchiveMode());
  EXPECT_EQ(window.windowTitle().toStdString(), "Quarno 1.2 - " + zip);
  EXPECT_TRUE(window.ArkListView1()->isVisible());
  EXPECT_FALSE(window.ShellExplorerListView1()->isVisible());
  // Four files give four rows; docs gets no row of its own.
  EXPECT_EQ(window.ArkListView1()->RowCount(), 4);
  EXPECT_TRUE(window.ToolBars().Button("ExtractAquaButton")->Enabled());

  // Size twice: descending, with the empty member ("?") sorted as lowest.
  window.SortMembersBy(TArkListView::kSizeColumn);
  // The second call on the same column turns the order round: 5000, 5, 2, then the empty member,
  // so big.txt is row 0 and the question mark is row 3.
  window.SortMembersBy(TArkListView::kSizeColumn);
  EXPECT_EQ(window.ArkListView1()->CellText(0, TArkListView::kNameColumn), "big.txt");
  EXPECT_EQ(window.ArkListView1()->CellText(3, TArkListView::kSizeColumn), "?");

  window.SelectAll();
  EXPECT_EQ(window.ArkDir1().SelectedCount(), 4);
  EXPECT_EQ(window.StatusText(), "4 files selected");
  SelectOnly(window, "inner.txt");
  // With one of four rows selected, inverting leaves the other three, and inner.txt itself must
  // drop out.
  window.InvertSelection();
  EXPECT_EQ(window.ArkDir1().SelectedCount(), 3);
  EXPECT_EQ(window.ArkListView1()->IsRowSelected(Row(window, "inner.txt")), false);

  // Closing has to undo all of the archive view: mode, title, visible list and the rows, which
  // must not linger for the next archive.
  window.CloseArchive();
  EXPECT_FALSE(window.ArchiveMode());
  EXPECT_EQ(window.windowTitle().toStdString(), TMainForm::kIdleTitle);
  EXPECT_TRUE(window.ShellExplorerListView1()->isVisible());
  EXPECT_EQ(window.ArkListView1()->RowCount(), 0);
}

TEST_F(MainFormTest, BadArchivesLeaveAMessageAndAUsableWindow) {
  const std::string damaged = work_ + "damaged.zip";
  // PK\3\4 is the signature that starts a zip entry, but plain text follows it, so the file looks
  // like a zip only at its first four bytes. The temporary stream is destroyed at the end of the
  // statement, which flushes and closes the file before the window opens it.
  std::ofstream(damaged, std::ios::binary) << "PK\3\4 this is not really a zip";
  TMainForm window;
  window.show();
  window.OpenArchive(damaged);
  EXPECT_TRUE(fs::exists(damaged));  // nothing deleted
  EXPECT_FALSE(window.StatusText().empty());
  EXPECT_EQ(window.ArkListView1()->RowCount(), 0);

  // The second failure follows the first on the same window, without closing in between, so a
  // failed open must not block the next one.
  window.OpenArchive(work_ + "vanished.zip");
  EXPECT_NE(window.StatusText().find(work_ + "vanished.zip does not exist."), std::string::npos)
      << window.StatusText();
  window.CloseArchive();
  EXPECT_FALSE(window.ArchiveMode());
}

TEST_F(MainFormTest, AnErrorInACommandIsShownAndTheWindowGoesOn) {
  // The exception starts inside a menu command, so it has to be caught before it reaches Qt's
  // event handling, which does not support exceptions passing through it. Its text must come back
  // as a message.
  DialogCommands().About = [](TMainForm&) { throw EInOutError("disk gone"); };
  TMainForm window;
  window.show();
  window.MainMenu().Item("AboutMenuItem")->trigger();
  // Stops the test here if no message came, because back() on an empty list is undefined.
  ASSERT_FALSE(answers_.Questions().empty());
  EXPECT_EQ(answers_.Questions().back().text, "disk gone");

  // A command without its dialog says so and does nothing else.
  DialogCommands().Options = nullptr;
  window.MainMenu().Item("OptionsMenuItem")->trigger();
  EXPECT_NE(window.StatusText().find("not available"), std::string::npos);
}

TEST_F(MainFormTest, LayoutRuleAndAlwaysOnTop) {
  struct Case {
    int bar, width;
  };
  // Bars of 100 and 529 both give 64, so the control stops shrinking on narrow bars; 800 and 1617
  // show it growing with the bar.
  for (const Case c : {Case{800, 97}, Case{529, 64}, Case{100, 64}, Case{1617, 200}}) {
    EXPECT_EQ(ToolControlWidth(c.bar), c.width) << c.bar;
  }
  // A pane of 200 in a width of 800 takes a quarter, which is 250 of 1000. An old width of 0 has
  // no ratio to keep, so the pane stays at 200 and nothing is divided by zero.
  EXPECT_EQ(KeepPaneRatio(1000, 200, 800), 250);
  EXPECT_EQ(KeepPaneRatio(1000, 200, 0), 200);

  TMainForm window;
  window.show();
  window.resize(1000, 700);
  // Called directly so that the widths below do not depend on when a resize event arrives. The
  // bar's width is read only afterwards.
  window.FormResize();
  const int w = ToolControlWidth(window.ToolBars().main->width());
  EXPECT_EQ(window.ToolBars().Button("NewAquaButton")->width(), w);
  EXPECT_EQ(window.ToolBars().font_size->width(), w / 2);

  // The tree pane keeps its share of the back panel when the window grows.
  const double share = double(window.PanelTree()->width()) / window.PanelTree()->parentWidget()->width();
  window.resize(1400, 700);
  window.FormResize();
  const double grown = double(window.PanelTree()->width()) / window.PanelTree()->parentWidget()->width();
  // Widths are whole pixels, so the share cannot stay exactly equal; one hundredth leaves room for
  // the rounding.
  EXPECT_NEAR(grown, share, 0.01);

  window.MainMenu().Item("AlwaysOnTopMenuItem")->trigger();
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  window.MainMenu().Item("AlwaysOnTopMenuItem")->trigger();
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(MainFormTest, AClosedWindowComesBackAsItWas) {
  {
    // This window is closed and destroyed before the next one is built, so the state can reach the
    // second window only through stored settings.
    TMainForm window;
    window.show();
    window.Splitter2()->SetMaximized(true);
    window.ToolBars().additional->SetMaximized(false);
    window.ToolBars().views->SetItemIndex(2);
    window.MainMenu().Item("AlwaysOnTopMenuItem")->setChecked(true);
    window.close();
  }
  TMainForm again;
  again.show();
  EXPECT_TRUE(again.Splitter2()->Maximized());
  EXPECT_FALSE(again.ToolBars().additional->Maximized());
  EXPECT_TRUE(again.MainMenu().Item("AlwaysOnTopMenuItem")->isChecked());
  // Checks the window flag as well as the menu mark, since restoring the tick alone would leave
  // the window not on top.
  EXPECT_TRUE(again.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}


TEST_F(MainFormTest, EngineEventsReachTheStatusBarAndThePasswordAndKeyDialogs) {
  TMainForm window;
  window.show();
  TArkDir& engine = window.ArkDir1();
  // The engine's event handlers are called by hand, with no sender, so no archive is needed to
  // test what the window does with them.
  engine.OnCMessage(nullptr, 0, "Testing archive");
  EXPECT_EQ(window.StatusText(), "Testing archive");

  // The password dialog: OK gives its edit's text, Cancel an empty password.
  std::string password = "old";
  // The script runs while the event call below is waiting for the dialog, and done() ends it. The
  // cast is unchecked and relies on the password dialog being the one that opens.
  dialogs_.Play([](TDialogForm& dialog) {
    auto& form = static_cast<TPasswordForm&>(dialog);
    EXPECT_EQ(form.PasswordLabel->Caption(), "secret.txt");
    form.PasswordEdit->setText("typed");
    form.done(mrOk);
  });
  engine.OnCPassword(nullptr, "a.zip", "secret.txt", password);
  EXPECT_EQ(password, "typed");
  dialogs_.Play([](TDialogForm& dialog) { dialog.done(mrCancel); });
  // The password still holds "typed" from the step before, so an empty result proves that Cancel
  // clears it and does not merely leave it alone.
  engine.OnCPassword(nullptr, "a.zip", "secret.txt", password);
  EXPECT_EQ(password, "");
  ASSERT_GE(dialogs_.Shown().size(), 2u);
  EXPECT_EQ(dialogs_.Shown().back(), "TPasswordForm");

  // The key dialog: OK gives its three values rounded, Cancel keeps the keys.
  int k1 = 1, k2 = 2, k3 = 3;
  dialogs_.Play([](TDialogForm& dialog) { dialog.done(mrCancel); });
  engine.OnCCrytoEvent(nullptr, k1, k2, k3);
  EXPECT_EQ(std::tie(k1, k2, k3), std::make_tuple(1, 2, 3));
  dialogs_.Play([](TDialogForm& dialog) {
    auto& form = static_cast<TCryptoZipDecryptForm&>(dialog);
    // 10.4 becomes 10 and 20.6 becomes 21. The second value tells rounding from cutting off, which
    // would give 20.
    form.VxSpinEdit1->SetValue(10.4);
    form.VxSpinEdit2->SetValue(20.6);
    form.VxSpinEdit3->SetValue(30);
    form.done(mrOk);
  });
  engine.OnCCrytoEvent(nullptr, k1, k2, k3);
  EXPECT_EQ(std::tie(k1, k2, k3), std::make_tuple(10, 21, 30));

  // Without a password dialog, the message seam's password question asks.
  DialogCommands().AskPassword = nullptr;
  answers_.AnswerPassword("from seam", mrOk);
  engine.OnCPassword(nullptr, "a.zip", "secret.txt", password);
  EXPECT_EQ(password, "from seam");

  // This entry answers without opening a dialog; it returns true and its three values must arrive
  // in the caller's variables.
  DialogCommands().AskKeys = [](TMainForm&, int& a, int& b, int& c) {
    a = 7, b = 8, c = 9;
    return true;
  };
  engine.OnCCrytoEvent(nullptr, k1, k2, k3);
  EXPECT_EQ(std::tie(k1, k2, k3), std::make_tuple(7, 8, 9));
}

TEST_F(MainFormTest, TreeSelectionFiltersTheListAndUpGoesToTheParent) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip =
      MakeZip(work_, "tree.zip", {{"top.txt", "t"}, {"docs/a.txt", "a"}, {"docs/b.txt", "b"}});
  ASSERT_FALSE(zip.empty());
  TMainForm window;
  window.SetCommandLineArchive(zip);
  window.show();
  ASSERT_TRUE(OnScreen(window));
  // With no folder chosen the list shows all three members, whatever folder they are in.
  ASSERT_EQ(window.ArkListView1()->RowCount(), 3);
  TARKTreeView* tree = window.ARKTreeView1();
  QTreeWidgetItem* docs = nullptr;
  for (int i = 0; i < tree->TopNode()->childCount(); ++i) {
    if (tree->TopNode()->child(i)->text(0) == "docs") docs = tree->TopNode()->child(i);
  }
  ASSERT_NE(docs, nullptr);
  // Making docs current is enough to filter the list, leaving docs/a.txt and docs/b.txt.
  tree->setCurrentItem(docs);
  EXPECT_EQ(window.ArkListView1()->RowCount(), 2);
  window.Up();
  EXPECT_EQ(tree->currentItem(), tree->TopNode());
  EXPECT_EQ(window.ArkListView1()->RowCount(), 1);  // the members at the top only
  // No selection is not the same as having the top node selected: the top node shows only top.txt,
  // while no selection lifts the filter and brings back all three.
  tree->clearSelection();
  EXPECT_EQ(window.ArkListView1()->RowCount(), 3);
}

TEST_F(MainFormTest, RecentListsRememberOpenedArchivesAndBookmarks) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "recent.zip", {{"x.txt", "x"}});
  ASSERT_FALSE(zip.empty());
  TMainForm window;
  window.show();
  window.OpenArchive(zip);
  const auto& history = window.MRUFileList1()->Items();
  EXPECT_NE(std::find(history.begin(), history.end(), zip), history.end());
  window.MainMenu().Item("AddBookmarkMenuItem")->trigger();
  const auto& bookmarks = window.MRUFileList2()->Items();
  EXPECT_NE(std::find(bookmarks.begin(), bookmarks.end(), zip), bookmarks.end());

  window.CloseArchive();
  // The click handler is called directly with a path that was never created, as for an archive
  // deleted since it was listed. The user must get a message and the window must stay out of
  // archive mode.
  window.MRUFileList1()->OnMRUItemClick(window.MRUFileList1(), work_ + "gone.zip");
  ASSERT_FALSE(answers_.Questions().empty());
  EXPECT_EQ(answers_.Questions().back().text,
            "Cannot open " + work_ + "gone.zip - the file has been deleted or moved");
  EXPECT_FALSE(window.ArchiveMode());
  window.MRUFileList2()->OnMRUItemClick(window.MRUFileList2(), zip);
  EXPECT_TRUE(window.ArchiveMode());

  // Open asks through the open dialog; a cancelled one changes nothing.
  window.CloseArchive();
  // The answer is set before the command because the dialog opens inside trigger(); false stands
  // for a cancelled dialog.
  dialogs_.AnswerFile("", false);
  window.MainMenu().Item("OpenArchiveMenuItem")->trigger();
  EXPECT_FALSE(window.ArchiveMode());
  dialogs_.AnswerFile(zip);
  window.MainMenu().Item("OpenArchiveMenuItem")->trigger();
  EXPECT_TRUE(window.ArchiveMode());
  ASSERT_FALSE(dialogs_.FileRequests().empty());
  EXPECT_EQ(dialogs_.FileRequests().back().title, "Open Archive");
}


TEST_F(MainFormTest, ViewBarSetsStylesAndFontsOfTheViews) {
  TMainForm window;
  window.show();
  // One style number is applied to both lists at once, though each has its own set of styles.
  // Style 4 is thumbnails for files and falls back to icons for archive members.
  window.SetViewStyle(4);
  EXPECT_EQ(window.ShellExplorerListView1()->ViewStyleEx(), gvsThumb);
  EXPECT_EQ(window.ArkListView1()->ViewStyle(), TListStyle::Icon);  // members have no thumbnails
  window.SetViewStyle(2);
  EXPECT_EQ(window.ShellExplorerListView1()->ViewStyleEx(), gvsList);
  EXPECT_EQ(window.ArkListView1()->ViewStyle(), TListStyle::List);
  window.SetViewStyle(3);
  EXPECT_EQ(window.ArkListView1()->ViewStyle(), TListStyle::Report);

  const TMainToolBars& bars = window.ToolBars();
  bars.font_size->SetText("14");
  // The handler is called by hand after the text is set, as a change by the user would do. The new
  // size must reach both the archive list and the folder tree.
  bars.font_size->OnChange(bars.font_size);
  EXPECT_EQ(window.ArkListView1()->font().pointSize(), 14);
  EXPECT_EQ(window.ShellExplorerTreeView1()->font().pointSize(), 14);
  bars.font_style->SetChecked(0, true);
  EXPECT_FALSE(window.ArkListView1()->font().bold());  // the style waits until its list is left
  // Leaving the list applies the ticked styles in one go, so several can be ticked without
  // redrawing the views for each.
  bars.font_style->OnExit(bars.font_style);
  EXPECT_TRUE(window.ArkListView1()->font().bold());
  EXPECT_TRUE(window.ARKTreeView1()->font().bold());
}


// The window's flat hint serves every hint of the program: resting the
// pointer on a places button of the extract dialog, opened from the menu,
// shows its hint in the flat window, in the window's hint colour, beside the
// pointer; a click puts it away.
TEST_F(MainFormTest, HintsShowInTheFlatHintWindow) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "h.zip", {{"a.txt", "A"}});
  ASSERT_FALSE(zip.empty());
  // shown owns the window, so it has to outlive the reference taken from it.
  auto shown = WindowOn(zip);
  TMainForm& window = *shown;
  ASSERT_NE(window.FlatHint1(), nullptr);
  EXPECT_EQ(TFlatHint::Current(), window.FlatHint1());

  // The checks inside the script would be skipped without a word if the dialog never opened; this
  // flag makes that a failure.
  bool played = false;
  dialogs_.Play([&](TDialogForm& dialog) {
    played = true;
    auto& form = static_cast<TExtractForm&>(dialog);
    // Side by side, so the pointer is over the dialog and nothing else.
    window.setGeometry(0, 0, 200, 200);
    form.move(window.frameGeometry().right() + 20, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TOutlookBtn* desktop = form.PlaceButton(TFolderDialog::kDesktop);
    QTest::mouseMove(desktop, QPoint(10, 10));
    // The first move brings the pointer onto the button and the second moves it within the button.
    // Its end point, 12,12, is the one used for the position checks below.
    QTest::mouseMove(desktop, QPoint(12, 12));
    TFlatHint& hint = *window.FlatHint1();
    // The hint appears only after a delay, and its window may not exist until then, so the pointer
    // is tested before visibility.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hint.Window() && hint.Window()->isVisible(); }));
    TFlatHintWindow& shown_hint = *hint.Window();
    EXPECT_EQ(shown_hint.Text(), desktop->toolTip().toStdString());
    EXPECT_EQ(hint.HintControl(), desktop);
    const QPoint pointer = desktop->mapToGlobal(QPoint(12, 12));
    const QRect at = shown_hint.geometry();
    // The hint's centre may be at most its width plus its height away from the pointer, counted
    // along both axes. A hint of 100 by 20 must therefore lie within 120.
    EXPECT_LE((at.center() - pointer).manhattanLength(), at.width() + at.height())
        << "beside the pointer";
    EXPECT_FALSE(at.contains(pointer)) << "never under it";
    const QImage drawn = shown_hint.grab().toImage();
    // Row 1 lies just inside the one-pixel frame and above the text, so it shows the plain
    // background; the corner pixel belongs to the frame.
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, 1), ToQColor(clInfoBk));
    EXPECT_EQ(drawn.pixelColor(0, 0), ToQColor(clBlack)) << "the frame";
    QTest::mouseClick(desktop, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_FALSE(shown_hint.isVisible());
    // Ends the dialog so that trigger() below can return.
    form.done(mrCancel);
  });
  window.MainMenu().Item("ExtractFilesMenuItem")->trigger();
  EXPECT_TRUE(played);
}

TEST_F(MainFormTest, OffersTheAssociationDialogAtFirstShowUnlessTurnedOff) {
  {
    TMainForm window;
    window.show();
    window.hide();
    window.show();  // only the first showing asks
  }
  EXPECT_EQ(std::count(dialogs_.Shown().begin(), dialogs_.Shown().end(), "TAssociationForm"), 1);
  {
    // The setting is written, and the registry object gone, before the second window is built and
    // looks for it.
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey("\\Software\\Quarno\\General", true));
    registry.WriteBool("AssocShowAgain", false);
  }
  TMainForm again;
  again.show();
  // Shown() keeps the dialogs of the whole test, so a count still at 1 means the second window did
  // not ask.
  EXPECT_EQ(std::count(dialogs_.Shown().begin(), dialogs_.Shown().end(), "TAssociationForm"), 1);
}

}  // namespace
}  // namespace quarno
