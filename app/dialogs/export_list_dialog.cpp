/*
 * Asks for an export file and its format, keeping the name's extension in step with the format
 * list. The list drives the edit, not the reverse: typing another extension leaves the chosen
 * format as it is.
 */
#include "app/dialogs/export_list_dialog.hpp"

#include "app/dialogs/archive_types.hpp"

namespace quarno {
namespace {

constexpr const char* kExportFilter =
    "Web Page, HTML only (*.htm;*.html)|*.htm;*.html|Text File (*.txt)|*.txt|"
    "Text File, comma delimited (*.csv)|*.csv";

}  // namespace

std::string TExportListForm::FormatExtension(int index) {
  // These numbers are positions in the format list below, so reordering its entries means changing
  // them too.
  switch (index) {
    case 1: return ".txt";
    case 2: return ".csv";
    default: return ".htm";
  }
}

TExportListForm::TExportListForm(QWidget* parent)
    : TQuarnoDialog(parent, "TExportListForm", QString(kLongCaption) + "Export File List", 400,
                    150) {
  AddLabel(this, "Export To:", 8, 8);
  ExportEdit = AddEdit(this, "ExportEdit", 8, 24, 300);
  BrowseAquaButton = AddBrowse(this, "BrowseAquaButton", ExportEdit, FileDialogKind::kSave,
                               kExportFilter, 316, 24);
  AddLabel(this, "Export As:", 8, 52);
  ExportAquaComboList = AddCombo(this, "ExportAquaComboList",
                                 {"Web Page, HTML only (*.htm;*.html)", "Text File (*.txt)",
                                  "Text File, comma delimited (*.csv)"},
                                 8, 68, 300);
  AddOkCancel("Export", 112);
  ExportAquaComboList->OnChange = [this](QObject*) {
    SetTextOf(ExportEdit, WithExtension(TextOf(ExportEdit),
                                        FormatExtension(ExportAquaComboList->ItemIndex())));
  };
  connect(ExportEdit, &QLineEdit::textChanged, this,
          [this] { ok_->SetEnabled(!ExportEdit->text().isEmpty()); });
  // The edit starts empty and no change has fired yet, so OK is disabled by hand here; later
  // typing or browsing updates it through textChanged.
  ok_->SetEnabled(false);
}

}  // namespace quarno
