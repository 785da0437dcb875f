// The member list's selection reaching the engine: Ctrl+A, Invert Selection,
// Select Group and a click choose rows, and Extract and Delete hand exactly
// those rows' members on - also where a name alone would stand
// for more than one member (one name in two folders, a file named as a folder,
// the same name stored twice).
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "app/dialogs/dialog_runner.hpp"
#include "app/dialogs/extract_dialog.hpp"
#include "app/main_form.hpp"
#include "controls/aqua/aqua_check_control.hpp"
#include "controls/engine_views/ark_list_view.hpp"
#include "engine/ark_dir.hpp"
#include "tests/app/main_form_fixture.hpp"
#include "tests/support/mouse_events.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing::HaveZipPeer;
using testing::MainFormTest;
using testing::ReadFile;

class MemberSelectionTest : public MainFormTest {
 protected:
  // x.txt three times (the top and two folders), a file "docs" and a folder
  // "docs" beside it: no folder on disk holds both, so the zip is made in two
  // steps.
  std::string MakeArchive() {
    const std::string first = work_ + "first/";
    const std::string second = work_ + "second/";
    for (const auto& [file, bytes] : {std::pair{first + "x.txt", "top x"}, {first + "a/x.txt", "a x"},
                                      {first + "b/x.txt", "b x"}, {first + "docs", "docs file"},
                                      {second + "docs/y.txt", "docs y"}}) {
      fs::create_directories(fs::path(file).parent_path());
      testing::WriteFile(file, bytes);
    }
    const std::string zip = work_ + "sel.zip";
    const std::string command = "cd '" + first + "' && zip -q -X '" + zip + "' x.txt a/x.txt b/x.txt docs && cd '" +
                                second + "' && zip -q -X '" + zip + "' docs/y.txt";
    return std::system(command.c_str()) == 0 ? zip : std::string();
  }

  // "folder\name" of each member the engine has marked, in its order.
  static std::vector<std::string> MarkedInEngine(TMainForm& window) {
    std::vector<std::string> marked;
    const TArkDir& engine = window.ArkDir1();
    for (int i = 0; i < engine.ContentCount; ++i) {
      if (engine.Contents[i].Selected) marked.push_back(engine.Contents[i].Path + engine.Contents[i].Name);
    }
    return marked;
  }
  // The row of a member by its folder and name.
  static int RowOf(TMainForm& window, const std::string& path, const std::string& name) {
    TArkListView* list = window.ArkListView1();
    for (int row = 0; row < list->RowCount(); ++row) {
      if (list->StoredPath(row) == path && list->CellText(row, TArkListView::kNameColumn) == name) return row;
    }
    return -1;
  }
  static void ClickRow(TMainForm& window, int row, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    TArkListView* list = window.ArkListView1();
    ASSERT_GE(row, 0);
    list->scrollTo(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, list->RowRect(row).center());
  }
  static void PressCtrlA(TMainForm& window) {
    window.ArkListView1()->setFocus();
    QTest::keyClick(window.ArkListView1(), Qt::Key_A, Qt::ControlModifier);
  }
  void ExtractSelected(TMainForm& window, const std::string& folder, bool with_paths) {
    dialogs_.Play([&](TDialogForm& dialog) {
      auto& form = static_cast<TExtractForm&>(dialog);
      EXPECT_TRUE(form.SelectedAquaRadioButton->Checked());
      form.SetFolder(folder);
      form.Ex2ArcNameAquaCheckBox->SetChecked(false);
      form.RestoreAquaCheckBox->SetChecked(with_paths);
      form.done(mrOk);
    });
    window.MainMenu().Item("ExtractFilesMenuItem")->trigger();
  }
  // Every file under folder, relative, with its bytes.
  static std::vector<std::pair<std::string, std::string>> FilesUnder(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) {
        files.emplace_back(fs::relative(entry.path(), folder).string(), ReadFile(entry.path().string()));
      }
    }
    std::sort(files.begin(), files.end());
    return files;
  }
};

using Files = std::vector<std::pair<std::string, std::string>>;

// Each way of choosing rows marks exactly their members in the engine, and
// Extract writes exactly those.
TEST_F(MemberSelectionTest, TheRowsChosenAreTheMembersExtracted) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeArchive();
  ASSERT_FALSE(zip.empty());
  auto shown = WindowOn(zip);
  TMainForm& window = *shown;
  QApplication::setActiveWindow(&window);
  ASSERT_EQ(window.ArkListView1()->RowCount(), 5);

  struct Case {
    const char* what;
    std::function<void()> choose;
    std::vector<std::string> marked;  // in the engine, in its order
    bool with_paths;
    Files written;
  };
  const auto engine_order = [&](std::vector<std::string> names) {
    // The engine's own order of the members named.
    std::vector<std::string> ordered;
    for (int i = 0; i < window.ArkDir1().ContentCount; ++i) {
      const ContentType& member = window.ArkDir1().Contents[i];
      const std::string name = member.Path + member.Name;
      if (std::find(names.begin(), names.end(), name) != names.end()) ordered.push_back(name);
    }
    return ordered;
  };
  const std::vector<Case> cases = {
      {"a click on b\\x.txt", [&] { ClickRow(window, RowOf(window, "b\\", "x.txt")); }, {"b\\x.txt"}, false,
       {{"x.txt", "b x"}}},
      {"a click on the file docs", [&] { ClickRow(window, RowOf(window, "", "docs")); }, {"docs"}, false,
       {{"docs", "docs file"}}},
      {"Ctrl+A",
       [&] { PressCtrlA(window); },
       engine_order({"x.txt", "a\\x.txt", "b\\x.txt", "docs", "docs\\y.txt"}),
       false,
       {}},
      {"Ctrl+A, Deselect Group x.txt, Invert Selection",
       [&] {
         PressCtrlA(window);
         answers_.AnswerInput("x.txt");
         window.MainMenu().Item("DeselectGroupMenuItem")->trigger();
         window.MainMenu().Item("InvertSelectionMenuItem")->trigger();
       },
       engine_order({"x.txt", "a\\x.txt", "b\\x.txt"}),
       true,
       {{"a/x.txt", "a x"}, {"b/x.txt", "b x"}, {"x.txt", "top x"}}},
      {"a click on docs\\y.txt, Select Group docs",
       [&] {
         ClickRow(window, RowOf(window, "docs\\", "y.txt"));
         answers_.AnswerInput("docs");
         window.MainMenu().Item("SelectGroupMenuItem")->trigger();
       },
       engine_order({"docs", "docs\\y.txt"}),
       false,
       {{"docs", "docs file"}, {"y.txt", "docs y"}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window.ArkListView1()->clearSelection();
    c.choose();
    EXPECT_EQ(MarkedInEngine(window), c.marked);
    EXPECT_EQ(window.StatusText(), std::to_string(c.marked.size()) + " files selected");
    if (c.written.empty()) continue;
    const std::string out = work_ + "out" + std::to_string(n++);
    fs::create_directories(out);
    ExtractSelected(window, out, c.with_paths);
    EXPECT_EQ(window.StatusText(), "Done");
    EXPECT_EQ(FilesUnder(out), c.written);
  }

  // Delete of the three x.txt leaves the file docs and the folder docs.
  window.ArkListView1()->clearSelection();
  answers_.AnswerInput("x.txt");
  window.MainMenu().Item("SelectGroupMenuItem")->trigger();
  answers_.Answer(mrYesToAll);
  window.MainMenu().Item("DeleteFilesMenuItem")->trigger();
  EXPECT_EQ(window.StatusText(), "Done");
  EXPECT_EQ(window.ArkListView1()->RowCount(), 2);
  EXPECT_GE(RowOf(window, "", "docs"), 0);
  EXPECT_GE(RowOf(window, "docs\\", "y.txt"), 0);
  EXPECT_EQ(std::system(("unzip -tqq '" + zip + "' >/dev/null 2>&1").c_str()), 0);
}

// A name stored twice is two members: a click on one row marks that one
// alone, and Invert Selection after Ctrl+A leaves none.
TEST_F(MemberSelectionTest, OneOfTwoMembersOfTheSameNameIsOneMember) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = testing::MakeZip(work_, "twice.zip", {{"a/x.txt", "first"}, {"b/x.txt", "other"}});
  ASSERT_FALSE(zip.empty());
  {
    // The second name becomes the first's, in its local and central headers.
    std::string bytes = ReadFile(zip);
    for (size_t at = bytes.find("b/x.txt"); at != std::string::npos; at = bytes.find("b/x.txt", at)) {
      bytes.replace(at, 7, "a/x.txt");
    }
    testing::WriteFile(zip, bytes);
  }
  auto shown = WindowOn(zip);
  TMainForm& window = *shown;
  QApplication::setActiveWindow(&window);
  TArkListView* list = window.ArkListView1();
  ASSERT_EQ(list->RowCount(), 2);
  ASSERT_EQ(list->StoredPath(0), "a\\");
  ASSERT_EQ(list->StoredPath(1), "a\\");

  ClickRow(window, 1);
  EXPECT_EQ(MarkedInEngine(window), std::vector<std::string>{"a\\x.txt"});
  EXPECT_EQ(window.StatusText(), "1 files selected");
  EXPECT_TRUE(window.ArkDir1().Contents[static_cast<size_t>(list->Model().MemberIndex(1))].Selected);
  EXPECT_FALSE(window.ArkDir1().Contents[static_cast<size_t>(list->Model().MemberIndex(0))].Selected);

  PressCtrlA(window);
  EXPECT_EQ(window.StatusText(), "2 files selected");
  window.MainMenu().Item("InvertSelectionMenuItem")->trigger();
  EXPECT_TRUE(MarkedInEngine(window).empty());
  EXPECT_TRUE(list->SelectedRows().empty());
}

}  // namespace
}  // namespace quarno
