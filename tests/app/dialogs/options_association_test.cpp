/*
 * Checks the options and file association windows by what they leave in the registry and the
 * desktop's files, read back through the functions of the shell extension and the engine. The
 * options tests set boxes on a form, press a button and read the menu items or the archive list
 * again, in places with a second form to show that stored settings load. The association tests
 * share a fixture with a sandboxed desktop and a small program file, and change rows inside a
 * script that ends by pressing OK.
 */
#include <filesystem>

#include "app/dialogs/association_dialog.hpp"
#include "app/dialogs/options_dialog.hpp"
#include "engine/associations.hpp"
#include "engine/context_menu_items.hpp"
#include "engine/registry_helpers.hpp"
#include "shellext/selection.hpp"
#include "shellext/shell_settings.hpp"
#include "tests/app/dialogs/dialog_fixture.hpp"
#include "tests/engine/registry/desktop_sandbox.hpp"

namespace quarno {
namespace {

using OptionsDialogTest = testing::DialogTest;

// Gives the captions in the order they are read, with placeholders such as %zip% not filled in.
// Without definitions the list is empty, which the tests take as a menu without items.
std::vector<std::string> Captions(const shellext::SelectionKind& kind) {
  std::vector<std::string> captions;
  if (auto definitions = shellext::ReadMenuDefinitions(kind)) {
    for (const auto& definition : *definitions) captions.push_back(definition.caption_template);
  }
  return captions;
}

TEST_F(OptionsDialogTest, DefaultThenSetMakesTheExtensionTreatTgzButNotZooAsArchives) {
  TConfigurationForm form;
  form.show();
  form.PageControl->setCurrentIndex(1);
  Press(form.DefaultAquaButton);
  // Set stores the list by itself; OK is never pressed in this test.
  Press(form.SetAquaButton);
  const std::string support = shellext::ReadSupportList();
  EXPECT_EQ(support, TConfigurationForm::DefaultSupportList());
  // The upper-case name shows that a file's ending is matched whatever its case.
  EXPECT_TRUE(shellext::ClassifySelection({"/d/a.TGZ"}, support).is_archive);
  EXPECT_TRUE(shellext::ClassifySelection({"/d/a.arc"}, support).is_archive);
  EXPECT_FALSE(shellext::ClassifySelection({"/d/a.zoo"}, support).is_archive);
  EXPECT_FALSE(shellext::ClassifySelection({"/d/a.aks"}, support).is_archive);
  TConfigurationForm again;
  EXPECT_EQ(TextOf(again.ArchivesEditLabel), support);
}

TEST_F(OptionsDialogTest, OkWritesTheTickedMenuItemsWhereTheExtensionReadsThem) {
  {
    TConfigurationForm form;
    form.show();
    form.PageControl->setCurrentIndex(1);
    // A click toggles. The store is new, so these seven boxes start unticked and are now ticked.
    for (TQyAquaCheckBox* box : {form.ExtractD, form.ExtractC, form.OwVek, form.Comp2Zip,
                                 form.Compto, form.ExtractUsepath, form.Addsubdir}) {
      Click(box);
    }
    Press(form.OkButton());
    EXPECT_EQ(form.result(), mrOk);
  }
  EXPECT_EQ(Captions({true, false, false}),
            (std::vector<std::string>{"Extract here", "Extract to...", "Open with Quarno"}));
  const std::vector<std::string> file_items{"Add to \"%zip%\"", "Add to..."};
  EXPECT_EQ(Captions({false, true, false}), file_items);
  EXPECT_EQ(Captions({false, false, true}), file_items);
  // The caption is the value's name and the command's arguments are its text.
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\Quarno\\ShellExtension\\Archive",
                          "Extract here"),
            "/e \"%d%\"");
  // The dialog stores "ExtractUsepath_Checked"; the command line asks for
  // "ExtractUsePath_Checked": names meet whatever their case.
  EXPECT_EQ(Read("Software\\Quarno\\Config", "ExtractUsepath_Checked"), "True");
  EXPECT_TRUE(ConfigChecked("ExtractUsePath_Checked"));
  EXPECT_TRUE(ConfigChecked("AddSubDir_Checked"));
  EXPECT_FALSE(ConfigChecked("AddUsePath_Checked"));

  // Everything unticked: the three keys are left without values.
  {
    TConfigurationForm form;
    form.show();
    form.PageControl->setCurrentIndex(1);
    // This form loads the ticks saved above, so the same click now takes them off. ExtractUsepath
    // and Addsubdir stay ticked: they add no menu item, so the three keys can still end up empty.
    for (TQyAquaCheckBox* box : {form.ExtractD, form.ExtractC, form.OwVek, form.Comp2Zip,
                                 form.Compto}) {
      Click(box);
    }
    Press(form.OkButton());
  }
  for (const char* key : {"Archive", "File", "Folder"}) {
    EXPECT_TRUE(RegValueNames(HKEY_CURRENT_USER,
                              std::string("Software\\Quarno\\ShellExtension\\") + key)
                    ->Count() == 0)
        << key;
  }
}

// quarno's first start writes the menu's items and ticks their boxes, and the
// boxes that keep folders on add and extract: the window shows what the file
// manager offers and how the jobs treat folders, and its OK keeps it.
TEST_F(OptionsDialogTest, AfterTheFirstStartTheBoxesShowTheOfferedItems) {
  WriteFirstStartContextMenu();
  const std::vector<std::string> archive_items{"Extract here", "Extract to %ad%",
                                               "Extract to...", "E-mail archive",
                                               "Open with Quarno"};
  const std::vector<std::string> file_items{"Add to \"%zip%\"", "Add to \"%cab%\"",
                                            "Add to \"%lha%\"", "Add to..."};
  // Round 0 sees what the first start wrote; round 1 sees what the OK of round 0 wrote, so an OK
  // that dropped or reordered an item would show up.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TConfigurationForm form;
    form.show();
    form.PageControl->setCurrentIndex(1);
    for (TQyAquaCheckBox* box : {form.ExtractD, form.ExtractAD, form.ExtractC, form.Email,
                                 form.OwVek, form.Comp2Zip, form.Comp2Cab, form.Comp2Lha,
                                 form.Compto, form.ExtractUsepath, form.Addsubdir,
                                 form.AddUsepath}) {
      EXPECT_TRUE(box->Checked()) << box->objectName().toStdString();
    }
    Press(form.OkButton());
    EXPECT_EQ(Captions({true, false, false}), archive_items);
    EXPECT_EQ(Captions({false, true, false}), file_items);
    EXPECT_EQ(Captions({false, false, true}), file_items);
  }
  EXPECT_EQ(shellext::ReadSupportList(), TConfigurationForm::DefaultSupportList());
}

TEST_F(OptionsDialogTest, CancelWritesNoMenuItems) {
  TConfigurationForm form;
  form.show();
  form.PageControl->setCurrentIndex(1);
  Click(form.Email);
  Press(form.CancelButton());
  EXPECT_EQ(form.result(), mrCancel);
  // The store began without menu items, so an empty menu here means the clicked Email box was not
  // written.
  EXPECT_TRUE(Captions({true, false, false}).empty());
}

TEST(AssociationOwner, CommandsNameTheirProgram) {
  // The owner is the program's file name in capitals, without folder or .exe. Quotes keep a path
  // with blanks together, so "/opt/other program/arch" gives ARCH; without quotes the program ends
  // at the blank before %1. Both kinds of slash part the folders, and an empty command has no
  // owner.
  struct Case {
    const char* command;
    const char* owner;
  } cases[] = {
      {"\"C:\\Program Files\\WinThing\\thing.exe\" \"%1\"", "THING"},
      {"c:\\tools\\Pack.EXE %1", "PACK"},
      {"\"/usr/lib/quarno/quarno\" \"%1\"", "QUARNO"},
      {"\"/opt/other program/arch\" %1", "ARCH"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandOwner(c.command), c.owner) << c.command;
  EXPECT_EQ(kAssociationRows[0].extension, std::string("A"));
  EXPECT_EQ(kAssociationRows[kAssociationCount - 1].extension, std::string("ZIP"));
}

class AssociationDialogTest : public testing::DialogTest {
 protected:
  AssociationDialogTest() {
    // The file is named quarno because an owner is taken from the program's file name, and the
    // tests expect QUARNO.
    program_ = desktop_.Work() + "quarno";
    testing::WriteFile(program_, "#!/bin/sh\n");
    std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
  }
  // Sets the program path before change runs, then presses OK. The script is queued first and
  // meets the form inside ShowDialog, so a caller that wants values from the form must copy them
  // out within change.
  TModalResult RunWith(const std::function<void(TAssociationForm&)>& change) {
    runner_.Play([&](TDialogForm& dialog) {
      auto& form = static_cast<TAssociationForm&>(dialog);
      form.ProgramPath = program_;
      change(form);
      Press(form.OkButton());
    });
    TAssociationForm form(nullptr);
    return ShowDialog(form);
  }

  testing::DesktopSandbox desktop_;
  std::string program_;
};

TEST_F(AssociationDialogTest, OkTakesOverTickedExtensionsAndGivesUpUntickedOnes) {
  // Another program owns .rar.
  RegWriteString(HKEY_CLASSES_ROOT, ".rar", "OtherRar", "");
  // The owner is found in two steps: .rar names the class OtherRar, and that class's open command
  // names the program unr, hence UNR in the owner column.
  RegWriteString(HKEY_CLASSES_ROOT, "OtherRar\\Shell\\Open\\Command", "\"/opt/unr/unr\" \"%1\"",
                 "");
  bool rar_ticked = false;
  std::string rar_owner;
  EXPECT_EQ(RunWith([&](TAssociationForm& form) {
              rar_ticked = form.Row("RAR")->checkState(0) == Qt::Checked;
              rar_owner = form.Row("RAR")->text(2).toStdString();
              Press(form.UncheckAllAquaButton);
              form.Row("ZIP")->setCheckState(0, Qt::Checked);
              form.Row("RAR")->setCheckState(0, Qt::Checked);
              Click(form.NeverShowAquaCheckBox);
            }),
            mrOk);
  EXPECT_TRUE(rar_ticked);
  EXPECT_EQ(rar_owner, "UNR");
  EXPECT_EQ(CurrentOwner("ZIP"), "QUARNO");
  EXPECT_EQ(CurrentOwner("RAR"), "QUARNO");
  EXPECT_EQ(CurrentOwner("CAB"), "");
  EXPECT_NE(testing::ReadFile(DesktopEntryPath()).find("application/zip"), std::string::npos);
  EXPECT_NE(testing::ReadFile(MimeAppsListPath()).find(kDesktopEntryName), std::string::npos);
  TRegistry general;
  ASSERT_TRUE(general.OpenKeyReadOnly("Software\\Quarno\\General"));
  EXPECT_FALSE(general.ReadBool("AssocShowAgain"));

  // Unticking ZIP while the program owns it gives it up; RAR stays ours.
  std::string zip_owner;
  EXPECT_EQ(RunWith([&](TAssociationForm& form) {
              zip_owner = form.Row("ZIP")->text(2).toStdString();
              // Ticking all rows and then inverting leaves them unticked, so once RAR is ticked
              // again ZIP is among those given up.
              Press(form.CheckAllAquaButton);
              Press(form.InvertAquaButton);
              form.Row("RAR")->setCheckState(0, Qt::Checked);
            }),
            mrOk);
  EXPECT_EQ(zip_owner, "QUARNO");
  EXPECT_EQ(CurrentOwner("ZIP"), "");
  EXPECT_EQ(CurrentOwner("RAR"), "QUARNO");
  // The equals sign ties the search to a line that assigns the type, since this list is written as
  // type=entry.
  EXPECT_EQ(testing::ReadFile(MimeAppsListPath()).find("application/zip="),
            std::string::npos);
}

}  // namespace
}  // namespace quarno
