// What the window says when a command or an opening fails: the window started
// as the program starts it, commands triggered through their menu items,
// dialogs and message boxes answered through their seams, files checked on disk.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>

#include "app/command_launcher.hpp"
#include "app/command_outcome.hpp"
#include "app/dialogs/add_dialog.hpp"
#include "app/dialogs/checkout_dialog.hpp"
#include "app/dialogs/convert_merge_dialogs.hpp"
#include "app/dialogs/disk_span_dialogs.hpp"
#include "app/dialogs/extract_dialog.hpp"
#include "app/dialogs/remove_password_dialog.hpp"
#include "app/dialogs/repair_truncate_dialogs.hpp"
#include "app/dialogs/run_dialogs.hpp"
#include "app/dialogs/scan_dialog.hpp"
#include "app/dialogs/sfx_dialogs.hpp"
#include "app/main_block.hpp"
#include "app/member_drag.hpp"
#include "app/view_pane.hpp"
#include "app/tool_bars.hpp"
#include "controls/aqua/aqua_button.hpp"
#include "controls/aqua/aqua_check_control.hpp"
#include "controls/aqua/aqua_combo_list.hpp"
#include "engine/ark_dir.hpp"
#include "engine/engine_services.hpp"
#include "engine/spanning.hpp"
#include "platform/base/process.hpp"
#include "tests/app/main_form_fixture.hpp"
#include "tests/support/mouse_events.hpp"
#include "tests/support/noise_bytes.hpp"
#include "tests/support/scripted_drag.hpp"
#include "tests/support/wait_for.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing::HaveZipPeer;
using testing::MainFormTest;
using testing::MakeZip;
using testing::ReadFile;

void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A zip of the peer's whose member bad.txt has damaged data: it lists, but
// the member does not come out whole.
std::string ZipWithDamagedMember(const std::string& folder, const std::string& name) {
  const std::string zip =
      MakeZip(folder, name, {{"good.txt", "fine"}, {"bad.txt", std::string(4000, 'x') + "tail"}});
  if (zip.empty()) return zip;
  std::string bytes = ReadFile(zip);
  const size_t header = bytes.find("bad.txt");
  for (size_t i = header + 12; i < header + 20; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
  Write(zip, bytes);
  return zip;
}

class CommandOutcomeTest : public MainFormTest {
 protected:
  // The window's start installs the desktop's openers; here they only record.
  CommandOutcomeTest() : saved_services_(EngineServices()) {
    EngineServices() = TEngineServices{};
    EngineServices().OpenFolder = [this](TArkDir&, const std::string& folder) {
      opened_.push_back(folder);
      return opens_;
    };
    EngineServices().OpenFile = [this](TArkDir&, const std::string& file, const std::string&) {
      opened_.push_back(file);
      return opens_;
    };
  }
  ~CommandOutcomeTest() override { EngineServices() = saved_services_; }

  // The last message box, or an empty question when none was shown.
  ScriptedMessageBox::Question LastBox() const {
    return answers_.Questions().empty() ? ScriptedMessageBox::Question{} : answers_.Questions().back();
  }
  // The window as with nothing open.
  static void ExpectNothingOpen(TMainForm& window, const std::string& context) {
    EXPECT_EQ(window.windowTitle().toStdString(), TMainForm::kIdleTitle) << context;
    EXPECT_FALSE(window.ArchiveMode()) << context;
    EXPECT_EQ(window.ArkListView1()->RowCount(), 0) << context;
    EXPECT_TRUE(window.ShellExplorerListView1()->isVisible()) << context;
    for (const char* button : {"AddAquaButton", "ExtractAquaButton", "DeleteAquaButton", "ExeAquaButton",
                               "ConvertAquaButton", "CloseAquaButton", "TestAquaButton"}) {
      EXPECT_FALSE(window.ToolBars().Button(button)->Enabled()) << context << ": " << button;
    }
    for (const char* item : {"ExtractFilesMenuItem", "CloseArchiveMenuItem", "ZipToExeMenuItem"}) {
      EXPECT_FALSE(window.MainMenu().Item(item)->isEnabled()) << context << ": " << item;
    }
  }

  const TEngineServices saved_services_;
  std::vector<std::string> opened_;
  bool opens_ = true;  // whether the desktop's opener works
};

// A file given to the window that cannot be listed: a message box says why,
// the status bar keeps it, and the window stays as with nothing open. A zip
// that lists nothing is offered to the repair dialog.
TEST_F(CommandOutcomeTest, OpeningWhatCannotBeListedSaysWhyAndOpensNothing) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string good = MakeZip(work_, "good.zip", {{"a.txt", "alpha"}});
  const std::string truncated = MakeZip(work_, "cut.zip", {{"n.bin", testing::NoiseBytes(20000, 7)}});
  ASSERT_FALSE(truncated.empty());
  fs::resize_file(truncated, 9000);
  Write(work_ + "notes.zip", "just some notes, no archive\n");
  Write(work_ + "pack.7z", "7z\xBC\xAF\x27\x1C and more");
  const struct {
    std::string file;
    std::string says;
    bool offers_repair;
  } cases[] = {
      {work_ + "missing.zip", work_ + "missing.zip does not exist.", false},
      {work_ + "pack.7z", "no back-end for .7Z archives is built in.", false},
      {work_ + "notes.zip", "Listing " + work_ + "notes.zip failed.", true},
      {truncated, "Listing " + truncated + " failed.", true},
  };
  for (const auto& c : cases) {
    answers_.Clear();
    if (c.offers_repair) answers_.Answer(mrNo);
    const std::unique_ptr<TMainForm> window = StartMainWindow(c.file);
    // The start's message box comes once the window is painted.
    ASSERT_TRUE(testing::WaitFor([&] { return window->FirstPaintDone(); })) << c.file;
    const ScriptedMessageBox::Question box = LastBox();
    EXPECT_NE(box.text.find(c.says), std::string::npos) << c.file << "\n" << box.text;
    EXPECT_EQ(box.type, mtError) << c.file;
    EXPECT_EQ(box.buttons.Contains(mbYes), c.offers_repair) << c.file;
    EXPECT_NE(window->StatusText(), "Done") << c.file;
    EXPECT_NE(window->StatusText().find("failed"), std::string::npos) << window->StatusText();
    ExpectNothingOpen(*window, c.file);

    // An open archive is closed by a failed opening, not kept beside it.
    window->OpenArchive(good);
    ASSERT_TRUE(window->ArchiveMode());
    if (c.offers_repair) answers_.Answer(mrNo);
    window->OpenArchive(c.file);
    ExpectNothingOpen(*window, c.file + " after an open archive");
  }

  // Yes takes the zip to the repair dialog, filled in; the repaired copy opens.
  answers_.Clear();
  answers_.Answer(mrYes);
  const std::unique_ptr<TMainForm> window = StartMainWindow(truncated);
  // The question and the repair dialog come once the window is painted.
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TRepairZipForm&>(dialog);
    EXPECT_EQ(TextOf(form.ZipEdit), truncated);
    EXPECT_EQ(TextOf(form.SaveAsEdit), work_ + "cut_fixed.zip");
    Press(form.OkButton());
  });
  ASSERT_TRUE(testing::WaitFor([&] { return window->FirstPaintDone(); }));
  EXPECT_EQ(dialogs_.PendingScripts(), 0u);
  EXPECT_TRUE(fs::exists(work_ + "cut_fixed.zip"));
}

// Each command whose engine step fails: the message box names what failed
// and why, the status bar keeps it instead of "Done", and the archives and
// files on disk are as they were; what the command would have made is not.
TEST_F(CommandOutcomeTest, FailedCommandsSayWhatFailedAndChangeNothing) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string damaged = ZipWithDamagedMember(work_, "damaged.zip");
  ASSERT_FALSE(damaged.empty());
  fs::create_directories(work_ + "src");
  Write(work_ + "src/a.txt", "alpha");
  ASSERT_EQ(std::system(("cd '" + work_ + "src' && zip -q -P secret ../locked.zip a.txt").c_str()), 0);
  const std::string locked = work_ + "locked.zip";
  Write(work_ + "notes.zip", "just some notes, no archive\n");
  Write(work_ + "add/new.txt", "new");
  {
    // Pieces of a file with the second one gone.
    TArkDir engine;
    Write(work_ + "big.bin", testing::NoiseBytes(300000, 3));
    fs::create_directories(work_ + "pieces");
    ASSERT_TRUE(WriteDiskSpan(engine, work_ + "big.bin", work_ + "pieces/big", false, 102400));
    fs::remove(work_ + "big.bin");
    fs::remove(work_ + "pieces/big.2");
  }

  using Script = ScriptedDialogRunner::Script;
  const struct {
    const char* command;
    std::string open;  // the archive the window starts on, or none
    const char* item;
    Script dialog;
    std::string says;
    std::vector<std::string> never_made;
  } cases[] = {
      {"Extract of a damaged member", damaged, "ExtractFilesMenuItem",
       [&](TDialogForm& dialog) {
         auto& form = static_cast<TExtractForm&>(dialog);
         form.AllAquaRadioButton->SetChecked(true);
         form.SetFolder(work_ + "out");
         form.done(mrOk);
       },
       "Extracting " + damaged + " failed.", {}},
      {"New archive into a file that is no archive", "", "NewArchiveMenuItem",
       [&](TDialogForm& dialog) {
         auto& form = static_cast<TAddForm&>(dialog);
         SetTextOf(form.ArchiveNameEdit, work_ + "notes.zip");
         form.DropPaths({work_ + "add/new.txt"});
         form.done(mrOk);
       },
       "Adding to " + work_ + "notes.zip failed.", {}},
      {"Remove Known Password with a wrong one", "", "RemoveKnownPasswordMenuItem",
       [&](TDialogForm& dialog) {
         auto& form = static_cast<TRemovePassForm&>(dialog);
         SetTextOf(form.ZipEdit, locked);
         SetTextOf(form.SaveAsEdit, work_ + "free.zip");
         SetTextOf(form.PassEdit, "wrong");
         form.done(mrOk);
       },
       "Extracting " + locked + " failed.", {work_ + "free.zip"}},
      {"Read Disk Span with a piece gone", "", "ReadDiskSpanMenuItem",
       [&](TDialogForm& dialog) {
         SetTextOf(static_cast<TReadSpanForm&>(dialog).UnspanEdit, work_ + "pieces/big.x");
         dialog.done(mrOk);
       },
       "Joining the pieces of " + work_ + "pieces/big.x failed.", {work_ + "pieces/big.bin"}},
      {"Convert of a damaged member", damaged, "ConvertArchiveMenuItem",
       [&](TDialogForm& dialog) {
         SetTextOf(static_cast<TConvertArchiveForm&>(dialog).TargetEdit, work_ + "converted.tar");
         dialog.done(mrOk);
       },
       "Converting " + damaged + " into " + work_ + "converted.tar failed.", {work_ + "converted.tar"}},
  };
  const std::vector<std::string> watched = {damaged, locked, work_ + "notes.zip", work_ + "pieces/big.1",
                                            work_ + "pieces/big.x"};
  for (const auto& c : cases) {
    std::vector<std::string> before;
    for (const std::string& file : watched) before.push_back(ReadFile(file));
    answers_.Clear();
    const std::unique_ptr<TMainForm> window = StartMainWindow(c.open);
    ASSERT_TRUE(testing::WaitFor([&] { return window->FirstPaintDone(); })) << c.command;
    dialogs_.Play(c.dialog);
    ASSERT_TRUE(window->MainMenu().Item(c.item)->isEnabled()) << c.command;
    window->MainMenu().Item(c.item)->trigger();
    EXPECT_EQ(dialogs_.PendingScripts(), 0u) << c.command;
    const ScriptedMessageBox::Question box = LastBox();
    EXPECT_EQ(box.type, mtError) << c.command;
    EXPECT_NE(box.text.find(c.says), std::string::npos) << c.command << "\n" << box.text;
    EXPECT_NE(window->StatusText(), "Done") << c.command;
    EXPECT_NE(window->StatusText().find("failed"), std::string::npos) << c.command << ": " << window->StatusText();
    for (size_t i = 0; i < watched.size(); ++i) EXPECT_EQ(ReadFile(watched[i]), before[i]) << c.command << ": " << watched[i];
    for (const std::string& file : c.never_made) EXPECT_FALSE(fs::exists(file)) << c.command << ": " << file;
  }
}

// Merge Archives makes its target only from every source whole.
TEST_F(CommandOutcomeTest, MergeMakesNothingWhenASourceFails) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  MakeZip(work_ + "in/", "one.zip", {{"one.txt", "1"}});
  ZipWithDamagedMember(work_ + "in/", "two.zip");
  fs::remove_all(work_ + "in/good.txt");
  fs::remove_all(work_ + "in/bad.txt");
  fs::remove_all(work_ + "in/one.txt");
  const std::unique_ptr<TMainForm> window = Started("");
  SelectInFilePane(*window, work_ + "in/", [](const std::string& name) { return name.ends_with(".zip"); });
  dialogs_.Play([&](TDialogForm& dialog) {
    SetTextOf(static_cast<TMergeArchivesForm&>(dialog).TargetEdit, work_ + "merged.zip");
    dialog.done(mrOk);
  });
  window->MainMenu().Item("MergeArchivesMenuItem")->trigger();
  EXPECT_FALSE(fs::exists(work_ + "merged.zip"));
  EXPECT_NE(LastBox().text.find("Extracting " + work_ + "in/two.zip failed."), std::string::npos) << LastBox().text;
  EXPECT_NE(window->StatusText(), "Done");
}

// A member dragged out that does not come out whole is not handed to the
// receiver; the message comes once the drag is over.
TEST_F(CommandOutcomeTest, ADraggedMemberThatFailsIsNotDropped) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string damaged = ZipWithDamagedMember(work_, "damaged.zip");
  const std::unique_ptr<TMainForm> window = Started(damaged);
  testing::ScriptedDrag drag;
  drag.answer = Qt::CopyAction;
  SelectOnly(*window, "bad.txt");
  EXPECT_EQ(DragMembersOut(*window, false), drCancelled);
  EXPECT_NE(LastBox().text.find("Extracting from " + damaged + " failed."), std::string::npos) << LastBox().text;

  answers_.Clear();
  SelectOnly(*window, "good.txt");
  EXPECT_EQ(DragMembersOut(*window, false), drCopied);
  EXPECT_TRUE(answers_.Questions().empty());
}

// The member list's row of the name, at its place on screen.
QPoint RowCentre(TMainForm& window, const std::string& name) {
  TArkListView& list = *window.ArkListView1();
  for (int row = 0; row < list.RowCount(); ++row) {
    if (list.CellText(row, TArkListView::kNameColumn) == name) return list.RowRect(row).center();
  }
  ADD_FAILURE() << name << " is not listed";
  return {};
}

// A view the viewer refuses (a picture whose bytes are no picture) is a failed
// command like any other: the status bar says what failed, not "Done", and a
// box says why. A member that views is Done, as before.
TEST_F(CommandOutcomeTest, AViewTheViewerRefusesIsNoSuccess) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "pictures.zip",
                                  {{"note.txt", "plain words"}, {"broken.png", "\x89PNG\r\n\x1a\n not a picture"}});
  ASSERT_FALSE(zip.empty());
  const std::unique_ptr<TMainForm> window = Started(zip);
  QWidget& rows = *window->ArkListView1()->viewport();
  const struct {
    const char* member;
    bool shown;
  } cases[] = {{"note.txt", true}, {"broken.png", false}, {"note.txt", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    answers_.Clear();
    testing::Click(rows, RowCentre(*window, c.member));
    ASSERT_EQ(window->ArkListView1()->SelectedMemberIndexes().size(), 1u);
    window->MainMenu().Item("ViewMenuItem")->trigger();
    if (c.shown) {
      EXPECT_EQ(window->StatusText(), "Done");
      EXPECT_TRUE(answers_.Questions().empty()) << LastBox().text;
      continue;
    }
    EXPECT_NE(window->StatusText(), "Done");
    EXPECT_NE(window->StatusText().find("failed"), std::string::npos) << window->StatusText();
    ASSERT_TRUE(testing::WaitFor([&] { return !answers_.Questions().empty(); }));
    EXPECT_NE(LastBox().text.find("Viewing broken.png from " + zip + " failed."), std::string::npos)
        << LastBox().text;
    EXPECT_TRUE(window->ViewPane()->Image()->pixmap().isNull());
  }
}

// Members dragged out with the mouse are extracted for the drop; once the drag
// is over the status bar says how that job ended (Done), not what the engine
// was at ("Extracting archive"). A failed one says it failed.
TEST_F(CommandOutcomeTest, ADragOutSaysHowItEnded) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string damaged = ZipWithDamagedMember(work_, "damaged.zip");
  const std::unique_ptr<TMainForm> window = Started(damaged);
  QWidget& rows = *window->ArkListView1()->viewport();
  testing::ScriptedDrag drag;
  drag.answer = Qt::CopyAction;
  const struct {
    const char* member;
    bool whole;
  } cases[] = {{"good.txt", true}, {"bad.txt", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    const int drags = drag.drags;
    const QPoint at = RowCentre(*window, c.member);
    testing::Click(rows, at);
    testing::Press(rows, at);
    testing::Drag(rows, at + QPoint(QApplication::startDragDistance() + 1, 0));
    testing::Drag(rows, at + QPoint(QApplication::startDragDistance() * 3, 0));
    testing::Release(rows, at + QPoint(QApplication::startDragDistance() * 3, 0));
    ASSERT_EQ(drag.drags, drags + 1);
    if (c.whole) {
      EXPECT_EQ(window->StatusText(), "Done");
    } else {
      EXPECT_NE(window->StatusText().find("failed"), std::string::npos) << window->StatusText();
    }
  }
}

// The engine's services come with the window: Checkout makes its shortcuts.
TEST_F(CommandOutcomeTest, TheWindowStartsWithTheEnginesServices) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  ASSERT_FALSE(EngineServices().CreateShortcut);
  const std::string zip = MakeZip(work_, "kit.zip", {{"tool.sh", "#!/bin/sh\n"}, {"read.me", "hi"}});
  {
    const std::unique_ptr<TMainForm> window = Started(zip);
    dialogs_.Play([&](TDialogForm& dialog) {
      auto& form = static_cast<TCheckOutForm&>(dialog);
      form.LocationsAquaComboList->SetItemIndex(2);  // the desktop
      SetTextOf(form.FolderEdit, work_ + "kit");
      form.done(mrOk);
    });
    window->MainMenu().Item("CheckoutMenuItem")->trigger();
    EXPECT_TRUE(fs::exists(work_ + "kit/read.me"));
    int shortcuts = 0;
    for (const auto& entry : fs::recursive_directory_iterator(sandbox_.Desktop())) shortcuts += entry.is_regular_file();
    EXPECT_EQ(shortcuts, 2) << window->StatusText();
    EXPECT_NE(window->StatusText(), "Making shortcuts is not available.");
  }
}

// Check-out, Install, Hot Edit and Run end by opening what they extracted;
// when the desktop cannot open it, the command failed and says so. With a
// working opener each of them is done.
TEST_F(CommandOutcomeTest, AFinalOpeningThatFailsIsTheCommandsFailure) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "kit.zip", {{"setup.reg", "REGEDIT4\n"}, {"read.me", "hi"}});
  ASSERT_FALSE(zip.empty());
  using Script = ScriptedDialogRunner::Script;
  const struct {
    const char* command;
    const char* item;
    const char* member;  // selected first, or none
    Script dialog;
    std::string says;
  } cases[] = {
      {"Checkout", "CheckoutMenuItem", nullptr,
       [&](TDialogForm& dialog) {
         auto& form = static_cast<TCheckOutForm&>(dialog);
         form.LocationsAquaComboList->SetItemIndex(2);
         SetTextOf(form.FolderEdit, work_ + "kit");
         form.done(mrOk);
       },
       "Checking out " + zip + " into " + work_ + "kit failed."},
      {"Install", "InstallMenuItem", nullptr,
       [](TDialogForm& dialog) {
         auto& form = static_cast<TSetupInstallForm&>(dialog);
         ASSERT_EQ(form.InstallListBox->count(), 1);
         form.InstallListBox->item(0)->setSelected(true);
         form.done(mrOk);
       },
       "Installing setup.reg from " + zip + " failed."},
      {"Hot Edit", "HotEditMenuItem", "read.me", nullptr, "Hot editing read.me in " + zip + " failed."},
      {"Run", "RunMenuItem", "read.me", [](TDialogForm& dialog) { dialog.done(mrOk); },
       "Running read.me failed."},
  };
  // The setup is not watched here.
  EngineServices().StartInstallMonitor = [] {};
  EngineServices().FinishInstallMonitor = [](const std::string&) {};
  for (const bool opens : {true, false}) {
    opens_ = opens;
    for (const auto& c : cases) {
      const std::string context = std::string(c.command) + (opens ? " with an opener" : " without one");
      answers_.Clear();
      opened_.clear();
      const std::unique_ptr<TMainForm> window = Started(zip);
      if (c.member) SelectOnly(*window, c.member);
      if (c.dialog) dialogs_.Play(c.dialog);
      // Install waits for the setup; Hot Edit for the editing (Cancel keeps
      // the archive as it is).
      if (opens && std::string(c.command) == "Install") answers_.Answer(mrOk);
      if (opens && std::string(c.command) == "Hot Edit") {
        answers_.Answer(mrCancel);
        answers_.Answer(mrOk);
      }
      ASSERT_TRUE(window->MainMenu().Item(c.item)->isEnabled()) << context;
      window->MainMenu().Item(c.item)->trigger();
      EXPECT_EQ(dialogs_.PendingScripts(), 0u) << context;
      EXPECT_FALSE(opened_.empty()) << context;
      if (opens) {
        EXPECT_EQ(window->StatusText(), "Done") << context << ": " << LastBox().text;
        continue;
      }
      EXPECT_EQ(LastBox().type, mtError) << context;
      EXPECT_NE(LastBox().text.find(c.says), std::string::npos) << context << "\n" << LastBox().text;
      EXPECT_NE(window->StatusText().find("failed"), std::string::npos) << context << ": " << window->StatusText();
    }
  }
}

// A setup that cannot be installed here is one failure: one error box names
// the member that failed and why, with the desktop's real openers.
TEST_F(MainFormTest, AFailedInstallShowsOneBoxWithItsReason) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip =
      MakeZip(work_, "kit.zip", {{"app.inf", "[DefaultInstall]\n"}, {"bad.reg", "not a registry file\n"}});
  ASSERT_FALSE(zip.empty());
  const struct {
    const char* member;
    int answer;  // to the import question, or 0
    std::string why;
  } cases[] = {
      {"app.inf", 0, "Cannot install app.inf: installing setup-information (INF) files is not available"},
      {"bad.reg", IDYES, "the file does not start with REGEDIT4. Nothing was imported."},
      {"bad.reg", IDNO, "were not imported."},
  };
  for (const auto& c : cases) {
    const std::string context = std::string(c.member) + (c.answer == IDNO ? " declined" : "");
    answers_.Clear();
    const std::unique_ptr<TMainForm> window = Started(zip);
    dialogs_.Play([&](TDialogForm& dialog) {
      auto& form = static_cast<TSetupInstallForm&>(dialog);
      for (int i = 0; i < form.InstallListBox->count(); ++i) {
        form.InstallListBox->item(i)->setSelected(form.InstallListBox->item(i)->text() == c.member);
      }
      form.done(mrOk);
    });
    if (c.answer != 0) answers_.Answer(c.answer);
    window->MainMenu().Item("InstallMenuItem")->trigger();
    std::vector<ScriptedMessageBox::Question> errors;
    for (const auto& box : answers_.Questions()) {
      if (box.kind == ScriptedMessageBox::Kind::kMessageDlg && box.type == mtError) errors.push_back(box);
    }
    ASSERT_EQ(errors.size(), 1u) << context;
    EXPECT_NE(errors[0].text.find(c.why), std::string::npos) << context << "\n" << errors[0].text;
    EXPECT_NE(errors[0].text.find("Installing " + std::string(c.member) + " from " + zip + " failed."),
              std::string::npos)
        << context << "\n" << errors[0].text;
  }
}

// An empty folder picked in the add dialog leaves nothing to add: the
// window says so, writes no archive and leaves an open one as it was. (An
// empty subfolder in it would be stored as a folder where the kind holds one.)
TEST_F(CommandOutcomeTest, AddingAnEmptyFolderSaysThereIsNothingToAdd) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  fs::create_directories(work_ + "empty");
  const std::string open_zip = MakeZip(work_, "open.zip", {{"a.txt", "alpha"}});
  ASSERT_FALSE(open_zip.empty());
  const std::string open_before = ReadFile(open_zip);
  const struct {
    std::string open;  // the archive the window starts on, or none for New
    std::string archive;
    const char* item;
  } cases[] = {
      {"", work_ + "new.zip", "NewArchiveMenuItem"},
      {"", work_ + "new.cab", "NewArchiveMenuItem"},
      {"", work_ + "new.tar", "NewArchiveMenuItem"},
      {open_zip, open_zip, "AddFilesMenuItem"},
  };
  for (const auto& c : cases) {
    answers_.Clear();
    const std::unique_ptr<TMainForm> window = Started(c.open);
    dialogs_.Play([&](TDialogForm& dialog) {
      auto& form = static_cast<TAddForm&>(dialog);
      SetTextOf(form.ArchiveNameEdit, c.archive);
      form.SubfoldersAquaCheckBox->SetChecked(true);
      form.DropPaths({work_ + "empty"});
      form.done(mrOk);
    });
    window->MainMenu().Item(c.item)->trigger();
    EXPECT_EQ(dialogs_.PendingScripts(), 0u) << c.archive;
    EXPECT_EQ(LastBox().type, mtError) << c.archive;
    EXPECT_NE(LastBox().text.find("No files to add."), std::string::npos) << c.archive << "\n" << LastBox().text;
    EXPECT_NE(LastBox().text.find("Adding to " + c.archive + " failed."), std::string::npos) << LastBox().text;
    EXPECT_NE(window->StatusText(), "Done") << c.archive;
    if (c.open.empty()) {
      EXPECT_FALSE(fs::exists(c.archive)) << c.archive;
      EXPECT_FALSE(window->ArchiveMode()) << c.archive;
    } else {
      EXPECT_EQ(ReadFile(c.archive), open_before);
      EXPECT_TRUE(window->ArchiveMode());
    }
  }
}

// The status bar speaks of what is on screen: a failure or a selection of
// what was shown before is gone once another archive opens, and once the
// archive is closed.
TEST_F(CommandOutcomeTest, TheStatusBarFollowsWhatIsOnScreen) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string one = MakeZip(work_, "one.zip", {{"a.txt", "alpha"}, {"b.txt", "beta"}});
  const std::string two = MakeZip(work_, "two.zip", {{"c.txt", "gamma"}});
  const std::string damaged = ZipWithDamagedMember(work_, "damaged.zip");
  Write(work_ + "pack.7z", "7z\xBC\xAF\x27\x1C and more");
  const std::unique_ptr<TMainForm> window = StartMainWindow(work_ + "pack.7z");
  ASSERT_TRUE(testing::WaitFor([&] { return window->FirstPaintDone(); }));
  ASSERT_NE(window->StatusText().find("failed"), std::string::npos) << window->StatusText();

  // Each step leaves its word in the status bar; the opening after it takes it away.
  const struct {
    const char* step;
    std::function<void()> run;
    std::string says;
  } steps[] = {
      {"a failed opening", [] {}, "failed"},
      {"a selection", [&] { SelectOnly(*window, "a.txt"); }, "1 files selected"},
      {"a failed extraction",
       [&] {
         window->OpenArchive(damaged);
         dialogs_.Play([&](TDialogForm& dialog) {
           auto& form = static_cast<TExtractForm&>(dialog);
           form.AllAquaRadioButton->SetChecked(true);
           form.SetFolder(work_ + "out");
           form.done(mrOk);
         });
         window->MainMenu().Item("ExtractFilesMenuItem")->trigger();
       },
       "failed"},
  };
  for (const auto& step : steps) {
    if (std::string(step.step) != "a failed opening") window->OpenArchive(one);
    step.run();
    ASSERT_NE(window->StatusText().find(step.says), std::string::npos) << step.step << ": " << window->StatusText();
    window->OpenArchive(two);
    ASSERT_TRUE(window->ArchiveMode()) << step.step;
    EXPECT_EQ(window->StatusText().find(step.says), std::string::npos) << step.step << ": " << window->StatusText();
  }
  window->MainMenu().Item("CloseArchiveMenuItem")->trigger();
  EXPECT_EQ(window->StatusText(), "");
}

// Move Files of two files and a fifo: the files are stored and removed, the
// fifo is named as not added and left, and the command is no "Done".
TEST_F(CommandOutcomeTest, MoveFilesNamesAFifoItCannotAdd) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "move.zip", {{"old.txt", "old"}});
  ASSERT_FALSE(zip.empty());
  Write(work_ + "src/one.txt", "1");
  Write(work_ + "src/two.txt", "2");
  const std::string fifo = work_ + "src/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::unique_ptr<TMainForm> window = Started(zip);
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TAddForm&>(dialog);
    form.ActionAquaComboList1->SetItemIndex(3);  // Move Files
    form.DropPaths({work_ + "src/one.txt", work_ + "src/two.txt", fifo});
    form.done(mrOk);
  });
  window->MainMenu().Item("AddFilesMenuItem")->trigger();
  EXPECT_EQ(dialogs_.PendingScripts(), 0u);
  EXPECT_EQ(LastBox().type, mtError);
  EXPECT_NE(LastBox().text.find(fifo), std::string::npos) << LastBox().text;
  EXPECT_NE(LastBox().text.find("Adding to " + zip + " failed."), std::string::npos) << LastBox().text;
  EXPECT_NE(window->StatusText().find("failed"), std::string::npos) << window->StatusText();
  EXPECT_FALSE(fs::exists(work_ + "src/one.txt"));
  EXPECT_FALSE(fs::exists(work_ + "src/two.txt"));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// Add of a folder holding a fifo: its plain file is stored, and the box names
// the fifo the walk met as not added; the command is no "Done".
TEST_F(CommandOutcomeTest, AddOfAFolderNamesTheFifoInIt) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "folder.zip", {{"old.txt", "old"}});
  ASSERT_FALSE(zip.empty());
  Write(work_ + "src/one.txt", "1");
  const std::string fifo = work_ + "src/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::unique_ptr<TMainForm> window = Started(zip);
  dialogs_.Play([&](TDialogForm& dialog) {
    static_cast<TAddForm&>(dialog).DropPaths({work_ + "src"});
    dialog.done(mrOk);
  });
  window->MainMenu().Item("AddFilesMenuItem")->trigger();
  EXPECT_EQ(dialogs_.PendingScripts(), 0u);
  EXPECT_EQ(LastBox().type, mtError);
  EXPECT_NE(LastBox().text.find("Cannot read " + fifo + " (not a plain file)"), std::string::npos)
      << LastBox().text;
  EXPECT_NE(LastBox().text.find("Adding to " + zip + " failed."), std::string::npos) << LastBox().text;
  EXPECT_NE(window->StatusText().find("failed"), std::string::npos) << window->StatusText();
  const ProcessResult listed = RunProcess("unzip", {"-Z1", zip});
  EXPECT_NE(listed.standard_output.find("one.txt"), std::string::npos) << listed.standard_output;
  EXPECT_EQ(listed.standard_output.find("pipe"), std::string::npos) << listed.standard_output;
}

// Add to an open archive of a kind that is never encrypted here: the
// Password button is off, and a password that reached the engine all the
// same is refused by name, with the archive left as it was.
TEST_F(CommandOutcomeTest, APasswordIsOfferedOnlyWhereItEncrypts) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "p.zip", {{"a.txt", "alpha"}});
  const std::string lzh = work_ + "p.lzh";
  {
    TArkDir engine;
    engine.NewArchive(lzh);
    engine.AddOptions.ArchiveIndex = 0;
    engine.AddFiles().Add(work_ + "a.txt");
    ASSERT_TRUE(engine.Add());
  }
  Write(work_ + "new.txt", "new");
  for (const std::string& archive : {zip, lzh}) {
    answers_.Clear();
    const std::string before = ReadFile(archive);
    const bool encrypts = archive == zip;
    const std::unique_ptr<TMainForm> window = Started(archive);
    ASSERT_TRUE(window->ArchiveMode()) << archive;
    dialogs_.Play([&](TDialogForm& dialog) {
      auto& form = static_cast<TAddForm&>(dialog);
      EXPECT_EQ(form.PasswordAquaButton->Enabled(), encrypts) << archive;
      window->ArkDir1().SetAddPassword("secret");
      form.DropPaths({work_ + "new.txt"});
      form.done(mrOk);
    });
    window->MainMenu().Item("AddFilesMenuItem")->trigger();
    if (encrypts) {
      EXPECT_EQ(window->StatusText(), "Done") << LastBox().text;
      continue;
    }
    EXPECT_EQ(LastBox().type, mtError) << archive;
    EXPECT_NE(LastBox().text.find("Adding to " + lzh + " failed."), std::string::npos) << LastBox().text;
    EXPECT_NE(LastBox().text.find("password"), std::string::npos) << LastBox().text;
    EXPECT_EQ(ReadFile(lzh), before);
  }
}

// A repair that leaves an entry behind names it and is no "Done"; one that
// takes every entry is.
TEST_F(CommandOutcomeTest, RepairNamesWhatItCouldNotRecover) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 1; i <= 10; ++i) files.push_back({"m" + std::to_string(i) + ".txt", "member " + std::to_string(i)});
  const std::string whole = MakeZip(work_, "whole.zip", files);
  files.push_back({"big.bin", testing::NoiseBytes(200000, 5)});
  const std::string cut = MakeZip(work_, "cut.zip", files);
  ASSERT_FALSE(cut.empty());
  fs::resize_file(cut, fs::file_size(cut) - 100000);
  const struct {
    std::string zip;
    bool done;
  } cases[] = {{whole, true}, {cut, false}};
  for (const auto& c : cases) {
    answers_.Clear();
    const std::unique_ptr<TMainForm> window = Started("");
    dialogs_.Play([&](TDialogForm& dialog) {
      auto& form = static_cast<TRepairZipForm&>(dialog);
      SetTextOf(form.ZipEdit, c.zip);
      SetTextOf(form.SaveAsEdit, c.zip + ".fixed.zip");
      Press(form.OkButton());
    });
    window->MainMenu().Item("RepairZipMenuItem")->trigger();
    EXPECT_EQ(dialogs_.PendingScripts(), 0u);
    TArkDir repaired;
    repaired.SetArchiveName(c.zip + ".fixed.zip");
    ASSERT_TRUE(repaired.List(0, 0)) << c.zip;
    EXPECT_EQ(repaired.ContentCount, 10) << c.zip;
    if (c.done) {
      EXPECT_EQ(window->StatusText(), "Done") << LastBox().text;
      continue;
    }
    EXPECT_EQ(LastBox().type, mtError);
    EXPECT_NE(LastBox().text.find("big.bin"), std::string::npos) << LastBox().text;
    EXPECT_NE(LastBox().text.find("Repairing " + cut + " failed."), std::string::npos) << LastBox().text;
    EXPECT_NE(window->StatusText().find("big.bin"), std::string::npos) << window->StatusText();
  }
}

// A member whose data were overwritten in a zip whose directory is whole: the
// repair checks what it keeps, leaves the damaged member out and names it, and is
// no "Done"; what it wrote passes the peer's test with the sound member in it.
TEST_F(CommandOutcomeTest, RepairLeavesOutAndNamesAMemberWithDamagedData) {
  if (!HaveZipPeer() || std::system("command -v unzip >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "zip or unzip is not installed";
  }
  const std::string damaged = ZipWithDamagedMember(work_, "overwritten.zip");
  ASSERT_FALSE(damaged.empty());
  const std::string repaired = work_ + "overwritten_fixed.zip";
  const std::unique_ptr<TMainForm> window = Started("");
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TRepairZipForm&>(dialog);
    SetTextOf(form.ZipEdit, damaged);
    SetTextOf(form.SaveAsEdit, repaired);
    Press(form.OkButton());
  });
  window->MainMenu().Item("RepairZipMenuItem")->trigger();
  EXPECT_EQ(dialogs_.PendingScripts(), 0u);
  EXPECT_NE(window->StatusText(), "Done");
  EXPECT_EQ(LastBox().type, mtError);
  EXPECT_NE(LastBox().text.find("Repairing " + damaged + " failed."), std::string::npos) << LastBox().text;
  // Why depends on where the damage fell in the packed data: a code that cannot
  // be inflated, or bytes that fail the CRC.
  EXPECT_THAT(LastBox().text, ::testing::ContainsRegex(
                                  "bad\\.txt \\(its data [a-z ]+; left out of the repaired zip\\)"));
  EXPECT_EQ(LastBox().text.find("good.txt"), std::string::npos) << LastBox().text;
  EXPECT_EQ(std::system(("unzip -tqq '" + repaired + "' >/dev/null 2>&1").c_str()), 0);
  TArkDir listed;
  listed.SetArchiveName(repaired);
  ASSERT_TRUE(listed.List(0, 0));
  ASSERT_EQ(listed.ContentCount, 1);
  EXPECT_EQ(listed.Contents[0].Name, "good.txt");
}

// Only an extraction that came out whole goes on to the virus scanner.
TEST_F(CommandOutcomeTest, TheScannerIsGivenOnlyAWholeExtraction) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string damaged = ZipWithDamagedMember(work_, "damaged.zip");
  const std::string good = MakeZip(work_, "good.zip", {{"a.txt", "alpha"}});
  ASSERT_FALSE(damaged.empty());
  ASSERT_FALSE(good.empty());
  const TCommandLauncher saved_launcher = CommandLauncher();
  std::vector<std::string> scanned;
  CommandLauncher().Start = [&](const std::string&, const std::vector<std::string>& arguments, const std::string&) {
    scanned.push_back(arguments.empty() ? std::string() : arguments.front());
  };
  Write(work_ + "scanner", "#!/bin/sh\n");
  const struct {
    std::string archive;
    bool scanned;
  } cases[] = {{damaged, false}, {good, true}};
  for (const auto& c : cases) {
    scanned.clear();
    answers_.Clear();
    const std::unique_ptr<TMainForm> window = Started(c.archive);
    const std::string out = work_ + "out-" + fs::path(c.archive).stem().string();
    dialogs_.Play([&](TDialogForm& dialog) {
      auto& form = static_cast<TExtractForm&>(dialog);
      form.AllAquaRadioButton->SetChecked(true);
      form.RunAVAquaCheckBox->SetChecked(true);
      form.SetFolder(out);
      form.done(mrOk);
    });
    if (c.scanned) {
      dialogs_.Play([&](TDialogForm& dialog) {
        auto& form = static_cast<TScanForm&>(dialog);
        SetTextOf(form.ScanNameEdit, work_ + "scanner");
        form.done(mrOk);
      });
    }
    const size_t shown_before = dialogs_.Shown().size();
    window->MainMenu().Item("ExtractFilesMenuItem")->trigger();
    EXPECT_EQ(dialogs_.PendingScripts(), 0u) << c.archive;
    const std::vector<std::string> shown(dialogs_.Shown().begin() + shown_before, dialogs_.Shown().end());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "TScanForm"), c.scanned ? 1 : 0) << c.archive;
    EXPECT_EQ(scanned.size(), c.scanned ? 1u : 0u) << c.archive;
  }
  CommandLauncher() = saved_launcher;
}

// Zip to Exe on an archive of another kind makes it a zip first, which the
// window can do only with the engine's services installed at its start.
TEST_F(CommandOutcomeTest, ZipToExeOnATarballMakesTheSelfExtractor) {
  Write(work_ + "t/a.txt", "alpha");
  ASSERT_EQ(std::system(("cd '" + work_ + "t' && tar czf ../kit.tgz a.txt").c_str()), 0);
  const std::unique_ptr<TMainForm> window = Started(work_ + "kit.tgz");
  ASSERT_TRUE(window->MainMenu().Item("ZipToExeMenuItem")->isEnabled());
  dialogs_.Play([](TDialogForm& dialog) { dialog.done(mrOk); });
  window->MainMenu().Item("ZipToExeMenuItem")->trigger();
  EXPECT_EQ(window->StatusText(), "Done") << LastBox().text;
  EXPECT_TRUE(fs::exists(work_ + "kit.exe"));
}

// Opening a script runs it: what it asks is done, and the window stays as
// with nothing open; a script that fails says which line.
TEST_F(CommandOutcomeTest, OpeningAScriptRunsIt) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "s.zip", {{"a.txt", "alpha"}, {"b.doc", "beta"}});
  Write(work_ + "run.aks", "OPEN \"" + zip + "\"\nEXTR \"*.txt\" \"" + work_ + "out\"\n");
  Write(work_ + "bad.aks", "OPEN \"" + zip + "\"\nFROB \"x\"\nEXTR \"*.doc\" \"" + work_ + "out2\"\n");

  const std::unique_ptr<TMainForm> window = Started(work_ + "run.aks");
  EXPECT_EQ(ReadFile(work_ + "out/a.txt"), "alpha");
  EXPECT_FALSE(fs::exists(work_ + "out/b.doc"));
  EXPECT_EQ(window->StatusText(), "Done");
  EXPECT_TRUE(answers_.Questions().empty());
  ExpectNothingOpen(*window, "run.aks");

  window->OpenArchive(work_ + "bad.aks");
  EXPECT_EQ(ReadFile(work_ + "out2/b.doc"), "beta");  // the lines after it still run
  EXPECT_NE(LastBox().text.find("Script line 2: unknown command"), std::string::npos) << LastBox().text;
  EXPECT_NE(LastBox().text.find("Running the script " + work_ + "bad.aks failed."), std::string::npos);
  ExpectNothingOpen(*window, "bad.aks");
}

TEST(CommandOutcome, KeepsEachFailedStepWithWhatTheEngineSaidMeanwhile) {
  TEngineMessageLog log;
  log.Add("before the command");
  TCommandOutcome outcome(log);
  EXPECT_TRUE(outcome.Done());
  EXPECT_EQ(outcome.StatusLine(), "Done");
  log.Add("Extracting archive");  // only announces the operation
  log.Add("a.txt is Extracted");
  EXPECT_TRUE(outcome.Step(true, "Extracting /x/one.zip"));
  log.Add("Loading lines 3");
  log.Add("CRC error: b.txt in /x/two.zip");
  EXPECT_FALSE(outcome.Step(false, "Extracting /x/two.zip"));
  outcome.Fail("Adding to /x/all.zip", "nothing to add");
  EXPECT_FALSE(outcome.Done());
  EXPECT_EQ(outcome.Report(),
            "CRC error: b.txt in /x/two.zip\nExtracting /x/two.zip failed.\n\n"
            "nothing to add\nAdding to /x/all.zip failed.");
  EXPECT_EQ(outcome.StatusLine(), "Adding to /x/all.zip failed: nothing to add");

  TCommandOutcome raised(log);
  EXPECT_FALSE(raised.Try("Cutting /x/f", []() -> bool { throw std::runtime_error("disk full"); }));
  EXPECT_EQ(raised.Report(), "disk full\nCutting /x/f failed.");
}

}  // namespace
}  // namespace quarno
