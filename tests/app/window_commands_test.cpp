// Printing the list the window shows, through the menu: the print dialog is
// answered by picking the PDF printer, and the PDF's text is read back with the
// peer's pdftotext.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <QAction>

#include "app/windows/preview_form.hpp"
#include "app/windows/print_device.hpp"
#include "app/windows/print_folder_form.hpp"
#include "controls/aqua/aqua_font_combo.hpp"
#include "controls/engine_views/ark_list_view.hpp"
#include "platform/gui/fonts.hpp"
#include "shell/shell_explorer_list_view.hpp"
#include "tests/app/main_form_fixture.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using testing::HaveZipPeer;
using testing::MainFormTest;
using testing::MakeZip;

// A system without a printer: the print dialog is the only way to one, and
// the user picks "print to file" there.
class PdfOnlyPrintDevice : public TQtPrintDevice {
 public:
  explicit PdfOnlyPrintDevice(std::string pdf) : pdf_(std::move(pdf)) {
    previous_ = SetCurrentPrintDevice(this);
  }
  ~PdfOnlyPrintDevice() override { SetCurrentPrintDevice(previous_); }
  bool Installed() const override { return picked_; }
  bool ExecutePrintDialog(TPrintDialogRequest& request) override {
    ++dialogs;
    SetOutputFile(pdf_);
    picked_ = true;
    request.PageRange = false;
    request.Copies = 1;
    return true;
  }
  int dialogs = 0;

 private:
  std::string pdf_;
  bool picked_ = false;
  TPrintDevice* previous_ = nullptr;
};

bool HavePdfText() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

std::string PdfText(const std::string& pdf) {
  std::string text;
  FILE* pipe = popen(("pdftotext -layout '" + pdf + "' - 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  pclose(pipe);
  // The printed face joins "fi", "fl" and "ff" into one glyph, which comes
  // back as a ligature character: a scratch folder named ".../mainformfi..."
  // would not be found in the title otherwise.
  const std::pair<const char*, const char*> ligatures[] = {
      {"\uFB00", "ff"}, {"\uFB01", "fi"}, {"\uFB02", "fl"}, {"\uFB03", "ffi"}, {"\uFB04", "ffl"}};
  for (const auto& [joined, letters] : ligatures) {
    for (size_t at = text.find(joined); at != std::string::npos; at = text.find(joined, at)) {
      text.replace(at, std::strlen(joined), letters);
    }
  }
  return text;
}

// Print Contents in archive mode: the print dialog offers the PDF printer with
// no printer installed; the listing is titled with the window's caption and
// its narrow columns print whole on a portrait page.
TEST_F(MainFormTest, PrintContentsReachesThePdfPrinterWithTheWholeMemberList) {
  if (!HaveZipPeer() || !HavePdfText()) GTEST_SKIP() << "needs zip and pdftotext";
  const std::string zip = MakeZip(work_, "listed.zip",
                                  {{"alpha.txt", std::string(40000, 'a')}, {"beta.bin", "beta"}});
  ASSERT_FALSE(zip.empty());
  auto shown = WindowOn(zip);
  TMainForm& window = *shown;
  PdfOnlyPrintDevice device(work_ + "listing.pdf");
  dialogs_.Play([](TDialogForm& dialog) {
    auto& form = static_cast<TfmPrintDir&>(dialog);
    // The design's face is not installed here: the nearest one stands in.
    EXPECT_EQ(form.fcbName->Text().toStdString(), SubstituteFontName("Abadi MT Condensed Light"));
    EXPECT_NE(form.fcbName->Text(), "Abadi MT Condensed Light");
    EXPECT_EQ(form.cbOrientation->Text(), "Portrait");
    Press(form.OkButton());
  });
  window.MainMenu().Item("PrintContentsMenuItem")->trigger();
  EXPECT_EQ(device.dialogs, 1);
  ASSERT_TRUE(fs::exists(work_ + "listing.pdf"));
  const std::string text = PdfText(work_ + "listing.pdf");
  EXPECT_NE(text.find(window.windowTitle().toStdString()), std::string::npos) << text;
  // The narrow columns print whole beside the long path of the archive.
  TArkListView& list = *window.ArkListView1();
  for (int row = 0; row < list.RowCount(); ++row) {
    for (int column : {TArkListView::kNameColumn, TArkListView::kSizeColumn, TArkListView::kCompColumn,
                       TArkListView::kRatioColumn, TArkListView::kCrcColumn}) {
      const std::string cell = list.CellText(row, column);
      EXPECT_FALSE(cell.empty()) << "column " << column;
      EXPECT_NE(text.find(cell), std::string::npos) << "column " << column << ": " << cell << "\n" << text;
    }
  }
}

// Print Contents in file-system mode prints every file of the folder, also
// those the list never scrolled to; the preview offers the same printer.
TEST_F(MainFormTest, PrintedFileListHoldsRowsNeverScrolledIntoView) {
  if (!HavePdfText()) GTEST_SKIP() << "needs pdftotext";
  const std::string folder = work_ + "many/";
  fs::create_directories(folder);
  constexpr int kFiles = 150;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "row%03d.txt", i);
    std::ofstream(folder + name) << i;
  }
  TMainForm window;
  window.show();
  window.ShellExplorerListView1()->SetDirectory(folder);
  for (const bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "preview" : "print");
    const std::string pdf = work_ + (preview ? "preview.pdf" : "print.pdf");
    PdfOnlyPrintDevice device(pdf);
    dialogs_.Play([](TDialogForm& dialog) { Press(static_cast<TfmPrintDir&>(dialog).OkButton()); });
    if (preview) {
      dialogs_.Play([&](TDialogForm& dialog) {
        auto& form = static_cast<TPreviewForm&>(dialog);
        EXPECT_EQ(form.Printer().Title, window.windowTitle().toStdString());
        form.SpeedButton1->click();
      });
    }
    window.MainMenu().Item(preview ? "PrintPreviewMenuItem" : "PrintContentsMenuItem")->trigger();
    ASSERT_TRUE(fs::exists(pdf));
    const std::string text = PdfText(pdf);
    for (int i = 0; i < kFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "row%03d.txt", i);
      EXPECT_NE(text.find(name), std::string::npos) << name;
    }
  }
}

}  // namespace
}  // namespace quarno
