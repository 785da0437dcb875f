// The archive commands through the real window, with their dialogs answered
// through the dialog runner and the results checked by the unzip and lhasa peers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QAction>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include "app/archive_commands.hpp"
#include "app/command_launcher.hpp"
#include "app/dialogs/add_dialog.hpp"
#include "app/dialogs/checkout_dialog.hpp"
#include "app/dialogs/run_dialogs.hpp"
#include "app/dialogs/scan_dialog.hpp"
#include "app/dialogs/extract_dialog.hpp"
#include "app/dialogs/test_dialog.hpp"
#include "app/windows/script_editor.hpp"
#include "controls/aqua/aqua_check_control.hpp"
#include "controls/furniture/status_bar.hpp"
#include "engine/ark_dir.hpp"
#include "engine/engine_services.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "tests/app/main_form_fixture.hpp"
#include "tests/support/archive_bytes.hpp"
#include "tests/support/mouse_events.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing::HaveZipPeer;
using testing::MainFormTest;
using testing::MakeZip;
using testing::ReadFile;

bool UnzipTests(const std::string& zip) {
  return std::system(("unzip -tqq '" + zip + "' >/dev/null 2>&1").c_str()) == 0;
}

void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// New Archive: the add dialog names a zip that does not exist yet and lists
// two files; OK makes it, opens it in the window, and the peer accepts it.
TEST_F(MainFormTest, NewArchiveMakesAZipThePeerAccepts) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  Write(work_ + "in/a.txt", "alpha\n");
  Write(work_ + "in/b.txt", std::string(5000, 'b'));
  const std::string zip = work_ + "made.zip";
  TMainForm window;
  window.show();
  // The prompt left in place, or a name without its folder, is refused.
  for (const char* name : {"ENTER ARCHIVE NAME HERE!", "relative.zip", ""}) {
    dialogs_.Play([&](TDialogForm& dialog) {
      auto& form = static_cast<TAddForm&>(dialog);
      SetTextOf(form.ArchiveNameEdit, name);
      form.DropPaths({work_ + "in/a.txt"});
      form.done(mrOk);
    });
    window.MainMenu().Item("NewArchiveMenuItem")->trigger();
    EXPECT_EQ(answers_.Questions().back().text, "Please enter the full path of the archive.") << name;
    EXPECT_FALSE(window.ArchiveMode());
  }
  EXPECT_FALSE(fs::exists("relative.zip"));
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TAddForm&>(dialog);
    EXPECT_EQ(TextOf(form.ArchiveNameEdit), "ENTER ARCHIVE NAME HERE!");
    EXPECT_FALSE(form.ActionAquaComboList1->Enabled());
    SetTextOf(form.ArchiveNameEdit, zip);
    form.DropPaths({work_ + "in/a.txt", work_ + "in/b.txt"});
    form.done(mrOk);
  });
  window.MainMenu().Item("NewArchiveMenuItem")->trigger();
  ASSERT_TRUE(fs::exists(zip));
  EXPECT_TRUE(UnzipTests(zip));
  EXPECT_TRUE(window.ArchiveMode());
  EXPECT_EQ(window.ArkListView1()->RowCount(), 2);
  EXPECT_EQ(window.StatusText(), "Done");
  EXPECT_TRUE(window.ArkDir1().AddPassword().empty());

  // Cancel adds nothing and leaves the archive as it was.
  const std::string before = ReadFile(zip);
  dialogs_.Play([](TDialogForm& dialog) { dialog.done(mrCancel); });
  window.MainMenu().Item("AddFilesMenuItem")->trigger();
  EXPECT_EQ(ReadFile(zip), before);

  // Add to the open zip: the name and type are fixed; a third file joins.
  Write(work_ + "in/c.txt", "gamma\n");
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TAddForm&>(dialog);
    EXPECT_EQ(TextOf(form.ArchiveNameEdit), zip);
    EXPECT_FALSE(form.TypeAquaComboList->Enabled());
    EXPECT_EQ(form.TypeAquaComboList->ItemIndex(), 0);
    EXPECT_TRUE(form.ActionAquaComboList1->Enabled());
    form.DropPaths({work_ + "in/c.txt"});
    form.done(mrOk);
  });
  window.MainMenu().Item("AddFilesMenuItem")->trigger();
  EXPECT_TRUE(UnzipTests(zip));
  EXPECT_EQ(window.ArkListView1()->RowCount(), 3);
}

// New Archive with the LHA type: OK makes an .lzh that lhasa tests, the window lists
// it, and a member deleted through the window leaves the others for lhasa to read.
TEST_F(MainFormTest, NewLhaArchiveIsMadeAndAMemberDeleted) {
  if (std::system("command -v lhasa >/dev/null 2>&1") != 0) GTEST_SKIP() << "lhasa is missing";
  Write(work_ + "in/a.txt", "alpha\n");
  Write(work_ + "in/b.txt", std::string(5000, 'b'));
  const std::string lzh = work_ + "made.lzh";
  TMainForm window;
  window.show();
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TAddForm&>(dialog);
    SetTextOf(form.ArchiveNameEdit, work_ + "made");
    form.TypeAquaComboList->SetItemIndex(2);
    form.TypeAquaComboList->OnChange(form.TypeAquaComboList);
    EXPECT_EQ(TextOf(form.ArchiveNameEdit), lzh);
    form.DropPaths({work_ + "in/a.txt", work_ + "in/b.txt"});
    form.done(mrOk);
  });
  window.MainMenu().Item("NewArchiveMenuItem")->trigger();
  ASSERT_TRUE(fs::exists(lzh));
  const std::string test = "lhasa t '" + lzh + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(test.c_str()), 0);
  EXPECT_EQ(window.ArkListView1()->RowCount(), 2);
  EXPECT_EQ(window.StatusText(), "Done");

  SelectOnly(window, "a.txt");
  answers_.Answer(mrYes);
  window.MainMenu().Item("DeleteFilesMenuItem")->trigger();
  EXPECT_EQ(window.ArkListView1()->RowCount(), 1);
  EXPECT_EQ(Row(window, "b.txt"), 0);
  EXPECT_EQ(std::system(test.c_str()), 0);
  fs::create_directories(work_ + "out");
  EXPECT_EQ(std::system(("cd '" + work_ + "out' && lhasa xq '" + lzh + "'").c_str()), 0);
  EXPECT_EQ(ReadFile(work_ + "out/b.txt"), std::string(5000, 'b'));
  EXPECT_FALSE(fs::exists(work_ + "out/a.txt"));
}

// The names the unzip peer finds in a zip, sorted; empty when there is none.
std::vector<std::string> ZipNames(const std::string& zip) {
  std::vector<std::string> names;
  if (!fs::exists(zip)) return names;
  FILE* pipe = popen(("unzip -Z1 '" + zip + "' 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return names;
  char line[4096];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    std::string name(line);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    names.push_back(name);
  }
  pclose(pipe);
  std::sort(names.begin(), names.end());
  return names;
}

// Run Script with an archive open: the lines act on the archive the script
// opens (its DEL asks about that archive and deletes there, its EXTR takes its
// members), and the archive open in the window is left alone and still shown.
// A script that opens none acts on the open archive, and the window shows what
// it did.
TEST_F(MainFormTest, RunScriptActsOnTheArchiveTheScriptOpens) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string victim =
      MakeZip(work_ + "v/", "victim.zip", {{"settings.ini", "mine"}, {"notes.txt", "victim notes"}});
  const std::string target =
      MakeZip(work_ + "t/", "target.zip", {{"settings.ini", "old"}, {"readme.txt", "target readme"}});
  ASSERT_FALSE(victim.empty());
  ASSERT_FALSE(target.empty());
  const std::unique_ptr<TMainForm> window = Started(victim);
  ASSERT_TRUE(window->ArchiveMode());
  const auto run_script = [&](const std::vector<std::string>& lines) {
    dialogs_.Play([lines](TDialogForm& dialog) {
      auto& form = static_cast<TScriptForm&>(dialog);
      for (const std::string& line : lines) form.AppendLine(QString::fromStdString(line));
      Press(form.OkButton());
    });
    answers_.Answer(mrYes);
    window->MainMenu().Item("RunScriptMenuItem")->trigger();
  };

  run_script({"OPEN \"" + target + "\"", "DEL \"*.ini\"", "EXTR \"*.txt\" \"" + work_ + "out\""});
  ASSERT_EQ(answers_.Questions().size(), 1u);
  EXPECT_EQ(answers_.Questions()[0].text, "Are you sure want to delete settings.ini from " + target + "?");
  EXPECT_EQ(ZipNames(target), (std::vector<std::string>{"readme.txt"}));
  EXPECT_EQ(ZipNames(victim), (std::vector<std::string>{"notes.txt", "settings.ini"}));
  EXPECT_EQ(ReadFile(work_ + "out/readme.txt"), "target readme");
  EXPECT_FALSE(fs::exists(work_ + "out/notes.txt"));
  EXPECT_EQ(window->ArkListView1()->RowCount(), 2);
  EXPECT_GE(Row(*window, "settings.ini"), 0);
  EXPECT_EQ(window->StatusText(), "Done");

  run_script({"DEL \"*.ini\""});
  ASSERT_EQ(answers_.Questions().size(), 2u);
  EXPECT_EQ(answers_.Questions()[1].text, "Are you sure want to delete settings.ini from " + victim + "?");
  EXPECT_EQ(ZipNames(victim), (std::vector<std::string>{"notes.txt"}));
  EXPECT_EQ(window->ArkListView1()->RowCount(), 1);
  EXPECT_EQ(Row(*window, "settings.ini"), -1);
}

// A folder picked in the add dialog's folder tree and added with its "Add"
// stands for its files; "Add subfolders" takes in everything
// below it and "Save folder structure" keeps the paths below the folder, its
// empty subfolders among them.
TEST_F(MainFormTest, AFolderPickedInTheAddDialogAddsItsFiles) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  Write(work_ + "src/files/a.txt", "alpha\n");
  Write(work_ + "src/files/b", "no dot\n");
  Write(work_ + "src/nested/one/x.txt", "x\n");
  Write(work_ + "src/both/top.txt", "top\n");
  Write(work_ + "src/both/sub/deep.txt", "deep\n");
  fs::create_directories(work_ + "src/empty/inner");
  struct Case {
    const char* folder;
    bool subfolders, structure;
    std::vector<std::string> members;
  };
  const std::vector<Case> cases = {
      {"files", true, true, {"a.txt", "b"}},
      {"files", false, false, {"a.txt", "b"}},
      {"nested", true, true, {"one/x.txt"}},
      {"nested", false, true, {}},
      {"both", true, true, {"sub/deep.txt", "top.txt"}},
      {"both", false, true, {"top.txt"}},
      {"both", true, false, {"deep.txt", "top.txt"}},
      // An empty subfolder is stored as the folder it is.
      {"empty", true, true, {"inner/"}},
      {"empty", false, true, {}},
  };
  TMainForm window;
  window.show();
  int n = 0;
  for (const Case& c : cases) {
    const std::string zip = work_ + "out" + std::to_string(n++) + ".zip";
    const std::string folder = work_ + "src/" + c.folder;
    dialogs_.Play([&](TDialogForm& dialog) {
      auto& form = static_cast<TAddForm&>(dialog);
      SetTextOf(form.ArchiveNameEdit, zip);
      if (form.SubfoldersAquaCheckBox->Checked() != c.subfolders) Click(form.SubfoldersAquaCheckBox);
      if (form.FolderStructureAquaCheckBox->Checked() != c.structure) {
        Click(form.FolderStructureAquaCheckBox);
      }
      form.AddShellExplorerTreeView->SelectPath(folder);
      Press(form.AddFolderAquaButton);
      ASSERT_EQ(form.AddFilesListView->Items().Count(), 1);
      Press(form.OkButton());
    });
    window.MainMenu().Item("NewArchiveMenuItem")->trigger();
    EXPECT_EQ(ZipNames(zip), c.members)
        << c.folder << " subfolders " << c.subfolders << " structure " << c.structure;
    // Nothing to add makes no archive.
    EXPECT_EQ(fs::exists(zip), !c.members.empty());
    if (!c.members.empty()) EXPECT_TRUE(UnzipTests(zip));
  }
}

// Extract: the whole archive with "Append archive name" lands in a folder
// named after the archive; with a selection only that member is written.
TEST_F(MainFormTest, ExtractWritesTheChosenMembers) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "b.zip", {{"docs/a.txt", "A"}, {"b.txt", "B"}});
  ASSERT_FALSE(zip.empty());
  fs::create_directories(work_ + "out");
  auto shown = WindowOn(zip);
  TMainForm& window = *shown;

  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TExtractForm&>(dialog);
    EXPECT_TRUE(form.AllAquaRadioButton->Checked());
    EXPECT_FALSE(form.SelectedAquaRadioButton->Enabled());
    form.SetFolder(work_ + "out");
    form.Ex2ArcNameAquaCheckBox->SetChecked(true);
    form.RestoreAquaCheckBox->SetChecked(true);
    form.done(mrOk);
  });
  window.MainMenu().Item("ExtractFilesMenuItem")->trigger();
  EXPECT_EQ(ReadFile(work_ + "out/b/docs/a.txt"), "A");
  EXPECT_EQ(ReadFile(work_ + "out/b/b.txt"), "B");

  SelectOnly(window, "b.txt");
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TExtractForm&>(dialog);
    EXPECT_TRUE(form.SelectedAquaRadioButton->Checked());
    form.SetFolder(work_ + "out");
    form.Ex2ArcNameAquaCheckBox->SetChecked(false);
    form.done(mrOk);
  });
  window.MainMenu().Item("ExtractFilesMenuItem")->trigger();
  EXPECT_EQ(ReadFile(work_ + "out/b.txt"), "B");
  EXPECT_FALSE(fs::exists(work_ + "out/a.txt"));
  EXPECT_FALSE(fs::exists(work_ + "out/docs"));
}

// Delete asks per member; Yes removes it from the archive and the list,
// No keeps the archive whole.
// A long extraction lets the window live: while the engine works, queued
// events are delivered, the status bar repaints and names the file the engine
// is at, and the gauge runs; input waits for the end.
TEST_F(MainFormTest, TheWindowRepaintsWhileALongExtractionRuns) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  constexpr int kMembers = 400;
  for (int i = 0; i < kMembers; ++i) Write(work_ + "many/m" + std::to_string(i) + ".txt", "member");
  ASSERT_EQ(std::system(("cd '" + work_ + "many' && zip -qr ../many.zip .").c_str()), 0);
  auto shown = WindowOn(work_ + "many.zip");
  TMainForm& window = *shown;

  // Paints of the status bar while its gauge runs, that is, inside the job.
  struct PaintCounter : QObject {
    TfxStatusBar* bar = nullptr;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint && bar->Panels().Items(0).Enabled()) ++paints;
      return false;
    }
  } counter;
  counter.bar = window.StatusBar();
  window.StatusBar()->installEventFilter(&counter);
  bool job_returned = false;
  bool delivered_during_job = false;
  int written_then = -1;
  std::string status_then;
  QTimer::singleShot(0, &window, [&] {
    delivered_during_job = !job_returned;
    status_then = window.StatusText();
    written_then = 0;
    if (fs::exists(work_ + "out")) {
      for (auto it = fs::recursive_directory_iterator(work_ + "out"); it != fs::end(it); ++it) ++written_then;
    }
  });
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TExtractForm&>(dialog);
    form.SetFolder(work_ + "out");
    form.Ex2ArcNameAquaCheckBox->SetChecked(false);
    form.done(mrOk);
  });
  window.MainMenu().Item("ExtractFilesMenuItem")->trigger();
  job_returned = true;
  window.StatusBar()->removeEventFilter(&counter);
  EXPECT_TRUE(delivered_during_job);
  EXPECT_LT(written_then, kMembers);
  EXPECT_NE(status_then, "Done");
  EXPECT_GT(counter.paints, 0);
  EXPECT_TRUE(fs::exists(work_ + "out/m" + std::to_string(kMembers - 1) + ".txt"));
}

TEST_F(MainFormTest, DeleteRemovesTheSelectedMember) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "d.zip", {{"keep.txt", "K"}, {"drop.txt", "D"}});
  ASSERT_FALSE(zip.empty());
  auto shown = WindowOn(zip);
  TMainForm& window = *shown;

  SelectOnly(window, "drop.txt");
  answers_.Answer(mrNo);
  window.MainMenu().Item("DeleteFilesMenuItem")->trigger();
  EXPECT_EQ(window.ArkListView1()->RowCount(), 2);

  SelectOnly(window, "drop.txt");
  answers_.Answer(mrYes);
  window.MainMenu().Item("DeleteFilesMenuItem")->trigger();
  ASSERT_FALSE(answers_.Questions().empty());
  EXPECT_EQ(answers_.Questions().back().text, "Are you sure want to delete drop.txt from " + zip + "?");
  EXPECT_TRUE(UnzipTests(zip));
  EXPECT_EQ(window.ArkListView1()->RowCount(), 1);
  EXPECT_EQ(Row(window, "keep.txt"), 0);
  EXPECT_EQ(window.StatusText(), "Done");
}

// The CRC column's text for these bytes, as zip stores it.
std::string CrcText(const std::string& bytes) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(testing::Crc32(bytes)));
  return text;
}

// Sets PATH with a folder of the test's own programs first, for the test's time.
class ProgramsFirstOnPath {
 public:
  explicit ProgramsFirstOnPath(const std::string& folder) : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    setenv("PATH", (folder + ":" + saved_).c_str(), 1);
  }
  ~ProgramsFirstOnPath() { setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

// After Hot Edit puts the edited member back, its row shows the size and CRC
// the archive now holds; Refresh reads again an archive changed on disk. The
// editor is the desktop's opener, here a script that rewrites every file in
// the folder it is asked to open; the member is picked with a click and the
// commands come from the menu.
TEST_F(MainFormTest, HotEditAndRefreshShowWhatTheArchiveHolds) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "h.zip", {{"notes.txt", "old"}, {"other.txt", "x"}});
  ASSERT_FALSE(zip.empty());
  const std::string edited = "edited by hand, and longer\n";
  Write(work_ + "bin/xdg-open",
        "#!/bin/sh\nfor f in \"$1\"/*; do printf 'edited by hand, and longer\\n' > \"$f\"; done\n");
  fs::permissions(work_ + "bin/xdg-open", fs::perms::owner_all);
  const ProgramsFirstOnPath editor(work_ + "bin");
  auto shown = WindowOn(zip);
  TMainForm& window = *shown;
  TArkListView* list = window.ArkListView1();
  auto cell = [&](const std::string& name, int column) {
    return list->CellText(Row(window, name), column);
  };
  ASSERT_EQ(cell("notes.txt", TArkListView::kSizeColumn), "3");

  const int row = Row(window, "notes.txt");
  ASSERT_GE(row, 0);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->RowRect(row).center());
  ASSERT_EQ(list->SelectedMemberIndexes().size(), 1u);
  answers_.Answer(mrOk);  // the editing is finished
  window.MainMenu().Item("HotEditMenuItem")->trigger();
  EXPECT_EQ(window.StatusText(), "Done");
  EXPECT_EQ(answers_.PendingAnswers(), 0u);
  EXPECT_EQ(std::system(("unzip -p '" + zip + "' notes.txt | grep -q 'edited by hand'").c_str()), 0);
  EXPECT_EQ(cell("notes.txt", TArkListView::kSizeColumn), std::to_string(edited.size()));
  EXPECT_EQ(cell("notes.txt", TArkListView::kCrcColumn), CrcText(edited));
  EXPECT_EQ(cell("other.txt", TArkListView::kSizeColumn), "1");

  // Another program changes the archive; Refresh shows it.
  Write(work_ + "other.txt", "changed outside");
  ASSERT_EQ(std::system(("cd '" + work_ + "' && zip -q -X h.zip other.txt").c_str()), 0);
  window.MainMenu().Item("RefreshMenuItem")->trigger();
  EXPECT_TRUE(window.ArchiveMode());
  EXPECT_EQ(cell("other.txt", TArkListView::kSizeColumn), "15");
  EXPECT_EQ(cell("other.txt", TArkListView::kCrcColumn), CrcText("changed outside"));
}

// Test ends on a verdict read from the dialog's report: a sound zip says how
// many members were tested and that none failed; a zip whose second member's
// data is damaged names that member and its CRC error. The dialog comes with
// the open archive's name.
TEST_F(MainFormTest, TestEndsOnAVerdict) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string sound = MakeZip(work_, "s.zip", {{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}});
  // Noise is stored as it is: bytes flipped in it are found by the CRC alone.
  const std::string zip = MakeZip(work_, "t.zip", {{"good.txt", "fine"}, {"bad.txt", testing::NoiseBytes(4000, 9)}});
  ASSERT_FALSE(zip.empty());
  {
    std::string bytes = ReadFile(zip);
    const size_t header = bytes.find("bad.txt");
    ASSERT_NE(header, std::string::npos);
    for (size_t i = header + 100; i < header + 108; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    std::ofstream(zip, std::ios::binary) << bytes;
  }
  const struct {
    std::string archive;
    std::string verdict;  // the report's last line holds all of these
    std::vector<std::string> holds;
  } cases[] = {
      {sound, "Tested 3 members of " + sound + ": no errors.", {}},
      {zip, "", {"Testing " + zip + " failed", "bad.txt", "CRC error"}},
  };
  for (const auto& c : cases) {
    auto shown = WindowOn(c.archive);
    TMainForm& window = *shown;
    std::string report;
    dialogs_.Play([&](TDialogForm& dialog) {
      auto& form = static_cast<TTestForm&>(dialog);
      EXPECT_EQ(TextOf(form.TestEdit), c.archive);
      Press(form.OkButton());
      report = form.TestMemo->toPlainText().toStdString();
      form.done(mrCancel);
    });
    window.MainMenu().Item("TestMenuItem")->trigger();
    const std::string last = report.substr(report.find_last_of('\n') + 1);
    if (!c.verdict.empty()) EXPECT_EQ(last, c.verdict) << report;
    for (const std::string& part : c.holds) EXPECT_NE(last.find(part), std::string::npos) << part << "\n" << report;
    EXPECT_EQ(report.find("was not tested."), std::string::npos) << report;
  }
}

// Run with "HTML" extracts the page with the files under its "_files"
// folder and opens the page with the command line; Scan hands the scanner
// the folder the members were extracted into.
TEST_F(MainFormTest, RunAndScanExtractWhatTheyHandOn) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "web.zip",
                                  {{"page.htm", "<p>hi</p>"}, {"page_files/pic.png", "P"}, {"other.txt", "O"}});
  ASSERT_FALSE(zip.empty());
  const TEngineServices saved_services = EngineServices();
  const TCommandLauncher saved_launcher = CommandLauncher();
  std::string opened, parameters;
  EngineServices().OpenFile = [&](TArkDir&, const std::string& file, const std::string& params) {
    opened = file;
    parameters = params;
    return true;
  };
  std::vector<std::string> started;
  CommandLauncher().Start = [&](const std::string& program, const std::vector<std::string>& arguments,
                                const std::string&) {
    started = arguments;
    started.insert(started.begin(), program);
  };
  {
    TMainForm window;
    window.SetCommandLineArchive(zip);
    window.show();
    ASSERT_TRUE(OnScreen(window));
    SelectOnly(window, "page.htm");
    dialogs_.Play([](TDialogForm& dialog) {
      auto& form = static_cast<TRunFileForm&>(dialog);
      EXPECT_EQ(TextOf(form.FileToRunEdit), "page.htm");
      form.SingleRadioButton->SetChecked(true);
      form.HTMLCheckBox->SetChecked(true);
      SetTextOf(form.CommandLineEdit, "--fresh");
      form.done(mrOk);
    });
    window.MainMenu().Item("RunMenuItem")->trigger();
    const std::string folder = window.ArkDir1().ExtractTo();
    EXPECT_EQ(opened, folder + "page.htm");
    EXPECT_EQ(parameters, "--fresh");
    EXPECT_EQ(ReadFile(folder + "page_files/pic.png"), "P");
    EXPECT_FALSE(fs::exists(folder + "other.txt"));

    dialogs_.Play([](TDialogForm& dialog) {
      auto& form = static_cast<TScanForm&>(dialog);
      SetTextOf(form.ScanNameEdit, "/bin/true");
      SetTextOf(form.ScanParamEdit, "-r --quiet");
      form.done(mrOk);
    });
    window.MainMenu().Item("ScanMenuItem")->trigger();
    const std::string scanned = window.ArkDir1().ExtractTo();
    ASSERT_EQ(started.size(), 4u);
    EXPECT_EQ(started, (std::vector<std::string>{"/bin/true", scanned, "-r", "--quiet"}));
    EXPECT_EQ(ReadFile(scanned + "other.txt"), "O");
  }
  EngineServices() = saved_services;
  CommandLauncher() = saved_launcher;
}

// Select Group and Deselect Group match the member list's names by the mask
// the user gives; Cancel changes nothing.
TEST_F(MainFormTest, GroupSelectionFollowsTheMask) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "g.zip", {{"a.txt", "A"}, {"b.txt", "B"}, {"c.png", "C"}});
  ASSERT_FALSE(zip.empty());
  auto shown = WindowOn(zip);
  TMainForm& window = *shown;
  window.ArkListView1()->clearSelection();
  auto selected = [&] { return window.ArkListView1()->SelectedRows().size(); };
  answers_.AnswerInput("*.txt");
  window.MainMenu().Item("SelectGroupMenuItem")->trigger();
  EXPECT_EQ(answers_.Questions().back().caption, "Expand Selection");
  EXPECT_EQ(answers_.Questions().back().default_value, "*.*");
  EXPECT_EQ(selected(), 2);
  answers_.AnswerInput("a*");
  window.MainMenu().Item("DeselectGroupMenuItem")->trigger();
  EXPECT_EQ(answers_.Questions().back().caption, "Shrink Selection");
  EXPECT_EQ(selected(), 1);
  EXPECT_TRUE(window.ArkListView1()->IsRowSelected(Row(window, "b.txt")));
  answers_.AnswerInput("*", false);
  window.MainMenu().Item("SelectGroupMenuItem")->trigger();
  EXPECT_EQ(selected(), 1);
}

// Checkout proposes the archive's own name for folder and group; a maximum
// of icons that is no number is refused before anything is extracted.
TEST_F(MainFormTest, CheckoutRefusesAMaximumThatIsNoNumber) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "tool.kit.zip", {{"run.sh", "#!/bin/sh"}});
  ASSERT_FALSE(zip.empty());
  auto shown = WindowOn(zip);
  TMainForm& window = *shown;
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TCheckOutForm&>(dialog);
    EXPECT_EQ(TextOf(form.FolderEdit), work_ + "tool.kit");
    EXPECT_EQ(TextOf(form.GroupEdit), "tool.kit");
    EXPECT_EQ(TextOf(form.MaxIconsEdit), "50");
    SetTextOf(form.FolderEdit, work_ + "checked");
    SetTextOf(form.MaxIconsEdit, "many");
    form.done(mrOk);
  });
  window.MainMenu().Item("CheckoutMenuItem")->trigger();
  EXPECT_EQ(answers_.Questions().back().text, "'many' is not a valid integer value");
  EXPECT_FALSE(fs::exists(work_ + "checked"));
}

// Install offers the members that look like installers, by mask in order:
// setup.exe, install.exe, then information and registry files.
TEST_F(MainFormTest, InstallOffersTheInstallersInMaskOrder) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "i.zip",
                                  {{"keys.reg", "R"}, {"drv/a.inf", "I"}, {"readme.txt", "T"},
                                   {"install.exe", "E"}, {"bin/setup.exe", "S"}});
  ASSERT_FALSE(zip.empty());
  auto shown = WindowOn(zip);
  std::vector<std::string> offered;
  dialogs_.Play([&](TDialogForm& dialog) {
    QListWidget* list = static_cast<TSetupInstallForm&>(dialog).InstallListBox;
    for (int i = 0; i < list->count(); ++i) offered.push_back(list->item(i)->text().toStdString());
    dialog.done(mrCancel);
  });
  shown->MainMenu().Item("InstallMenuItem")->trigger();
  EXPECT_EQ(offered, (std::vector<std::string>{"bin/setup.exe", "install.exe", "drv/a.inf", "keys.reg"}));
}

TEST(AddTypeIndex, FollowsTheOpenArchive) {
  const struct {
    const char* name;
    SupportType type;
    int index;
  } cases[] = {{"a.zip", _Zip, 0}, {"a.cab", _Cab, 1}, {"a.lzh", _Lha, 2}, {"a.rs", _Rs, 3},
               {"a.yz1", _Yz1, 4}, {"a.GZA", _Bza, 5}, {"a.bza", _Bza, 6}, {"a.tgz", _Tgz, 7},
               {"a.tbz", _Bz2, 8}, {"a.tar", _Tar, 9}, {"a.arj", _Arj, 0}};
  for (const auto& c : cases) EXPECT_EQ(AddTypeIndexOf(c.name, c.type), c.index) << c.name;
}

}  // namespace
}  // namespace quarno
