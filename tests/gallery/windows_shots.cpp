// The windows the main window opens: the about box, the script editor and the
// print preview, each with fixed facts so the pictures do not change.
#include <QApplication>

#include "app/windows/about_box.hpp"
#include "app/windows/go_page_form.hpp"
#include "app/windows/page_setup_form.hpp"
#include "app/windows/preview_form.hpp"
#include "app/windows/print_folder_form.hpp"
#include "app/windows/preview_printer.hpp"
#include "app/windows/script_editor.hpp"
#include "controls/dialog/credit_panel.hpp"
#include "tests/gallery/gallery.hpp"

namespace quarno {
namespace {

// Builds the program's secondary windows from sample data. SampleFacts feeds the about box, whose
// credits are ticked forward by hand; SamplePages records a two-page document once, and the
// preview shots lay it out in different ways. The script, folder-print, page-setup and go-to-page
// forms are constructed directly in their shots.
TSystemFacts SampleFacts() {
  TSystemFacts facts;
  facts.operating_system = "Debian GNU/Linux 12 (bookworm)";
  facts.major = 6;
  facts.minor = 1;
  facts.service_pack = "18-amd64";
  facts.computer_name = "workstation";
  facts.current_type = "x86_64";
  facts.identifier = "Sample Processor 3000";
  facts.registered_owner = "Ada Lovelace";
  facts.product_id = "12";
  // The ull suffix makes the shift 64 bits wide: the result, 17179869184, would not fit a 32-bit
  // int.
  facts.total_memory = 16ull << 30;
  facts.cpu_vendor = "GenuineIntel";
  facts.cpu_brand = "Sample Processor 3000";
  facts.cpu_mhz = 3000;
  facts.l1_data_cache = 48;
  facts.l1_code_cache = 32;
  facts.l2_cache = 1280;
  return facts;
}

std::unique_ptr<QWidget> About(int page) {
  auto form = std::make_unique<TAboutForm>(nullptr, SampleFacts(), TLibraryPlaces{},
                                           [] { return 273906000ull; });
  form->PageControl->setCurrentIndex(page);
  // Roll the credits up into view; the panel sizes its picture when shown.
  form->show();
  // Lets the show take effect before the ticks, which need the panel's picture.
  QApplication::processEvents();
  // Direct calls move the credits on without waiting for a timer.
  for (int i = 0; i < 200; ++i) form->CreditsPanel->TimerTick();
  return form;
}

QUARNO_GALLERY_SHOT("TAboutForm-about", [] { return About(0); });
QUARNO_GALLERY_SHOT("TAboutForm-system", [] { return About(1); });
QUARNO_GALLERY_SHOT("TAboutForm-versions", [] { return About(2); });

QUARNO_GALLERY_SHOT("TScriptForm-empty", [] { return std::make_unique<TScriptForm>(); });

QUARNO_GALLERY_SHOT("TScriptForm-script", [] {
  auto form = std::make_unique<TScriptForm>();
  // Each path, such as Action/Archives/Open, has to name an item of the form, since the result is
  // used at once.
  for (const char* item : {"Archives/Open", "Archives/Password", "Archives/Extract",
                           "Miscellaneous/Message", "Archives/Close"})
    form->Item(QString("Action/") + item)->trigger();
  form->AppendLine("{ a Pascal-style comment }");
  return std::unique_ptr<QWidget>(std::move(form));
});

// Two sample pages recorded against the screen's letter sheet.
TPreviewPrinter& SamplePages() {
  static TPreviewPrinter printer;
  // The pages are recorded on the first call only; a later preview shot finds two pages and uses
  // the same printer again.
  if (printer.PageCount() == 0) {
    printer.BeginDoc();
    for (int page = 1; page <= 2; ++page) {
      // BeginDoc already provides page 1, so a new page is asked for only before page 2.
      if (page > 1) printer.NewPage();
      TCanvas& canvas = printer.Canvas();
      // The title font is set anew for each page, as the code for the lines below leaves size 10
      // behind.
      canvas.Font.Size = 18;
      canvas.Font.Style = fsBold;
      canvas.TextOut(96, 96, "Sample page " + std::to_string(page));
      canvas.Font.Size = 10;
      canvas.Font.Style = 0;
      for (int line = 0; line < 30; ++line)
        canvas.TextOut(96, 150 + 22 * line, "member-" + std::to_string(line) + ".txt");
    }
    printer.EndDoc();
  }
  return printer;
}

std::unique_ptr<QWidget> Preview(bool two_pages, bool grid) {
  auto form = CreatePreviewForm(SamplePages(), nullptr);
  form->resize(900, 640);
  form->GridBut->setChecked(grid);
  form->TwoPageBut->setChecked(two_pages);
  // Comes last, so the layout is worked out with the size and both buttons already set.
  form->Layout();
  return form;
}

QUARNO_GALLERY_SHOT("TPreviewForm-one-page", [] { return Preview(false, false); });
QUARNO_GALLERY_SHOT("TPreviewForm-two-pages-grid", [] { return Preview(true, true); });

QUARNO_GALLERY_SHOT("TfmPrintDir", [] { return std::make_unique<TfmPrintDir>(nullptr, true); });

QUARNO_GALLERY_SHOT("TPageSetupForm", [] {
  // Static, so the printer outlives the form that leaves this lambda.
  static TPreviewPrinter printer;
  auto form = std::make_unique<TPageSetupForm>(nullptr, printer);
  form->LoadFromOptions();
  return std::unique_ptr<QWidget>(std::move(form));
});

QUARNO_GALLERY_SHOT("TGoPageForm", [] { return std::make_unique<TGoPageForm>(); });

}  // namespace
}  // namespace quarno
