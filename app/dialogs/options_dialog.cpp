/*
 * Builds the two option pages, wires their buttons and writes the choices out. The settings take
 * three separate routes: the fields named to Store go through form storage, the context-menu boxes
 * are also written item by item on OK, and the archive list is written only by its Set button. A
 * failed write is shown as a message and leaves the dialog open.
 */
#include "app/dialogs/options_dialog.hpp"

#include "app/dialogs/association_dialog.hpp"
#include "app/dialogs/browse_folder_dialog.hpp"
#include "app/dialogs/dialog_runner.hpp"
#include "engine/archive_kinds.hpp"
#include "engine/ark_dir.hpp"
#include "engine/context_menu_items.hpp"
#include "engine/registry_helpers.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/message_box.hpp"

namespace quarno {
namespace {

constexpr const char* kCommonKey = "Software\\Quarno\\Common";

}  // namespace

TConfigurationForm::TConfigurationForm(QWidget* parent)
    : TQuarnoDialog(parent, "TConfigurationForm", QString(kShortCaption) + "Options", 460, 380) {
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  PageControl->setGeometry(8, 8, 444, 326);

  QWidget* options = AddPage(PageControl, "Options");
  AddLabel(options, "Favorites folder", 8, 8);
  FavoritesFolderEdit = AddPathEdit(options, "FavoritesFolderEdit", 8, 24, 340, "/");
  FavoritesBrowseAquaButton =
      AddBrowseButton(options, "FavoritesBrowseAquaButton", FavoritesFolderEdit, 354, 22, 76);
  AddLabel(options, "Optional virus scanner", 8, 60);
  AddLabel(options, "Scan program:", 16, 80);
  ScanNameEdit = AddEdit(options, "ScanNameEdit", 16, 96, 332);
  ScanBrowseAquaButton = AddBrowseButton(options, "ScanBrowseAquaButton", ScanNameEdit, 354, 94, 76);
  AddLabel(options, "Parameters:", 16, 124);
  ScanParamEdit = AddEdit(options, "ScanParamEdit", 16, 140, 332);
  AssociationsAquaButton =
      AddButton(options, "AssociationsAquaButton", "Associations...", 8, 184, 120);

  // The object names given here matter beyond the layout: Store refers to boxes by name, and
  // WriteMenuItems looks them up by name.
  QWidget* menu = AddPage(PageControl, "Shell Context Menu");
  ExtractD = AddCheck(menu, "ExtractD", "Extract to .. Current Directory", 8, 8, 210);
  ExtractAD = AddCheck(menu, "ExtractAD", "Extract to... Archive Directory", 8, 28, 210);
  ExtractC = AddCheck(menu, "ExtractC", "Extract to...", 8, 48, 210);
  Email = AddCheck(menu, "Email", "E-mail archive", 8, 68, 210);
  OwVek = AddCheck(menu, "OwVek", "Open with Quarno", 8, 88, 210);
  Comp2Zip = AddCheck(menu, "Comp2Zip", "Compress to Zip", 224, 8, 200);
  Comp2Cab = AddCheck(menu, "Comp2Cab", "Compress to Cab", 224, 28, 200);
  Comp2Lha = AddCheck(menu, "Comp2Lha", "Compress to Lha", 224, 48, 200);
  Compto = AddCheck(menu, "Compto", "Compress to...", 224, 68, 200);
  ExtractUsepath = AddCheck(menu, "ExtractUsepath", "Use path when extracting", 8, 124, 210);
  Addsubdir = AddCheck(menu, "Addsubdir", "Add subdirectory when adding", 8, 144, 210);
  AddUsepath = AddCheck(menu, "AddUsepath", "Use path when adding", 8, 164, 210);
  AddLabel(menu, "Archives that show context menu:", 8, 196);
  ArchivesEditLabel = AddEdit(menu, "ArchivesEditLabel", 8, 212, 424);
  SetAquaButton = AddButton(menu, "SetAquaButton", "Set", 276, 240, 75);
  DefaultAquaButton = AddButton(menu, "DefaultAquaButton", "Default", 357, 240, 75);

  AddOkCancel("OK", 344);
  // Each entry pairs an object name with a property, so renaming a control means changing its
  // entry too. ArchivesEditLabel is left out because its text lives under its own registry value,
  // read just below.
  Store("Config",
        {"FavoritesFolderEdit.Text", "ScanNameEdit.Text", "ScanParamEdit.Text",
         "ExtractD.Checked", "ExtractAD.Checked", "ExtractC.Checked", "Email.Checked",
         "OwVek.Checked", "Comp2Zip.Checked", "Comp2Cab.Checked", "Comp2Lha.Checked",
         "Compto.Checked", "ExtractUsepath.Checked", "Addsubdir.Checked", "AddUsepath.Checked"});

  SetTextOf(ArchivesEditLabel, RegReadString(HKEY_CURRENT_USER, kCommonKey, "Support"));
  SetAquaButton->OnClick = [this](QObject*) { WriteSupport(); };
  // Default only fills the edit; the list in the registry stays as it was until Set is pressed.
  DefaultAquaButton->OnClick = [this](QObject*) {
    SetTextOf(ArchivesEditLabel, DefaultSupportList());
  };
  FavoritesBrowseAquaButton->OnClick = [this](QObject*) {
    // An empty result means no folder was chosen, and the edit then keeps its text.
    const std::string folder = BrowseForFolder(this, TextOf(FavoritesFolderEdit));
    if (!folder.empty()) SetTextOf(FavoritesFolderEdit, folder);
  };
  ScanBrowseAquaButton->OnClick = [this](QObject*) {
    // The name goes in as the current choice and comes back changed; the edit is touched only when
    // ChooseFile returns true.
    std::string name = TextOf(ScanNameEdit);
    if (ChooseFile({FileDialogKind::kOpen, "Open", "Scan program (*.exe)|*", ""}, name)) {
      SetTextOf(ScanNameEdit, name);
    }
  };
  AssociationsAquaButton->OnClick = [this](QObject*) {
    // The form lives on this handler's stack and is destroyed once ShowDialog returns.
    TAssociationForm form(nullptr, this);
    ShowDialog(form);
  };
}

// The qualified name picks the namespace function; a plain DefaultSupportList() would find this
// member first and call itself without end.
std::string TConfigurationForm::DefaultSupportList() { return quarno::DefaultSupportList(); }

// Handles its own errors because it runs straight from a button click, with no caller above it
// that would show them.
void TConfigurationForm::WriteSupport() {
  try {
    RegWriteString(HKEY_CURRENT_USER, kCommonKey, TextOf(ArchivesEditLabel), "Support");
  } catch (const Exception& e) {
    ShowMessage(e.Message());
  }
}

void TConfigurationForm::WriteMenuItems() {
  // The item table decides what is written, not the page. An item whose box name matches no check
  // box is written as off, so a new item needs a box with the same object name.
  for (const ContextMenuItem& item : kContextMenuItems) {
    const auto* box = findChild<TQyAquaCheckBox*>(item.box);
    WriteContextMenuItem(item, box != nullptr && box->Checked());
  }
}

// Closes with mrOk only after every item has been written. If one write throws, the items before
// it stay written, and pressing OK again goes through the whole table from the start.
void TConfigurationForm::OkClicked() {
  try {
    WriteMenuItems();
  } catch (const Exception& e) {
    // The store could not be written: say so and keep the dialog, so the
    // choices are not lost behind a closed window.
    ShowMessage(e.Message());
    return;
  }
  CloseWith(mrOk);
}

}  // namespace quarno
