// The tool commands through the real window, their dialogs answered through
// the dialog runner, the archives they make checked by the unzip peer.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QAction>
#include <QItemSelectionModel>

#include "app/dialogs/convert_merge_dialogs.hpp"
#include "app/dialogs/disk_span_dialogs.hpp"
#include "app/dialogs/remove_password_dialog.hpp"
#include "app/dialogs/sfx_dialogs.hpp"
#include "app/tool_commands.hpp"
#include "controls/aqua/aqua_check_control.hpp"
#include "engine/ark_dir.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "shell/shell_item_data.hpp"
#include "tests/app/main_form_fixture.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing::HaveZipPeer;
using testing::MainFormTest;
using testing::MakeZip;

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Selects, in the file-system list showing folder, the items of these names.
void SelectInPane(TMainForm& window, const std::string& folder, const std::vector<std::string>& names) {
  TShellExplorerListView* list = window.ShellExplorerListView1();
  list->SetDirectory(folder);
  list->FetchAllItems();
  list->ClearSelection();
  for (const std::string& name : names) {
    bool found = false;
    for (int row = 0; row < list->ItemList.Count(); ++row) {
      if (fs::path(list->ItemList.GetItem(row)->GetPath()).filename() == name) {
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        found = true;
      }
    }
    ASSERT_TRUE(found) << name;
  }
}

TEST(ToolCommandValues, SizesExtensionsAndNumbers) {
  const std::pair<int, std::int64_t> sizes[] = {{0, 102400}, {3, 1024000}, {4, 1457664}, {7, 8192000},
                                                {8, 1024000}, {-1, 1024000}};
  for (const auto& [entry, size] : sizes) EXPECT_EQ(DiskSpanSize(entry), size) << entry;
  const std::pair<int, const char*> extensions[] = {{0, ".zip"}, {2, ".lzh"}, {5, ".gza"}, {8, ".tbz"},
                                                    {9, ".tar"}, {10, ".zip"}, {-1, ".zip"}};
  for (const auto& [entry, extension] : extensions) EXPECT_EQ(BatchAddExtension(entry), extension) << entry;
  const std::tuple<const char*, std::int64_t, std::int64_t> numbers[] = {
      {"4096", 0, 4096}, {"", 65536, 65536}, {"12kb", 0, 0}, {"abc", 65536, 65536}, {"-3", 0, -3}};
  for (const auto& [text, fallback, value] : numbers) EXPECT_EQ(NumberOr(text, fallback), value) << text;
}

// Remove Known Password: an encrypted zip gives a copy the peer reads without
// a password; a zip with nothing encrypted is only told so.
TEST_F(MainFormTest, RemoveKnownPasswordMakesAPlainCopy) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  fs::create_directories(work_ + "src/sub");
  std::ofstream(work_ + "src/a.txt") << "alpha";
  std::ofstream(work_ + "src/sub/b.txt") << "beta";
  ASSERT_EQ(std::system(("cd '" + work_ + "src' && zip -q -r -P secret ../locked.zip a.txt sub").c_str()), 0);
  TMainForm window;
  window.show();
  const std::string plain = work_ + "free.zip";
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TRemovePassForm&>(dialog);
    SetTextOf(form.ZipEdit, work_ + "locked.zip");
    SetTextOf(form.SaveAsEdit, plain);
    SetTextOf(form.PassEdit, "secret");
    form.done(mrOk);
  });
  window.MainMenu().Item("RemoveKnownPasswordMenuItem")->trigger();
  ASSERT_TRUE(fs::exists(plain));
  EXPECT_EQ(Output("unzip -p '" + plain + "' a.txt 2>&1 </dev/null"), "alpha");
  EXPECT_EQ(Output("unzip -p '" + plain + "' sub/b.txt 2>&1 </dev/null"), "beta");

  const std::string open_zip = MakeZip(work_, "open.zip", {{"c.txt", "C"}});
  ASSERT_FALSE(open_zip.empty());
  const std::string before = ReadFile(open_zip);
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TRemovePassForm&>(dialog);
    SetTextOf(form.ZipEdit, open_zip);
    SetTextOf(form.SaveAsEdit, work_ + "never.zip");
    SetTextOf(form.PassEdit, "x");
    form.done(mrOk);
  });
  window.MainMenu().Item("RemoveKnownPasswordMenuItem")->trigger();
  ASSERT_FALSE(answers_.Questions().empty());
  EXPECT_EQ(answers_.Questions().back().text, "Archive is not password protected!");
  EXPECT_FALSE(fs::exists(work_ + "never.zip"));
  EXPECT_EQ(ReadFile(open_zip), before);
}

// Merge: the archives selected in the file-system list become one.
TEST_F(MainFormTest, MergeJoinsTheSelectedArchives) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  fs::create_directories(work_ + "pile");
  ASSERT_FALSE(MakeZip(work_ + "pile/", "one.zip", {{"docs/one.txt", "1"}}).empty());
  ASSERT_FALSE(MakeZip(work_ + "pile/", "two.zip", {{"two.txt", "2"}}).empty());
  fs::remove_all(work_ + "pile/docs");
  fs::remove(work_ + "pile/two.txt");
  TMainForm window;
  window.show();

  // Nothing selected: told so, no dialog.
  window.ShellExplorerListView1()->ClearSelection();
  window.MainMenu().Item("MergeArchivesMenuItem")->trigger();
  ASSERT_FALSE(answers_.Questions().empty());
  EXPECT_EQ(answers_.Questions().back().text, "Please select some archives first");
  for (const std::string& shown : dialogs_.Shown()) EXPECT_NE(shown, "TMergeArchivesForm");

  SelectInPane(window, work_ + "pile", {"one.zip", "two.zip"});
  const std::string merged = work_ + "merged.zip";
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TMergeArchivesForm&>(dialog);
    SetTextOf(form.TargetEdit, merged);
    form.FolderStructureAquaCheckBox->SetChecked(true);
    form.PasswordAquaCheckBox->SetChecked(false);
    form.done(mrOk);
  });
  window.MainMenu().Item("MergeArchivesMenuItem")->trigger();
  ASSERT_TRUE(fs::exists(merged));
  EXPECT_EQ(Output("unzip -p '" + merged + "' docs/one.txt 2>&1"), "1");
  EXPECT_EQ(Output("unzip -p '" + merged + "' two.txt 2>&1"), "2");
}

// Zip to Exe makes a self-extractor the unzip peer still reads; Exe to Zip
// turns it back, asking before it replaces a zip of the target name.
TEST_F(MainFormTest, SelfExtractorBothWays) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  if (!fs::exists(TArkDir::GetProgramFolder() + "ZIPSFX.BIN")) GTEST_SKIP() << "the self-extractor stub is not built";
  const std::string zip = MakeZip(work_, "s.zip", {{"s.txt", "self"}});
  ASSERT_FALSE(zip.empty());
  const std::string zip_bytes = ReadFile(zip);
  TMainForm window;
  window.SetCommandLineArchive(zip);
  window.show();
  dialogs_.Play([](TDialogForm& dialog) {
    auto& form = static_cast<TZipToSfxForm&>(dialog);
    form.LaunchCB->SetChecked(false);
    form.done(mrOk);
  });
  window.MainMenu().Item("ZipToExeMenuItem")->trigger();
  const std::string exe = work_ + "s.exe";
  ASSERT_TRUE(fs::exists(exe));
  EXPECT_EQ(Output("unzip -p '" + exe + "' s.txt 2>/dev/null"), "self");

  window.OpenArchive(exe);
  dialogs_.Play([](TDialogForm& dialog) { dialog.done(mrOk); });
  answers_.Answer(mrNo);
  window.MainMenu().Item("ExeToZipMenuItem")->trigger();
  EXPECT_EQ(answers_.Questions().back().text, zip + " already exists. Replace it?");
  EXPECT_EQ(ReadFile(zip), zip_bytes);

  fs::remove(zip);
  dialogs_.Play([](TDialogForm& dialog) { dialog.done(mrOk); });
  window.MainMenu().Item("ExeToZipMenuItem")->trigger();
  ASSERT_TRUE(fs::exists(zip));
  EXPECT_EQ(Output("unzip -p '" + zip + "' s.txt 2>/dev/null"), "self");
  EXPECT_EQ(window.ArkDir1().ArchiveName(), zip);
}

// Convert: a tar made by the tar peer becomes a zip the unzip peer accepts,
// opened in the window.
TEST_F(MainFormTest, ConvertMakesAZipOfATar) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  fs::create_directories(work_ + "t/d");
  std::ofstream(work_ + "t/d/x.txt") << std::string(3000, 'x');
  std::ofstream(work_ + "t/y.txt") << "why";
  ASSERT_EQ(std::system(("cd '" + work_ + "t' && tar -cf ../c.tar d y.txt").c_str()), 0);
  TMainForm window;
  window.SetCommandLineArchive(work_ + "c.tar");
  window.show();
  ASSERT_EQ(window.ArkListView1()->RowCount(), 2);
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TConvertArchiveForm&>(dialog);
    EXPECT_EQ(TextOf(form.SourceEdit), work_ + "c.tar");
    EXPECT_EQ(TextOf(form.TargetEdit), work_ + "c.zip");
    SetTextOf(form.TargetEdit, work_ + "out/c.zip");
    form.FolderStructureAquaCheckBox->SetChecked(true);
    form.PasswordAquaCheckBox->SetChecked(false);
    form.done(mrOk);
  });
  window.MainMenu().Item("ConvertArchiveMenuItem")->trigger();
  const std::string zip = work_ + "out/c.zip";
  ASSERT_TRUE(fs::exists(zip));
  EXPECT_EQ(Output("unzip -p '" + zip + "' d/x.txt 2>/dev/null"), std::string(3000, 'x'));
  EXPECT_EQ(window.ArkDir1().ArchiveName(), zip);
  EXPECT_EQ(window.ArkListView1()->RowCount(), 2);
}

// Write Disk Span cuts a file into pieces of the chosen size; Read Disk Span
// joins them into the file again.
TEST_F(MainFormTest, DiskSpanCutsAndJoins) {
  std::string bytes;
  for (int i = 0; i < 250000; ++i) bytes += static_cast<char>((i * 7919) % 251);
  std::ofstream(work_ + "big.bin", std::ios::binary) << bytes;
  TMainForm window;
  window.show();
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TWriteSpanForm&>(dialog);
    SetTextOf(form.SourceEdit, work_ + "big.bin");
    SetTextOf(form.TargetEdit, work_ + "piece");
    form.SizeAquaComboList->SetItemIndex(0);
    form.MakeBatchCheckBox->SetChecked(false);
    form.done(mrOk);
  });
  window.MainMenu().Item("WriteDiskSpanMenuItem")->trigger();
  ASSERT_TRUE(fs::exists(work_ + "piece.x"));
  EXPECT_EQ(fs::file_size(work_ + "piece.1"), 102400u);
  EXPECT_EQ(fs::file_size(work_ + "piece.3"), 250000u - 2 * 102400u);

  fs::remove(work_ + "big.bin");
  dialogs_.Play([&](TDialogForm& dialog) {
    SetTextOf(static_cast<TReadSpanForm&>(dialog).UnspanEdit, work_ + "piece.x");
    dialog.done(mrOk);
  });
  window.MainMenu().Item("ReadDiskSpanMenuItem")->trigger();
  EXPECT_EQ(ReadFile(work_ + "big.bin"), bytes);
  EXPECT_EQ(window.StatusText(), "Done");
}

}  // namespace
}  // namespace quarno
