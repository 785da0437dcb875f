// The options dialog: favourites folder, virus scanner, the context-menu items
// of the shell extension and the archive extensions it treats as archives.
// OK writes the menu items where the context-menu library reads them.
#pragma once

#include <string>

#include <QTabWidget>

#include "app/dialogs/dialog_base.hpp"

namespace quarno {

class TConfigurationForm : public TQuarnoDialog {
 public:
  explicit TConfigurationForm(QWidget* parent = nullptr);

  QTabWidget* PageControl;
  TFlatEdEditLabel* FavoritesFolderEdit;
  TQyAqua* FavoritesBrowseAquaButton;
  QLineEdit* ScanNameEdit;
  TQyAqua* ScanBrowseAquaButton;
  QLineEdit* ScanParamEdit;
  TQyAqua* AssociationsAquaButton;
  TQyAquaCheckBox* ExtractD;
  TQyAquaCheckBox* ExtractAD;
  TQyAquaCheckBox* ExtractC;
  TQyAquaCheckBox* Email;
  TQyAquaCheckBox* OwVek;
  TQyAquaCheckBox* Comp2Zip;
  TQyAquaCheckBox* Comp2Cab;
  TQyAquaCheckBox* Comp2Lha;
  TQyAquaCheckBox* Compto;
  TQyAquaCheckBox* ExtractUsepath;
  TQyAquaCheckBox* Addsubdir;
  TQyAquaCheckBox* AddUsepath;
  QLineEdit* ArchivesEditLabel;
  TQyAqua* SetAquaButton;
  TQyAqua* DefaultAquaButton;

  // The TreatAs lists of the twenty types from zip to ARC, blank-joined.
  static std::string DefaultSupportList();

 protected:
  void OkClicked() override;

 private:
  void WriteMenuItems();
  void WriteSupport();
};

}  // namespace quarno
