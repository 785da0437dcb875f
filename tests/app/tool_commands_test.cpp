// The tool commands through the real window, their dialogs answered through
// the dialog runner, the archives they make checked by the unzip peer.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QAction>
#include <QItemSelectionModel>

#include "app/dialogs/add_dialog.hpp"
#include "app/dialogs/convert_merge_dialogs.hpp"
#include "app/dialogs/disk_span_dialogs.hpp"
#include "app/dialogs/czip_key_dialogs.hpp"
#include "app/dialogs/export_list_dialog.hpp"
#include "app/dialogs/extract_dialog.hpp"
#include "app/dialogs/remove_password_dialog.hpp"
#include "app/dialogs/sfx_dialogs.hpp"
#include "app/dialogs/zip_span_dialogs.hpp"
#include "app/tool_commands.hpp"
#include "controls/aqua/aqua_check_control.hpp"
#include "controls/dialog/spin_edit.hpp"
#include "engine/ark_dir.hpp"
#include "formats/cipher/whole_file_cipher.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "shell/shell_item_data.hpp"
#include "tests/app/main_form_fixture.hpp"
#include "tests/support/command_output.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing::HaveZipPeer;
using testing::MainFormTest;
using testing::MakeZip;
using testing::NoiseBytes;
using testing::ReadFile;

std::string Output(const std::string& command) { return testing::CommandOutput(command); }

TEST(ToolCommandValues, SizesExtensionsAndNumbers) {
  // Entries 8 and -1 lie outside the known choices and both give 1024000, the same size as entry
  // 3, so a combo box with nothing selected still yields a usable size.
  const std::pair<int, std::int64_t> sizes[] = {{0, 102400}, {3, 1024000}, {4, 1457664}, {7, 8192000},
                                                {8, 1024000}, {-1, 1024000}};
  for (const auto& [entry, size] : sizes) EXPECT_EQ(DiskSpanSize(entry), size) << entry;
  // An index outside the table, such as 10 or -1, falls back to ".zip".
  const std::pair<int, const char*> extensions[] = {{0, ".zip"}, {2, ".lzh"}, {5, ".gza"}, {8, ".tbz"},
                                                    {9, ".tar"}, {10, ".zip"}, {-1, ".zip"}};
  for (const auto& [entry, extension] : extensions) EXPECT_EQ(BatchAddExtension(entry), extension) << entry;
  // The text must be a number as a whole: "12kb" gives the fallback 0, not 12. A minus sign is
  // accepted, so "-3" comes back as -3 and a caller can receive a negative value.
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
  // The shell changes into src first, so the members are stored as a.txt and sub/b.txt, the names
  // the unzip calls below ask for.
  ASSERT_EQ(std::system(("cd '" + work_ + "src' && zip -q -r -P secret ../locked.zip a.txt sub").c_str()), 0);
  TMainForm window;
  window.show();
  const std::string plain = work_ + "free.zip";
  // The answer is handed over before the menu item is triggered, because the dialog opens and
  // closes inside trigger() and nothing could fill it in afterwards.
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TRemovePassForm&>(dialog);
    SetTextOf(form.ZipEdit, work_ + "locked.zip");
    SetTextOf(form.SaveAsEdit, plain);
    SetTextOf(form.PassEdit, "secret");
    form.done(mrOk);
  });
  window.MainMenu().Item("RemoveKnownPasswordMenuItem")->trigger();
  ASSERT_TRUE(fs::exists(plain));
  // Standard input is empty and error text is merged into the output, so a copy that still wants a
  // password cannot match "alpha".
  EXPECT_EQ(Output("unzip -p '" + plain + "' a.txt 2>&1 </dev/null"), "alpha");
  EXPECT_EQ(Output("unzip -p '" + plain + "' sub/b.txt 2>&1 </dev/null"), "beta");

  const std::string open_zip = MakeZip(work_, "open.zip", {{"c.txt", "C"}});
  ASSERT_FALSE(open_zip.empty());
  // The bytes are kept to show later that the refused command left its source as it was.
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
  // The message alone does not prove that nothing was written, so both the target and the source
  // are checked.
  EXPECT_FALSE(fs::exists(work_ + "never.zip"));
  EXPECT_EQ(ReadFile(open_zip), before);
}

// Merge: the archives selected in the file-system list become one.
TEST_F(MainFormTest, MergeJoinsTheSelectedArchives) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  fs::create_directories(work_ + "pile");
  ASSERT_FALSE(MakeZip(work_ + "pile/", "one.zip", {{"docs/one.txt", "1"}}).empty());
  ASSERT_FALSE(MakeZip(work_ + "pile/", "two.zip", {{"two.txt", "2"}}).empty());
  // Removes the packed source files from the pane's folder, leaving just the two archives there.
  // Neither call fails if its path is already gone.
  fs::remove_all(work_ + "pile/docs");
  fs::remove(work_ + "pile/two.txt");
  TMainForm window;
  window.show();

  // Nothing selected: told so, no dialog.
  window.ShellExplorerListView1()->ClearSelection();
  window.MainMenu().Item("MergeArchivesMenuItem")->trigger();
  ASSERT_FALSE(answers_.Questions().empty());
  EXPECT_EQ(answers_.Questions().back().text, "Please select some archives first");
  // Shown names the dialogs by their type, so this loop proves that the command stopped at the
  // message and never reached the merge dialog.
  for (const std::string& shown : dialogs_.Shown()) EXPECT_NE(shown, "TMergeArchivesForm");

  SelectInFilePane(window, work_ + "pile", [](const std::string& name) { return name == "one.zip" || name == "two.zip"; });
  // Stops here if the selection is wrong, since the merge result below would then say nothing
  // about merging.
  ASSERT_EQ(window.ShellExplorerListView1()->SelectedRows().size(), 2u);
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
  // one.zip holds its member in a folder, and with the folder structure kept that path has to
  // survive the merge; two.txt comes from the top level of the other archive.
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
  // These bytes are compared after the replace question is answered with No.
  const std::string zip_bytes = ReadFile(zip);
  auto shown = WindowOn(zip);
  TMainForm& window = *shown;
  dialogs_.Play([](TDialogForm& dialog) {
    auto& form = static_cast<TZipToSfxForm&>(dialog);
    form.LaunchCB->SetChecked(false);
    form.done(mrOk);
  });
  window.MainMenu().Item("ZipToExeMenuItem")->trigger();
  const std::string exe = work_ + "s.exe";
  ASSERT_TRUE(fs::exists(exe));
  // unzip can warn about the program bytes in front of the archive, so its error output is dropped
  // and just the member's content is compared.
  EXPECT_EQ(Output("unzip -p '" + exe + "' s.txt 2>/dev/null"), "self");

  // Exe to Zip is run with the self-extractor as the open archive, so the window has to switch
  // from s.zip to s.exe first.
  window.OpenArchive(exe);
  dialogs_.Play([](TDialogForm& dialog) { dialog.done(mrOk); });
  // The dialog is accepted, but the replace question that follows gets No; both answers must be
  // waiting before the trigger.
  answers_.Answer(mrNo);
  window.MainMenu().Item("ExeToZipMenuItem")->trigger();
  EXPECT_EQ(answers_.Questions().back().text, zip + " already exists. Replace it?");
  // After No the existing zip must be unchanged to the byte, not merely present.
  EXPECT_EQ(ReadFile(zip), zip_bytes);

  // With the target gone there is nothing to replace, so this second run has no answer scripted
  // for a question.
  fs::remove(zip);
  dialogs_.Play([](TDialogForm& dialog) { dialog.done(mrOk); });
  window.MainMenu().Item("ExeToZipMenuItem")->trigger();
  ASSERT_TRUE(fs::exists(zip));
  EXPECT_EQ(Output("unzip -p '" + zip + "' s.txt 2>/dev/null"), "self");
  // A finished conversion leaves the window on the new zip, no longer on the exe.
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
  // The archive is named before the window is shown, and its rows are counted only after the
  // window is on screen.
  window.SetCommandLineArchive(work_ + "c.tar");
  window.show();
  ASSERT_TRUE(OnScreen(window));
  // tar also stores an entry for the folder d itself, yet the list shows two rows: d/x.txt and
  // y.txt.
  ASSERT_EQ(window.ArkListView1()->RowCount(), 2);
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TConvertArchiveForm&>(dialog);
    // The dialog opens already filled in: the source is the open archive, and the target is the
    // same path with the extension changed to .zip.
    EXPECT_EQ(TextOf(form.SourceEdit), work_ + "c.tar");
    EXPECT_EQ(TextOf(form.TargetEdit), work_ + "c.zip");
    // This test does not make the folder "out", so the command has to create it for the target.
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

// Convert keeps every member's whole path with "Save folder structure": a zip
// whose members all lie in one top folder keeps that folder in the new archive.
TEST_F(MainFormTest, ConvertKeepsTheTopFolderOfEveryMember) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  fs::create_directories(work_ + "src/tree/bin");
  std::ofstream(work_ + "src/tree/bin/x") << "ex";
  std::ofstream(work_ + "src/tree/readme") << "read me";
  ASSERT_EQ(std::system(("cd '" + work_ + "src' && zip -qr ../tree.zip tree").c_str()), 0);
  struct Case {
    const char* target;
    const char* list;  // the peer's listing command
  };
  // The same dialog steps serve both cases; the target's extension alone tells the command which
  // format to write, and each format is listed by its own tool.
  const Case cases[] = {{"out/tree.zip", "unzip -Z1"}, {"out/tree.tar", "tar -tf"}};
  for (const Case& c : cases) {
    // Each case needs a new window, because a conversion opens its result; a reused window would
    // convert the first output instead of tree.zip.
    TMainForm window;
    window.SetCommandLineArchive(work_ + "tree.zip");
    window.show();
    ASSERT_TRUE(OnScreen(window));
    const std::string target = work_ + c.target;
    dialogs_.Play([&](TDialogForm& dialog) {
      auto& form = static_cast<TConvertArchiveForm&>(dialog);
      SetTextOf(form.TargetEdit, target);
      // A click toggles the box, so it is made only when the box is clear; an unconditional click
      // could switch the folder structure off.
      if (!form.FolderStructureAquaCheckBox->Checked()) Click(form.FolderStructureAquaCheckBox);
      Press(form.OkButton());
    });
    window.MainMenu().Item("ConvertArchiveMenuItem")->trigger();
    ASSERT_TRUE(fs::exists(target)) << c.target;
    // Folder entries end in a slash and are filtered out, and the names are sorted, so the two
    // formats may differ in folder entries and order and still give the same text.
    std::string names = Output(std::string(c.list) + " '" + target + "' 2>/dev/null | grep -v '/$' | sort");
    EXPECT_EQ(names, "tree/bin/x\ntree/readme\n") << c.target;
  }
}

// Write Disk Span cuts a file into pieces of the chosen size; Read Disk Span
// joins them into the file again.
TEST_F(MainFormTest, DiskSpanCutsAndJoins) {
  std::string bytes;
  // The pattern repeats every 251 bytes, which does not divide the piece size of 102400, so pieces
  // joined in the wrong order would give different bytes. The largest product, 249999 * 7919,
  // still fits a 32-bit int.
  for (int i = 0; i < 250000; ++i) bytes += static_cast<char>((i * 7919) % 251);
  std::ofstream(work_ + "big.bin", std::ios::binary) << bytes;
  TMainForm window;
  window.show();
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TWriteSpanForm&>(dialog);
    SetTextOf(form.SourceEdit, work_ + "big.bin");
    SetTextOf(form.TargetEdit, work_ + "piece");
    // Entry 0 stands for 102400 bytes, so 250000 bytes make two full pieces and a last one of
    // 45200.
    form.SizeAquaComboList->SetItemIndex(0);
    form.MakeBatchCheckBox->SetChecked(false);
    form.done(mrOk);
  });
  window.MainMenu().Item("WriteDiskSpanMenuItem")->trigger();
  ASSERT_TRUE(fs::exists(work_ + "piece.x"));
  EXPECT_EQ(fs::file_size(work_ + "piece.1"), 102400u);
  // The last piece holds just the remainder, 250000 - 204800 = 45200 bytes, and is not padded to
  // full size.
  EXPECT_EQ(fs::file_size(work_ + "piece.3"), 250000u - 2 * 102400u);

  // The original has to go first, or the comparison below would pass on the old file. The test
  // gives the dialog only piece.x, never the name big.bin.
  fs::remove(work_ + "big.bin");
  dialogs_.Play([&](TDialogForm& dialog) {
    SetTextOf(static_cast<TReadSpanForm&>(dialog).UnspanEdit, work_ + "piece.x");
    dialog.done(mrOk);
  });
  window.MainMenu().Item("ReadDiskSpanMenuItem")->trigger();
  EXPECT_EQ(ReadFile(work_ + "big.bin"), bytes);
  EXPECT_EQ(window.StatusText(), "Done");
}

// Batch Extract: each archive selected in the file-system list is extracted,
// each into a folder of its own name when asked, by the filter when one is
// chosen.
TEST_F(MainFormTest, BatchExtractTakesEachSelectedArchive) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  fs::create_directories(work_ + "pile");
  ASSERT_FALSE(MakeZip(work_ + "pile/", "one.zip", {{"a.txt", "1"}, {"a.log", "L"}}).empty());
  ASSERT_FALSE(MakeZip(work_ + "pile/", "two.zip", {{"b.txt", "2"}}).empty());
  // Deletes the packed files, so that the folder shown in the pane holds the two archives alone.
  for (const char* loose : {"a.txt", "a.log", "b.txt"}) fs::remove(work_ + "pile/" + loose);
  fs::create_directories(work_ + "out");
  TMainForm window;
  window.show();
  SelectInFilePane(window, work_ + "pile", [](const std::string& name) { return name.ends_with(".zip"); });
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TExtractForm&>(dialog);
    // With no archive open there are no member rows to choose from, so the choice of selected
    // files must be disabled.
    EXPECT_FALSE(form.SelectedAquaRadioButton->Enabled());
    form.SetFolder(work_ + "out");
    // The mask counts only with its radio button chosen, so both are set: "*.txt" lets a.txt
    // through and holds back a.log.
    form.MaskAquaRadioButton->SetChecked(true);
    SetTextOf(form.MaskEdit, "*.txt");
    // With this box checked one.zip goes to out/one/ and two.zip to out/two/, which keeps members
    // of the same name in different archives apart.
    form.Ex2ArcNameAquaCheckBox->SetChecked(true);
    form.done(mrOk);
  });
  window.MainMenu().Item("BatchExtractMenuItem")->trigger();
  EXPECT_EQ(ReadFile(work_ + "out/one/a.txt"), "1");
  EXPECT_FALSE(fs::exists(work_ + "out/one/a.log"));
  EXPECT_EQ(ReadFile(work_ + "out/two/b.txt"), "2");
  // A batch run works on the files selected in the pane and must not leave the window in archive
  // mode.
  EXPECT_FALSE(window.ArchiveMode());
}

// Export Contents writes the open archive's listing in the chosen format;
// CZip Protection writes the zip enciphered beside it, and the same keys
// give the zip back.
TEST_F(MainFormTest, ExportListingAndProtectTheZip) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  const std::string zip = MakeZip(work_, "e.zip", {{"docs/first.txt", "1"}, {"second.txt", "2"}});
  ASSERT_FALSE(zip.empty());
  auto shown = WindowOn(zip);
  TMainForm& window = *shown;
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TExportListForm&>(dialog);
    EXPECT_EQ(form.ExportAquaComboList->ItemIndex(), 0);
    // The format is picked by its index in the combo box, then the file name is set, so the name
    // given here is the one the listing is read from below.
    form.ExportAquaComboList->SetItemIndex(2);
    SetTextOf(form.ExportEdit, work_ + "list.csv");
    form.done(mrOk);
  });
  window.MainMenu().Item("ExportContentsMenuItem")->trigger();
  const std::string listing = ReadFile(work_ + "list.csv");
  EXPECT_NE(listing.find("first.txt"), std::string::npos) << listing;
  EXPECT_NE(listing.find("second.txt"), std::string::npos) << listing;
  // Exporting only reads the archive, so the list still shows both members.
  EXPECT_EQ(window.ArkListView1()->RowCount(), 2);

  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TCryptoZipEncryptForm&>(dialog);
    EXPECT_EQ(TextOf(form.ZipEdit), zip);
    form.VxSpinEdit1->SetValue(1234);
    // A fractional value is entered on purpose: the key that takes effect is the whole number 77,
    // which the decryption below uses.
    form.VxSpinEdit2->SetValue(77.4);
    form.VxSpinEdit3->SetValue(99);
    form.done(mrOk);
  });
  window.MainMenu().Item("CZipProtectionMenuItem")->trigger();
  const std::string czip = work_ + "e.czip";
  ASSERT_TRUE(fs::exists(czip));
  EXPECT_NE(ReadFile(czip), ReadFile(zip));
  // Decryption calls the cipher directly with the three keys in the order of the spin edits, so it
  // checks the file itself and not another window command.
  DecryptFile(czip, work_ + "back.zip", 1234, 77, 99);
  EXPECT_EQ(ReadFile(work_ + "back.zip"), ReadFile(zip));
}

// Write Zip Span puts a zip on volumes in a folder it makes; Read Zip Span
// joins them into a zip the peer reads.
TEST_F(MainFormTest, ZipSpanWritesVolumesAndJoinsThem) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  // Noise does not compress, so the zip stays above 260000 bytes. Two volumes of 102400 hold just
  // 204800, which is why a third one must exist below.
  const std::string noise = NoiseBytes(260000);
  const std::string zip = MakeZip(work_, "n.zip", {{"noise.bin", noise}});
  ASSERT_FALSE(zip.empty());
  TMainForm window;
  window.show();
  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TWriteZipSpanForm&>(dialog);
    SetTextOf(form.SourceEdit, zip);
    SetTextOf(form.TargetEdit, work_ + "vol/set.zip");
    form.SizeAquaComboList->SetItemIndex(1);  // 102400 bytes
    // Text that is not a number must not stop the command; the volumes are still expected.
    SetTextOf(form.FreeDisk1Edit, "not a number");
    form.done(mrOk);
  });
  window.MainMenu().Item("WriteZipSpanMenuItem")->trigger();
  ASSERT_TRUE(fs::exists(work_ + "vol/set001.zip"));
  ASSERT_TRUE(fs::exists(work_ + "vol/set003.zip"));
  std::string last;
  // A directory is iterated in no particular order, so the last volume is found as the greatest
  // path. This works because the numbers are padded with zeros, so set003.zip sorts after
  // set001.zip.
  for (const auto& entry : fs::directory_iterator(work_ + "vol")) last = std::max(last, entry.path().string());
  for (const auto& entry : fs::directory_iterator(work_ + "vol")) EXPECT_LE(fs::file_size(entry), 102400u);

  dialogs_.Play([&](TDialogForm& dialog) {
    auto& form = static_cast<TReadZipSpanForm&>(dialog);
    // The reading dialog is given the last volume of the set, not the first, and has to find the
    // others from it.
    SetTextOf(form.SourceEdit, last);
    SetTextOf(form.TargetEdit, work_ + "joined.zip");
    form.done(mrOk);
  });
  window.MainMenu().Item("ReadZipSpanMenuItem")->trigger();
  EXPECT_TRUE(Output("unzip -p '" + work_ + "joined.zip' noise.bin 2>/dev/null") == noise);  // no 260 kB dump
}

// Batch Add packs each selected file into an archive of its own, of the
// type chosen; with nothing selected it says so.
TEST_F(MainFormTest, BatchAddMakesAnArchivePerFile) {
  if (!HaveZipPeer()) GTEST_SKIP() << "zip is not installed";
  fs::create_directories(work_ + "loose");
  std::ofstream(work_ + "loose/p.txt") << "pee";
  std::ofstream(work_ + "loose/q.txt") << "queue";
  TMainForm window;
  window.show();
  // The empty selection is made explicit, so the message does not depend on what the pane selects
  // when it opens.
  window.ShellExplorerListView1()->ClearSelection();
  window.MainMenu().Item("BatchAddMenuItem")->trigger();
  EXPECT_EQ(answers_.Questions().back().text, "Please select some files first");

  SelectInFilePane(window, work_ + "loose", [](const std::string& name) { return name.ends_with(".txt"); });
  dialogs_.Play([](TDialogForm& dialog) {
    // Entry 0 is the ".zip" type, as the BatchAddExtension values above show.
    static_cast<TBatchAddForm&>(dialog).TypeAquaComboList->SetItemIndex(0);
    dialog.done(mrOk);
  });
  window.MainMenu().Item("BatchAddMenuItem")->trigger();
  // Each archive lies beside its source and takes its base name: p.txt becomes p.zip and q.txt
  // becomes q.zip.
  EXPECT_EQ(Output("unzip -p '" + work_ + "loose/p.zip' p.txt 2>/dev/null"), "pee");
  EXPECT_EQ(Output("unzip -p '" + work_ + "loose/q.zip' q.txt 2>/dev/null"), "queue");
}

}  // namespace
}  // namespace quarno
