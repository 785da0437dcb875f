/*
 * Collects the target folder, shortcut location and icon limit for a check-out. LocationChanged
 * reshapes the group row for the chosen location, while UpdateOk enables OK from the folder and
 * icon-limit texts. Both run as change handlers and once at the end of the constructor, because
 * the handlers alone would leave the first state unset. Enter is handled here rather than by the
 * base class, so it works only from certain filled-in fields.
 */
#include "app/dialogs/checkout_dialog.hpp"

#include <QKeyEvent>

namespace quarno {

TCheckOutForm::TCheckOutForm(QWidget* parent)
    : TQuarnoDialog(parent, "TCheckOutForm", QString(kLongCaption) + "CheckOut", 340, 290) {
  AddLabel(this, "Folder:", 8, 8);
  FolderEdit = AddEdit(this, "FolderEdit", 8, 24, 240);
  FolderBrowseAquaButton = AddFolderBrowse(this, "FolderBrowseAquaButton", FolderEdit, 256, 24);
  AddLabel(this, "Shortcut location:", 8, 56);
  // The items must stay in the order of the Location enum, whose values are compared with the item
  // index; kPrograms is 1 and preselects the second entry.
  LocationsAquaComboList = AddCombo(
      this, "LocationsAquaComboList",
      {"Start menu", "Start menu\\Programs", "Desktop", "Quick launch (Taskbar)", "Other folder"},
      8, 72, 220, kPrograms);
  GroupLabel = AddLabel(this, "Group name", 8, 104, "GroupLabel");
  GroupEdit = AddEdit(this, "GroupEdit", 8, 120, 220);
  GroupBrowseAquaButton = AddFolderBrowse(this, "GroupBrowseAquaButton", GroupEdit, 204, 120);
  AddLabel(this, "Create icons for:", 8, 152);
  IconsForAquaComboList = AddCombo(this, "IconsForAquaComboList",
                                   {"All Files", "Programs And Documents Only"}, 8, 168, 220);
  AddLabel(this, "Maximum icons:", 236, 152);
  MaxIconsEdit = AddEdit(this, "MaxIconsEdit", 236, 168, 96, "50");
  RunAntivirusCheckBox =
      AddCheck(this, "RunAntivirusCheckBox", "Run antivirus scanner", 8, 204, 220);
  AddOkCancel("CheckOut", 252);

  // Store points at the registry by default, so the calls below must redirect it to the INI file.
  TFormStorage* storage = Store("", {"MaxIconsEdit.Text", "RunAntivirusCheckBox.Checked"});
  storage->SetUseRegistry(false);
  storage->SetIniFileName("quarno.ini");
  storage->SetIniSection("");

  LocationsAquaComboList->OnChange = [this](QObject*) { LocationChanged(); };
  for (QLineEdit* edit : {static_cast<QLineEdit*>(FolderEdit),
                          static_cast<QLineEdit*>(MaxIconsEdit)}) {
    connect(edit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  }
  OnShow = [this](QObject*) { UpdateOk(); };
  LocationChanged();
  UpdateOk();
}

void TCheckOutForm::UpdateOk() {
  const QString icons = MaxIconsEdit->text();
  ok_->SetEnabled(!FolderEdit->text().isEmpty() && !icons.isEmpty() && icons != "0");
}

void TCheckOutForm::LocationChanged() {
  const int location = LocationsAquaComboList->ItemIndex();
  const bool quick_launch = location == kQuickLaunch;
  GroupLabel->setVisible(!quick_launch);
  GroupEdit->setVisible(!quick_launch);
  GroupBrowseAquaButton->setVisible(location == kOtherFolder);
  switch (location) {
    case kDesktop:
      GroupLabel->setText("Shortcuts subfolder name");
      GroupEdit->resize(220, GroupEdit->height());
      break;
    case kOtherFolder:
      GroupLabel->setText("Shortcuts folder name");
      // The edit gives way to the browse button at 204: 8 + 192 ends at 200. The other cases hide
      // that button and take the full 220 back, which also undoes the narrowing AddFolderBrowse
      // did at construction.
      GroupEdit->resize(192, GroupEdit->height());
      break;
    case kQuickLaunch:
      break;
    default:
      GroupLabel->setText("Group name");
      GroupEdit->resize(220, GroupEdit->height());
  }
  GroupLabel->adjustSize();
}

void TCheckOutForm::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!enter) {
    TQuarnoDialog::keyPressEvent(event);
    return;
  }
  QWidget* focus = focusWidget();
  const QString icons = MaxIconsEdit->text();
  const bool acts = ((focus == FolderEdit || focus == GroupEdit) &&
                     !static_cast<QLineEdit*>(focus)->text().isEmpty()) ||
                    (focus == MaxIconsEdit && !icons.isEmpty() && icons != "0");
  // Enter acts as OK only when OK itself could be pressed.
  if (acts) Press(ok_);
  // Enter is accepted even when it does nothing, so it does not travel on to a parent widget.
  event->accept();
}

}  // namespace quarno
