/*
 * Asks how a folder listing should look and sends the listing to the printer or the preview.
 * PrintFolderListing shows the form, takes the rows from the view that matches the mode, turns the
 * controls into a TListingStyle through Style, and lays the pages out in the form's own PP. Only
 * then does PP preview or print, so the form has to stay alive until that is done.
 */
#include "app/windows/print_folder_form.hpp"

#include "app/windows/busy_cursor.hpp"
#include "app/windows/page_setup_form.hpp"
#include "controls/aqua/aqua_font_combo.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/message_box.hpp"

namespace quarno {

namespace {

QStringList FontSizes() {
  QStringList sizes;
  for (int size = 8; size <= 48; size += 2) sizes << QString::number(size);
  return sizes;
}

}  // namespace

TfmPrintDir::TfmPrintDir(QWidget* parent, bool preview)
    : TQuarnoDialog(parent, "TfmPrintDir", "Print Folder", 330, 250) {
  AddLabel(this, "Font Name:", 12, 14);
  fcbName = new TQyAquaFontCombo(this);
  fcbName->setObjectName("fcbName");
  fcbName->setGeometry(130, 10, 186, 22);
  fcbName->SetText(QString::fromStdString(TListingStyle().font_name));
  AddLabel(this, "Font Size:", 12, 46);
  edSize = AddCombo(this, "edSize", FontSizes(), 130, 42, 80, 0);
  AddLabel(this, "Paper Orientation:", 12, 78);
  cbOrientation = AddCombo(this, "cbOrientation", {"Portrait", "Landscape"}, 130, 74, 120, 0);
  btnPrinter = AddButton(this, "btnPrinter", "Printer Setup", 130, 106, 110);
  // Acts on the shared device at once, so the set-up stays even if this form is then cancelled.
  btnPrinter->OnClick = [](QObject*) { CurrentPrintDevice().SetupDialog(); };
  cbImages = AddCheck(this, "cbImages", "Include images", 12, 146, 200, true);
  cbColorRows = AddCheck(this, "cbColorRows", "Colour every second row", 12, 172, 250, false);
  AddOkCancel(preview ? "Preview" : "Print", 212, "OKAquaButton", "CancelAquaButton");
  RunLoadedPass(PP);
}

TListingStyle TfmPrintDir::Style(const QString& caption) const {
  TListingStyle style;
  style.font_name = fcbName->Text().toStdString();
  style.font_size = edSize->Text().toInt();
  // Text that is no number reads as 0, so it falls back to 8, the smallest size offered.
  if (style.font_size <= 0) style.font_size = 8;
  style.orientation = cbOrientation->ItemIndex() == 1 ? poLandscape : poPortrait;
  style.images = cbImages->Checked();
  style.colour_rows = cbColorRows->Checked();
  style.caption = caption.toStdString();
  return style;
}

bool PrintFolderListing(QWidget* owner, const QTreeView* file_list, const QTreeView* member_list,
                        bool file_system_mode, bool preview, const QString& caption) {
  TfmPrintDir form(owner, preview);
  if (ShowDialog(form) != mrOk) return false;
  const QTreeView* view = file_system_mode ? file_list : member_list;
  // Without a view the list has no columns and no rows, and the layout still runs.
  const TPrintedList list = view ? PrintedListFromView(*view) : TPrintedList{};
  // Errors of the printer become a message: they must not cross the event
  // loop that called us.
  try {
    {
      // The inner block ends the busy cursor's life before the preview or the print dialog opens.
      TBusyCursor busy;
      LayOutListing(form.PP, list, form.Style(caption));
    }
    // The print dialog offers every printer, the PDF file among them, so
    // printing works with no printer installed.
    form.PP.Title = caption.toStdString();
    if (preview) form.PP.Preview(owner);
    else form.PP.PrintWithDialog();
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
  // True after an error message too: the result says only that the form was accepted.
  return true;
}

}  // namespace quarno
