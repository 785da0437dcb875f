/*
 * Exercises the self-extractor, convert and merge dialogs: what they hand over as options, what
 * they store, and how one control changes another. Convert and merge are driven through their
 * common base, since the type list, target edit and check boxes behave alike in both. Dialogs
 * opened from a button are answered by a script or file name queued on runner_ before the press.
 */
#include <QImage>

#include "app/dialogs/add_password_span_dialogs.hpp"
#include "app/dialogs/convert_merge_dialogs.hpp"
#include "app/dialogs/sfx_dialogs.hpp"
#include "tests/app/dialogs/dialog_fixture.hpp"

namespace quarno {
namespace {

using SfxConvertDialogTest = testing::DialogTest;

TEST_F(SfxConvertDialogTest, SelfExtractorTextsPassUnchangedAndAreStored) {
  {
    // The inner scope destroys the form before the settings are read, so values written as late as
    // its destruction are seen too.
    TZipToSfxForm form;
    form.show();
    EXPECT_EQ(TextOf(form.ExtractPathEdit), "><");
    EXPECT_TRUE(form.FileListCB->Checked());
    EXPECT_TRUE(form.LaunchCB->Checked());
    form.CommandEdit->setText("setup.inf|.ntx86");
    Click(form.SkipExtractionARB);
    SfxOptionsType options;
    form.FillOptions(options);
    EXPECT_EQ(options.DefaultDir, "><");
    EXPECT_EQ(options.CommandLine, "setup.inf|.ntx86");
    EXPECT_EQ(options.OverwriteMode, 2);
    EXPECT_TRUE(options.AskFiles);
    // No icon file was chosen, so the options carry none.
    EXPECT_TRUE(options.Icon.empty());
  }
  EXPECT_EQ(Read("Software\\Quarno\\Zip2Sfx", "CommandEdit_Text"), "setup.inf|.ntx86");
  EXPECT_EQ(Read("Software\\Quarno\\Zip2Sfx", "SkipExtractionARB_Checked"), "True");
  // The icon index is left out of the stored values, unlike the command line and the overwrite
  // choice.
  EXPECT_EQ(Read("Software\\Quarno\\Zip2Sfx", "IconSpinEdit_Value"), "<missing>");
}

TEST_F(SfxConvertDialogTest, ACustomIconShowsOnceItsFileExistsAndTheIndexResets) {
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::red);
  // Qt can write ICO only where its image plugin supports it; otherwise PNG data is saved under
  // the same name.
  ASSERT_TRUE(icon.save(QString::fromStdString(Scratch("app.ico")), "ICO") ||
              icon.save(QString::fromStdString(Scratch("app.ico")), "PNG"));
  TZipToSfxForm form;
  form.show();
  form.PageControl->setCurrentIndex(2);  // "Custom Icon"
  form.IconSpinEdit->SetValue(3);
  // A path without a file behind it leaves the index at 3; only the existing file chosen next sets
  // it back to 0.
  form.IconPathEdit->setText(QString::fromStdString(Scratch("app.i")));  // not there yet
  EXPECT_EQ(form.IconSpinEdit->Value(), 3);
  runner_.AnswerFile(Scratch("app.ico"));
  Press(form.IconBrowseAquaButton);
  EXPECT_EQ(form.IconSpinEdit->Value(), 0);
  // The shown icon is given as the file path, a comma and the index.
  EXPECT_EQ(form.ShownIconFile(), Scratch("app.ico") + ",0");
  form.IconSpinEdit->setText("5");  // no fifth picture in the file: nothing shows
  EXPECT_EQ(form.ShownIconFile(), "");
}

TEST_F(SfxConvertDialogTest, TypeChoiceRenamesTheTargetAndGreysOutWhatTheTypeCannotDo) {
  // The cases run in turn on the same two forms, so the boxes have to come back as well as go: cab
  // disables both, lzh brings folders back, zip brings the password back, and tbz takes it away
  // again.
  struct Case {
    int entry;
    const char* target;
    bool folders, password;
  } cases[] = {{1, "/a/in.cab", false, false}, {3, "/a/in.rs", false, false},
               {2, "/a/in.lzh", true, false},  {0, "/a/in.zip", true, true},
               {8, "/a/in.tbz", true, false}};
  TConvertArchiveForm convert;
  convert.show();
  // The convert form derives its target from the source name, while the merge form gets a target
  // directly; both share the stem "/a/in", so one expected name serves for both.
  convert.SourceEdit->setText("/a/in.rar");
  TMergeArchivesForm merge;
  merge.show();
  merge.TargetEdit->setText("/a/in.arj");
  for (const Case& c : cases) {
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (TTargetArchiveForm* form : {static_cast<TTargetArchiveForm*>(&convert),
                                     static_cast<TTargetArchiveForm*>(&merge)}) {
      Choose(form->TypeAquaComboList, c.entry);
      EXPECT_EQ(TextOf(form->TargetEdit), c.target);
      EXPECT_EQ(form->FolderStructureAquaCheckBox->Enabled(), c.folders) << c.target;
      EXPECT_EQ(form->PasswordAquaCheckBox->Enabled(), c.password) << c.target;
    }
  }
}

TEST_F(SfxConvertDialogTest, ThePasswordButtonFollowsTheBoxAndKeepsANonEmptyPassword) {
  TConvertArchiveForm form;
  form.show();
  EXPECT_FALSE(form.PasswordAquaButton->Enabled());
  Click(form.PasswordAquaCheckBox);
  EXPECT_TRUE(form.PasswordAquaButton->Enabled());
  // The second round confirms an empty password, and the "k1" from the first has to survive it.
  for (const char* typed : {"k1", ""}) {
    runner_.Play([typed](TDialogForm& dialog) {
      // The cast is unchecked: it relies on the password button opening exactly this dialog.
      auto& entry = static_cast<TAddPaddwordForm&>(dialog);
      entry.PasswordEdit->setText(typed);
      entry.ReEnterEdit->setText(typed);
      Press(entry.OkButton());
    });
    Press(form.PasswordAquaButton);
    EXPECT_EQ(form.Password(), "k1");
  }
  // Entry 1 is the cab type, which takes no password, so the button goes off although its box had
  // been ticked.
  Choose(form.TypeAquaComboList, 1);
  EXPECT_FALSE(form.PasswordAquaButton->Enabled());
}

}  // namespace
}  // namespace quarno
