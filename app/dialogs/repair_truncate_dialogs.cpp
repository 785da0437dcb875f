/*
 * Two dialogs that each ask for an archive. The repair dialog does its work itself: OkClicked
 * checks both paths, runs the repair while collecting the entries it could not recover, and closes
 * with mrOk only when nothing was thrown. The list then stays available through Unrecovered(). The
 * truncate dialog only gathers an archive name and leaves the OK button's handling to its base
 * class.
 */
#include "app/dialogs/repair_truncate_dialogs.hpp"

#include "app/dialogs/archive_types.hpp"
#include "app/dialogs/remove_password_dialog.hpp"
#include "formats/zip/zip_repair.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/shellns/change_bus.hpp"

namespace quarno {
TRepairZipForm::TRepairZipForm(QWidget* parent)
    : TQuarnoDialog(parent, "TRepairZipForm", QString(kLongCaption) + "Repair Zip file", 400,
                    150) {
  AddLabel(this, "Enter Zip file to repair:", 8, 8);
  ZipEdit = AddEdit(this, "ZipEdit", 8, 24, 300);
  // Picking a source replaces whatever the target edit held: "data.zip" proposes "data_fixed.zip".
  // SaveAsEdit is created further down, which is fine because the callback reads the member only
  // when a file is picked.
  ZipBrowseAquaButton = AddBrowse(this, "ZipBrowseAquaButton", ZipEdit, FileDialogKind::kOpen,
                                  kZipArchivesFilter, 316, 24, [this](const std::string& name) {
                                    SetTextOf(SaveAsEdit, WithSuffix(name, "_fixed.zip"));
                                  });
  AddLabel(this, "Save fixed Zip file as:", 8, 52);
  SaveAsEdit = AddEdit(this, "SaveAsEdit", 8, 68, 300);
  SaveAsBrowseAquaButton = AddBrowse(this, "SaveAsBrowseAquaButton", SaveAsEdit,
                                     FileDialogKind::kSave, kZipArchivesFilter, 316, 68);
  AddOkCancel("Repair", 112);
  for (QLineEdit* edit : {static_cast<QLineEdit*>(ZipEdit), static_cast<QLineEdit*>(SaveAsEdit)}) {
    connect(edit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  }
  // textChanged fires only on later edits, so the button's first state has to be set here.
  UpdateOk();
}

void TRepairZipForm::UpdateOk() {
  ok_->SetEnabled(!ZipEdit->text().isEmpty() && !SaveAsEdit->text().isEmpty());
}

void TRepairZipForm::OkClicked() {
  const std::string source = TextOf(ZipEdit);
  const std::string target = TextOf(SaveAsEdit);
  if (!FileExists(source)) {
    ShowMessage(source + " does not exist.");
    return;
  }
  // The source is checked before this, so a mistyped source creates no folders. A target without a
  // folder part skips the check.
  const std::string folder = ExtractFilePath(target);
  if (!folder.empty() && !DirectoryExists(folder) && !ForceDirectories(folder)) {
    ShowMessage("Unable to create requested directory.");
    return;
  }
  try {
    // The repair reads the whole source before the target is put in place, so
    // a target naming the source repairs it in place without losing it.
    TZipFix fix;
    // The dialog stays open after a failed attempt and OK can be pressed again, so names from the
    // earlier attempt must not remain.
    unrecovered_.clear();
    // This is called for entries that were taken as well; only the others are recorded.
    fix.OnFileFound = [this](TZipFix*, const std::string& name, bool taken) {
      if (!taken) unrecovered_.push_back(name);
    };
    // A member whose data are damaged is not passed on as sound: it is left out
    // of the repaired zip and named with why.
    fix.OnFileDamaged = [this](TZipFix*, const std::string& name, const std::string& why) {
      unrecovered_.push_back(name + " (" + why + "; left out of the repaired zip)");
    };
    fix.FixFile(source, target);
  } catch (const Exception& e) {
    ShowMessage(e.Message());
    return;
  }
  // The shell is told only about a file that is really there.
  if (FileExists(target)) ShellChangeNotifyPath(SHCNE_CREATE, target);
  CloseWith(mrOk);
}

TTruncateForm::TTruncateForm(QWidget* parent)
    : TQuarnoDialog(parent, "TTruncateForm", QString(kLongCaption) + "Truncate filenames", 400,
                    110) {
  AddLabel(this, "Enter archive to truncate filenames to 8.3 style:", 8, 8);
  ZipEdit = AddEdit(this, "ZipEdit", 8, 24, 300);
  BrowseAquaButton = AddBrowse(this, "BrowseAquaButton", ZipEdit, FileDialogKind::kOpen,
                               kReadableArchivesFilter, 316, 24);
  AddOkCancel("Truncate", 72);
  connect(ZipEdit, &QLineEdit::textChanged, this,
          [this] { ok_->SetEnabled(!ZipEdit->text().isEmpty()); });
  ok_->SetEnabled(false);
}

}  // namespace quarno
