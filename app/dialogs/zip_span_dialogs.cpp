/*
 * Two dialogs that gather a source and a target, one for splitting a zip into volumes and one for
 * joining them again. Neither does the work itself: the opener reads the public controls
 * afterwards. The writing dialog also proposes a target through SpannedTarget and translates its
 * size list through VolumeSize.
 */
#include "app/dialogs/zip_span_dialogs.hpp"

#include "app/dialogs/add_password_span_dialogs.hpp"
#include "platform/base/paths.hpp"

namespace quarno {
namespace {

constexpr const char* kZipFilter = "Zip Archive (*.zip)|*.zip";

}  // namespace

// "/data/a.zip" becomes "/data/spanned/a.zip", so the proposal keeps the file name without
// pointing at the source. An empty source stays empty; otherwise the proposal would be a bare
// "spanned" folder.
std::string SpannedTarget(const std::string& source) {
  if (source.empty()) return source;
  return ExtractFilePath(source) + "spanned" + PathDelim + ExtractFileName(source);
}

TWriteZipSpanForm::TWriteZipSpanForm(QWidget* parent)
    : TQuarnoDialog(parent, "TWriteZipSpanForm", QString(kLongCaption) + "Write Standard Zip Span",
                    400, 250) {
  AddLabel(this, "Source:", 8, 8);
  SourceEdit = AddEdit(this, "SourceEdit", 8, 24, 300);
  // Picking a source overwrites the target edit, including a name typed there before. Typing a
  // source by hand proposes nothing.
  SourceBrowseAquaButton = AddBrowse(this, "SourceBrowseAquaButton", SourceEdit,
                                     FileDialogKind::kOpen, kZipFilter, 316, 24,
                                     [this](const std::string& name) {
                                       SetTextOf(TargetEdit, SpannedTarget(name));
                                     });
  AddLabel(this, "Target:", 8, 52);
  TargetEdit = AddEdit(this, "TargetEdit", 8, 68, 300);
  TargetBrowseAquaButton = AddBrowse(this, "TargetBrowseAquaButton", TargetEdit,
                                     FileDialogKind::kSave, kZipFilter, 316, 68);
  AddLabel(this, "Maximum volume size (bytes):", 8, 100);
  // "Automatic" is put in front of the named sizes, which moves each of them down by one;
  // VolumeSize undoes that shift.
  SizeAquaComboList = AddCombo(this, "SizeAquaComboList",
                               QStringList{"Automatic"} + SpanSizeNames(), 8, 116, 220);
  AddLabel(this, "Keep free on first disk:", 8, 148);
  // This and the minimum below are plain text fields, so whoever reads them has to convert and
  // check the numbers.
  FreeDisk1Edit = AddEdit(this, "FreeDisk1Edit", 8, 164, 120, "0");
  AddLabel(this, "Minimum free volume size:", 200, 148);
  MinFreeVolEdit = AddEdit(this, "MinFreeVolEdit", 200, 164, 120, "65536");
  AddOkCancel("Span", 212);
}

std::int64_t TWriteZipSpanForm::VolumeSize() const {
  const int index = SizeAquaComboList->ItemIndex();
  // Row 0 is "Automatic", and a negative index is treated the same way. Row 1 asks for
  // SpanSizeOf(0), the first named size.
  return index <= 0 ? 0 : SpanSizeOf(index - 1);
}

TReadZipSpanForm::TReadZipSpanForm(QWidget* parent)
    : TQuarnoDialog(parent, "TReadZipSpanForm", QString(kLongCaption) + "Read Standard Zip Span",
                    400, 150) {
  AddLabel(this, "Source:", 8, 8);
  SourceEdit = AddEdit(this, "SourceEdit", 8, 24, 300);
  SourceBrowseAquaButton = AddBrowse(this, "SourceBrowseAquaButton", SourceEdit,
                                     FileDialogKind::kOpen, kZipFilter, 316, 24);
  AddLabel(this, "Target:", 8, 52);
  TargetEdit = AddEdit(this, "TargetEdit", 8, 68, 300);
  TargetBrowseAquaButton = AddBrowse(this, "TargetBrowseAquaButton", TargetEdit,
                                     FileDialogKind::kSave, kZipFilter, 316, 68);
  AddOkCancel("UnSpan", 112);
}

}  // namespace quarno
