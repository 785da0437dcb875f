/*
 * Runs the dialogs that carry out one task each: running a file, testing, repairing, truncating,
 * checking out, spanning and exporting a list. Many tests walk a table of inputs and compare the
 * enabled, ticked or visible state of the controls, while the test and repair dialogs do real work
 * on files made in the scratch folder. File answers are queued on runner_ before a browse button
 * is pressed, and tests of stored values close one form before opening the next.
 */
#include <QApplication>
#include <QKeyEvent>

#include "app/dialogs/checkout_dialog.hpp"
#include "app/dialogs/disk_span_dialogs.hpp"
#include "app/dialogs/export_list_dialog.hpp"
#include "app/dialogs/repair_truncate_dialogs.hpp"
#include "app/dialogs/run_dialogs.hpp"
#include "app/dialogs/test_dialog.hpp"
#include "app/dialogs/zip_span_dialogs.hpp"
#include "tests/app/dialogs/dialog_fixture.hpp"
#include "tests/engine/registry/desktop_sandbox.hpp"

namespace quarno {
namespace {

using TaskDialogTest = testing::DialogTest;

TEST_F(TaskDialogTest, RunNeedsOneFileWithoutWildcardsAndTicksHtmlForWebPages) {
  struct Case {
    const char* file;
    bool run, html_enabled, html, restore;
  } cases[] = {
      {"*.txt", false, false, false, false},   {"read?.txt", false, false, false, false},
      {"", false, false, false, false},        {"docs/readme.txt", true, false, false, false},
      {"site/INDEX.HTML", true, true, true, true}, {"a.htm", true, true, true, true},
  };
  for (const Case& c : cases) {
    TRunFileForm form;
    // The name is filled in before the form is shown, so the boxes must already match it when it
    // appears.
    form.FileToRunEdit->setText(c.file);
    form.show();
    EXPECT_EQ(form.OkButton()->Enabled(), c.run) << c.file;
    EXPECT_EQ(form.HTMLCheckBox->Enabled(), c.html_enabled) << c.file;
    EXPECT_EQ(form.HTMLCheckBox->Checked(), c.html) << c.file;
    EXPECT_EQ(form.RestoreFoldersCheckBox->Checked(), c.restore) << c.file;
    // This box asks only for a name that is not empty: "*.txt" enables it although OK stays off.
    EXPECT_EQ(form.RestoreFoldersCheckBox->Enabled(), *c.file != '\0') << c.file;
  }
  TRunFileForm form;
  form.FileToRunEdit->setText("page.html");
  form.show();
  Click(form.RestoreFoldersCheckBox);  // off: the embedded files go with it
  EXPECT_FALSE(form.HTMLCheckBox->Checked());
  // The dependency works the other way as well: ticking the HTML box brings the folders box back
  // on.
  Click(form.HTMLCheckBox);
  EXPECT_TRUE(form.RestoreFoldersCheckBox->Checked());
}

TEST_F(TaskDialogTest, OneEditDialogsEnableTheirButtonExactlyWhenTheEditIsFilled) {
  TTestForm test;
  TTruncateForm truncate;
  TExportListForm export_list;
  // The table holds only pointers, so the three forms above have to outlive it.
  struct Case {
    TQuarnoDialog* form;
    QLineEdit* edit;
  } cases[] = {{&test, test.TestEdit},
               {&truncate, truncate.ZipEdit},
               {&export_list, export_list.ExportEdit}};
  for (const Case& c : cases) {
    c.form->show();
    EXPECT_FALSE(c.form->OkButton()->Enabled()) << c.form->ClassName();
    c.edit->setText("x y.zip");
    EXPECT_TRUE(c.form->OkButton()->Enabled()) << c.form->ClassName();
    c.edit->clear();
    EXPECT_FALSE(c.form->OkButton()->Enabled()) << c.form->ClassName();
  }
}

TEST_F(TaskDialogTest, CheckOutCodesDecideOkAndTheGroupControls) {
  // "0" turns OK off but "00" does not, so the rule goes by the text typed and not by its numeric
  // value.
  struct Case {
    const char* folder;
    const char* icons;
    bool ok;
  } codes[] = {{"/out", "50", true}, {"", "50", false}, {"/out", "0", false},
               {"/out", "", false},  {"/out", "00", true}};
  TCheckOutForm form;
  form.show();
  EXPECT_EQ(form.LocationsAquaComboList->Text(), "Start menu\\Programs");
  EXPECT_EQ(TextOf(form.MaxIconsEdit), "50");
  for (const auto& c : codes) {
    form.FolderEdit->setText(c.folder);
    form.MaxIconsEdit->setText(c.icons);
    EXPECT_EQ(form.OkButton()->Enabled(), c.ok) << c.folder << "|" << c.icons;
  }
  // The edit gives up 28 pixels, from 220 to 192, where the browse button is shown. The start menu
  // comes last so that the wider edit and the hidden button are seen to return after the other
  // folder.
  struct Location {
    int entry;
    const char* label;
    bool edit_shown;
    int width;
    bool browse;
  } locations[] = {{TCheckOutForm::kDesktop, "Shortcuts subfolder name", true, 220, false},
                   {TCheckOutForm::kQuickLaunch, "", false, 0, false},
                   {TCheckOutForm::kOtherFolder, "Shortcuts folder name", true, 192, true},
                   {TCheckOutForm::kStartMenu, "Group name", true, 220, false}};
  for (const Location& l : locations) {
    Choose(form.LocationsAquaComboList, l.entry);
    EXPECT_EQ(form.GroupEdit->isVisible(), l.edit_shown) << l.entry;
    EXPECT_EQ(form.GroupLabel->isVisible(), l.edit_shown) << l.entry;
    EXPECT_EQ(form.GroupBrowseAquaButton->isVisible(), l.browse) << l.entry;
    // The quick launch row hides the edit and label, so its empty caption and zero width are never
    // compared.
    if (l.edit_shown) {
      EXPECT_EQ(form.GroupLabel->text().toStdString(), l.label);
      EXPECT_EQ(form.GroupEdit->width(), l.width);
    }
  }
}

TEST_F(TaskDialogTest, EnterInACheckOutEditActsAsOkOnlyWhenOkCould) {
  // "0" keeps OK disabled and "12" allows it, with the folder filled in both times.
  for (const char* icons : {"0", "12"}) {
    TCheckOutForm form;
    form.show();
    form.activateWindow();
    form.FolderEdit->setText("/out");
    form.MaxIconsEdit->setText(icons);
    form.MaxIconsEdit->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key goes to the form itself rather than to the focused edit, so it is the form's own
    // handling that is tested.
    QApplication::sendEvent(&form, &enter);
    // Visible is expected only for "0"; with "12" Enter has closed the form.
    EXPECT_EQ(form.isVisible(), std::string(icons) == "0") << icons;
  }
}

TEST_F(TaskDialogTest, CheckOutKeepsItsIconCountAndScannerBoxBetweenRuns) {
  {
    // This form is gone before the second one is built, so the 7 and the tick can reach it only
    // through the stored settings.
    TCheckOutForm form;
    form.show();
    form.MaxIconsEdit->setText("7");
    Click(form.RunAntivirusCheckBox);
  }
  TCheckOutForm again;
  again.show();
  EXPECT_EQ(TextOf(again.MaxIconsEdit), "7");
  EXPECT_TRUE(again.RunAntivirusCheckBox->Checked());
}

TEST_F(TaskDialogTest, TheTestDialogTestsOneArchiveAfterAnotherWithoutClosing) {
  // Only this file is created; "missing.zip" stays absent, so the loop covers both an unreadable
  // archive and one that does not exist.
  MakeFile(Scratch("junk.zip"), "this is no archive at all");
  TTestForm form;
  form.show();
  for (const std::string& archive : {Scratch("missing.zip"), Scratch("junk.zip")}) {
    form.TestEdit->setText(QString::fromStdString(archive));
    Press(form.OkButton());
    EXPECT_TRUE(form.isVisible());
    const QString memo = form.TestMemo->toPlainText();
    EXPECT_FALSE(memo.isEmpty()) << archive;
    // The first name must be gone from the memo in the second round, so each test replaces the
    // earlier report instead of adding to it.
    EXPECT_EQ(memo.contains("missing.zip"), archive == Scratch("missing.zip")) << memo.toStdString();
  }
  Press(form.CancelButton());
  EXPECT_EQ(form.result(), mrCancel);
}

// A zip whose central directory is gone: one stored local entry and nothing else.
std::string LocalEntryOnly() {
  std::string zip("PK\x03\x04", 4);
  // Zip fields are little-endian, so the low byte goes first: the crc 0x3610a686 is written as 86
  // a6 10 36.
  auto u16 = [&](unsigned v) { zip += char(v & 0xFF); zip += char((v >> 8) & 0xFF); };
  auto u32 = [&](unsigned v) { u16(v & 0xFFFF); u16(v >> 16); };
  u16(10); u16(0); u16(0); u16(0); u16(0x21);  // version, flags, stored, time, date
  u32(0x3610a686); u32(5); u32(5);             // crc of "hello", sizes
  // The name length, 5 for "a.txt", and an extra field of length 0. The name and the data then
  // follow with nothing in between.
  u16(5); u16(0);
  zip += "a.txt";
  zip += "hello";
  return zip;
}

TEST_F(TaskDialogTest, RepairIntoTheSourceItselfRepairsInPlaceAndANewFolderIsMade) {
  struct Case {
    // The first target is the broken file itself. The second lies in a folder that the test does
    // not create, so the repair has to make it.
    std::string target;
  } cases[] = {{Scratch("broken.zip")}, {Scratch("new dir/fixed.zip")}};
  for (const Case& c : cases) {
    // Written afresh for each case, because the first one overwrites the broken file with its
    // repaired form.
    MakeFile(Scratch("broken.zip"), LocalEntryOnly());
    TRepairZipForm form;
    form.show();
    runner_.AnswerFile(Scratch("broken.zip"));
    Press(form.ZipBrowseAquaButton);
    EXPECT_EQ(TextOf(form.SaveAsEdit), Scratch("broken_fixed.zip"));
    // Replaces the proposed "_fixed" name, which was checked just before.
    form.SaveAsEdit->setText(QString::fromStdString(c.target));
    Press(form.OkButton());
    EXPECT_EQ(form.result(), mrOk) << c.target;
    const std::string repaired = testing::ReadFile(c.target);
    EXPECT_EQ(repaired.find(std::string("PK\x03\x04", 4)), 0u) << c.target;
    // The entry is stored uncompressed, so its content can be found as plain bytes.
    EXPECT_NE(repaired.find("hello"), std::string::npos) << c.target;
    // This is the signature of the end of central directory record, which the broken file did not
    // have.
    EXPECT_NE(repaired.find(std::string("PK\x05\x06", 4)), std::string::npos) << c.target;
  }
}

TEST_F(TaskDialogTest, RepairOfAMissingZipSaysSoAndStaysOpen) {
  TRepairZipForm form;
  form.show();
  form.ZipEdit->setText(QString::fromStdString(Scratch("gone.zip")));
  form.SaveAsEdit->setText(QString::fromStdString(Scratch("out.zip")));
  // OK can be pressed with a source that does not exist: the check comes on pressing, and its
  // failure leaves the form open.
  Press(form.OkButton());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Messages(), (std::vector<std::string>{Scratch("gone.zip") + " does not exist."}));
}

TEST_F(TaskDialogTest, ChoosingASpanSourceProposesTheSpannedTarget) {
  TWriteZipSpanForm zip_span;
  TWriteSpanForm disk_span;
  zip_span.show();
  disk_span.show();
  runner_.AnswerFile("/a/big.zip");
  Press(zip_span.SourceBrowseAquaButton);
  // The proposal puts a "spanned" folder in front of the file name and keeps the name and
  // extension.
  EXPECT_EQ(TextOf(zip_span.TargetEdit), "/a/spanned/big.zip");
  runner_.AnswerFile("/b c/data.rar");
  Press(disk_span.SourceBrowseAquaButton);
  EXPECT_EQ(TextOf(disk_span.TargetEdit), "/b c/spanned/data.rar");
  EXPECT_EQ(zip_span.SizeAquaComboList->Text(), "Automatic");
  // The automatic size is reported as 0, so a caller must not take it for a real volume size.
  EXPECT_EQ(zip_span.VolumeSize(), 0);
  Choose(zip_span.SizeAquaComboList, 5);
  EXPECT_EQ(zip_span.VolumeSize(), 1457664);
  EXPECT_EQ(disk_span.SizeAquaComboList->Text(), "1457664 (1.44 MB Disk)");
  EXPECT_EQ(disk_span.DiskSize(), 1457664);
}

TEST_F(TaskDialogTest, ExportFormatReplacesTheExtension) {
  TExportListForm form;
  form.show();
  form.ExportEdit->setText("/r/list.htm");
  const char* expected[] = {"/r/list.htm", "/r/list.txt", "/r/list.csv"};
  // Starting from ".htm", this order makes each choice change the extension; entry 0 first would
  // have nothing to replace. The entry also indexes the expected names.
  for (int entry : {1, 2, 0}) {
    Choose(form.ExportAquaComboList, entry);
    EXPECT_EQ(TextOf(form.ExportEdit), expected[entry]);
  }
  // An entry beyond the three formats falls back to ".htm".
  EXPECT_EQ(TExportListForm::FormatExtension(7), ".htm");
}

}  // namespace
}  // namespace quarno
