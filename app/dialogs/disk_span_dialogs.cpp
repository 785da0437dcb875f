/*
 * Builds the two forms that collect the settings for cutting a file into disk-sized pieces and for
 * joining them again. Neither does the work: OK closes the form through the base class, and the
 * settings are then read from its public controls and DiskSize. Both use one index filter, so the
 * target saved by the first is of the type the second opens.
 */
#include "app/dialogs/disk_span_dialogs.hpp"

#include "app/dialogs/add_password_span_dialogs.hpp"
#include "app/dialogs/archive_types.hpp"
#include "app/dialogs/zip_span_dialogs.hpp"

namespace quarno {
namespace {

constexpr const char* kIndexFilter = "Span Index (*.x)|*.x";
constexpr int kFloppyEntry = 4;  // 1457664 (1.44 MB Disk)

}  // namespace

TWriteSpanForm::TWriteSpanForm(QWidget* parent)
    : TQuarnoDialog(parent, "TWriteSpanForm", QString(kLongCaption) + "Disk Span", 400, 200) {
  AddLabel(this, "Source:", 8, 8);
  SourceEdit = AddEdit(this, "SourceEdit", 8, 24, 300);
  SourceBrowseAquaButton = AddBrowse(this, "SourceBrowseAquaButton", SourceEdit,
                                     FileDialogKind::kOpen, kReadableArchivesFilter, 316, 24,
                                     [this](const std::string& name) {
                                       // Browsing for a source replaces the target with a name
                                       // derived from it; a source typed by hand leaves the target
                                       // alone. TargetEdit is created further down, but is read
                                       // only when this runs.
                                       SetTextOf(TargetEdit, SpannedTarget(name));
                                     });
  AddLabel(this, "Target:", 8, 52);
  TargetEdit = AddEdit(this, "TargetEdit", 8, 68, 300);
  TargetBrowseAquaButton = AddBrowse(this, "TargetBrowseAquaButton", TargetEdit,
                                     FileDialogKind::kSave, kIndexFilter, 316, 68);
  AddLabel(this, "Disk Size (bytes):", 8, 100);
  SizeAquaComboList =
      AddCombo(this, "SizeAquaComboList", SpanSizeNames(), 8, 116, 220, kFloppyEntry);
  MakeBatchCheckBox = AddCheck(this, "MakeBatchCheckBox", "Make DOS batch file", 236, 118, 160);
  AddOkCancel("Span", 162);
}

std::int64_t TWriteSpanForm::DiskSize() const {
  // The list holds only names, so the entry's position is what gives the byte count.
  return SpanSizeOf(SizeAquaComboList->ItemIndex());
}

TReadSpanForm::TReadSpanForm(QWidget* parent)
    : TQuarnoDialog(parent, "TReadSpanForm", QString(kLongCaption) + "Disk UnSpan", 400, 110) {
  AddLabel(this, "Index File Name:", 8, 8);
  UnspanEdit = AddEdit(this, "UnspanEdit", 8, 24, 300);
  BrowseAquaButton = AddBrowse(this, "BrowseAquaButton", UnspanEdit, FileDialogKind::kOpen,
                               kIndexFilter, 316, 24);
  AddOkCancel("UnSpan", 72);
}

}  // namespace quarno
