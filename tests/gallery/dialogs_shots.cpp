// The program's dialogs, each as it first appears, and a few in a state worth
// seeing (history list, a cabinet chosen, hidden re-entry, group controls).
// Form storage is switched off so a shot neither reads nor writes settings.
#include <memory>

#include "app/dialogs/add_dialog.hpp"
#include "app/dialogs/add_password_span_dialogs.hpp"
#include "app/dialogs/association_dialog.hpp"
#include "app/dialogs/browse_folder_dialog.hpp"
#include "app/dialogs/checkout_dialog.hpp"
#include "app/dialogs/convert_merge_dialogs.hpp"
#include "app/dialogs/czip_key_dialogs.hpp"
#include "app/dialogs/disk_span_dialogs.hpp"
#include "app/dialogs/export_list_dialog.hpp"
#include "controls/dialog/outlook_button.hpp"
#include "tests/support/mouse_events.hpp"
#include "app/dialogs/extract_dialog.hpp"
#include "app/dialogs/options_dialog.hpp"
#include "app/dialogs/password_dialog.hpp"
#include "app/dialogs/remove_password_dialog.hpp"
#include "app/dialogs/repair_truncate_dialogs.hpp"
#include "app/dialogs/run_dialogs.hpp"
#include "app/dialogs/scan_dialog.hpp"
#include "app/dialogs/sfx_dialogs.hpp"
#include "app/dialogs/test_dialog.hpp"
#include "app/dialogs/zip_span_dialogs.hpp"
#include "controls/storage/form_storage.hpp"
#include "tests/gallery/gallery.hpp"

namespace quarno {
namespace {

// Takes over a form made with new and switches off every form storage below it, at any depth. Only
// storages that already exist are found, so a form must have created its own before it comes here.
// The shots make their changes first and pass the form through this as the last step. The word
// template in the loop is needed because the type of form depends on the parameter.
template <typename Form>
std::unique_ptr<QWidget> Quiet(Form* form) {
  for (TFormStorage* storage : form->template findChildren<TFormStorage*>()) {
    storage->SetActive(false);
  }
  return std::unique_ptr<QWidget>(form);
}

// Serves forms that can be built without arguments and need no further setting up. TAddForm and
// TAssociationForm are given a null argument, so they go through Quiet directly.
template <typename Form>
std::unique_ptr<QWidget> Plain() {
  return Quiet(new Form);
}

QUARNO_GALLERY_SHOT("TExtractForm", [] {
  auto* form = new TExtractForm;
  // Longer than the label: shortened in the middle, the name kept.
  form->SetArchiveName("/home/user/downloads/projects/2026/releases/quarno-sources-1.2.zip");
  return Quiet(form);
});
QUARNO_GALLERY_SHOT("TExtractForm-history", [] {
  auto* form = new TExtractForm;
  form->show();  // a hidden button cannot be clicked
  TOutlookBtn* history = form->PlaceButton(TFolderDialog::kHistory);
  // The point is in the button's own coordinates, so the middle of its rect() hits it wherever the
  // form has placed it.
  testing::Click(*history, history->rect().center());
  return Quiet(form);
});
QUARNO_GALLERY_SHOT("TBrowseFolderForm", [] { return Plain<TBrowseFolderForm>(); });
QUARNO_GALLERY_SHOT("TBrowseFolderForm-collapsed", [] {
  auto* form = new TBrowseFolderForm;
  form->Splitter()->SetMaximized(true);  // the places bar folded away
  return Quiet(form);
});
QUARNO_GALLERY_SHOT("TScanForm", [] { return Plain<TScanForm>(); });
QUARNO_GALLERY_SHOT("TAddForm", [] { return Quiet(new TAddForm(nullptr)); });
QUARNO_GALLERY_SHOT("TAddForm-cabinet", [] {
  auto* form = new TAddForm(nullptr);
  // The name is entered before the type is chosen, so whatever the form does on a change of type
  // acts on this name. The paths are dropped last, when name and type are both settled.
  form->ArchiveNameEdit->setText("/home/user/new.zip");
  Choose(form->TypeAquaComboList, 1);
  form->DropPaths({"/usr/share/doc/*.txt"});
  return Quiet(form);
});
QUARNO_GALLERY_SHOT("TAddPaddwordForm", [] { return Plain<TAddPaddwordForm>(); });
QUARNO_GALLERY_SHOT("TAddPaddwordForm-clear", [] {
  auto* form = new TAddPaddwordForm;
  // A click turns the box over instead of setting it, so the picture depends on the state in which
  // the form starts. The password is entered afterwards, with the display mode already changed.
  Click(form->HidePasswordAquaCheckBox);
  form->PasswordEdit->setText("visible secret");
  return Quiet(form);
});
QUARNO_GALLERY_SHOT("TAddSpanForm", [] { return Plain<TAddSpanForm>(); });
QUARNO_GALLERY_SHOT("TBatchAddForm", [] { return Plain<TBatchAddForm>(); });
QUARNO_GALLERY_SHOT("TPasswordForm", [] {
  auto* form = new TPasswordForm;
  form->SetFileName("docs/report.doc");
  return Quiet(form);
});
QUARNO_GALLERY_SHOT("TCryptoZipDecryptForm", [] { return Plain<TCryptoZipDecryptForm>(); });
QUARNO_GALLERY_SHOT("TCryptoZipEncryptForm", [] { return Plain<TCryptoZipEncryptForm>(); });
QUARNO_GALLERY_SHOT("TRemovePassForm", [] { return Plain<TRemovePassForm>(); });
QUARNO_GALLERY_SHOT("TZipToSfxForm", [] { return Plain<TZipToSfxForm>(); });
QUARNO_GALLERY_SHOT("TSfxToZipForm", [] {
  auto* form = new TSfxToZipForm;
  // One long and one short path, so the picture shows how the two labels treat each length.
  form->ExeLabel->SetCaption(
      "/home/user/downloads/installers/archived/2026/december/week-two/quarno-setup-1.2.exe");
  form->ZipLabel->SetCaption("/home/user/setup.zip");
  return Quiet(form);
});
QUARNO_GALLERY_SHOT("TConvertArchiveForm", [] { return Plain<TConvertArchiveForm>(); });
QUARNO_GALLERY_SHOT("TMergeArchivesForm", [] { return Plain<TMergeArchivesForm>(); });
QUARNO_GALLERY_SHOT("TConfigurationForm", [] { return Plain<TConfigurationForm>(); });
QUARNO_GALLERY_SHOT("TConfigurationForm-menu", [] {
  auto* form = new TConfigurationForm;
  // Pages count from 0, so this is the second one. Inserting a page before it would change what
  // the shot shows.
  form->PageControl->setCurrentIndex(1);
  return Quiet(form);
});
QUARNO_GALLERY_SHOT("TAssociationForm", [] { return Quiet(new TAssociationForm(nullptr)); });
QUARNO_GALLERY_SHOT("TRunFileForm", [] {
  auto* form = new TRunFileForm;
  form->FileToRunEdit->setText("site/index.html");
  return Quiet(form);
});
QUARNO_GALLERY_SHOT("TSetupInstallForm", [] {
  auto* form = new TSetupInstallForm;
  // The names are put in by hand, so the picture needs no archive to be opened. No entry is
  // selected here.
  form->InstallListBox->addItems({"setup.exe", "install.sh"});
  return Quiet(form);
});
QUARNO_GALLERY_SHOT("TCheckOutForm", [] { return Plain<TCheckOutForm>(); });
QUARNO_GALLERY_SHOT("TCheckOutForm-other-folder", [] {
  auto* form = new TCheckOutForm;
  // The entry is picked by the form's own constant and not by a bare number, so the shot follows
  // when that constant is changed along with the list.
  Choose(form->LocationsAquaComboList, TCheckOutForm::kOtherFolder);
  return Quiet(form);
});
QUARNO_GALLERY_SHOT("TTestForm", [] { return Plain<TTestForm>(); });
QUARNO_GALLERY_SHOT("TRepairZipForm", [] { return Plain<TRepairZipForm>(); });
QUARNO_GALLERY_SHOT("TTruncateForm", [] { return Plain<TTruncateForm>(); });
QUARNO_GALLERY_SHOT("TWriteZipSpanForm", [] { return Plain<TWriteZipSpanForm>(); });
QUARNO_GALLERY_SHOT("TReadZipSpanForm", [] { return Plain<TReadZipSpanForm>(); });
QUARNO_GALLERY_SHOT("TWriteSpanForm", [] { return Plain<TWriteSpanForm>(); });
QUARNO_GALLERY_SHOT("TReadSpanForm", [] { return Plain<TReadSpanForm>(); });
QUARNO_GALLERY_SHOT("TExportListForm", [] { return Plain<TExportListForm>(); });

}  // namespace
}  // namespace quarno
