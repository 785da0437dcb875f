/*
 * Exercises the printer object that records pages between BeginDoc and EndDoc and later plays them
 * on a print device. The fixture collects status callbacks and draws a mark on each page, so a
 * printed sheet can be traced back to the page it came from. Sheets go to a recording device that
 * can also pose as a missing printer or a declined dialog, and one test swaps in the Qt device to
 * write a real PDF. Recording has to be finished before printing, and metrics are checked after a
 * recording.
 */
#include "app/windows/preview_printer.hpp"

#include <fstream>
#include <sstream>

#include "platform/base/exceptions.hpp"
#include "platform/gui/gui_environment.hpp"
#include "tests/app/dialogs/dialog_fixture.hpp"
#include "tests/app/windows/recording_print_device.hpp"

namespace quarno {
namespace {

using testing::DialogTest;
using testing::RecordingPrintDevice;

// One status callback. The defaulted comparison lets a whole sequence be checked at once, order
// included.
struct StatusCall {
  std::string message;
  int kind, page;
  bool operator==(const StatusCall&) const = default;
};

class PreviewPrinterTest : public DialogTest {
 protected:
  PreviewPrinterTest() {
    // The handler captures the fixture and also checks that the printer passes itself as the
    // sender.
    printer.OnStatus = [this](TPreviewPrinter* sender, const std::string& message, int kind,
                              int page) {
      EXPECT_EQ(sender, &printer);
      statuses.push_back({message, kind, page});
    };
  }
  // Draws a block on each of `count` pages, marking page i at x = 10 * i.
  void Record(int count) {
    printer.BeginDoc();
    for (int i = 0; i < count; ++i) {
      if (i > 0) printer.NewPage();
      TCanvas& canvas = printer.Canvas();
      canvas.Brush.Style = bsSolid;
      canvas.Brush.Color = clBlack;
      // The blocks lie side by side, so page 3 is marked from x = 30 to 40 and no two pages share
      // a position.
      canvas.FillRect(TRect{10 * i, 0, 10 * i + 10, 10});
    }
    printer.EndDoc();
  }
  // Which page a printed sheet shows, by its mark.
  static int MarkOf(const QImage& sheet) {
    // Samples the middle of each possible block, x = 35 for page 3, to stay clear of its edges. It
    // recognises up to 20 pages and returns -1 for a sheet without a mark.
    for (int i = 0; i < 20; ++i)
      if (sheet.pixelColor(10 * i + 5, 5) == Qt::black) return i;
    return -1;
  }

  RecordingPrintDevice device;
  TPreviewPrinter printer;
  std::vector<StatusCall> statuses;
};

TEST_F(PreviewPrinterTest, MisuseRaisesAndLeavesThePagesAlone) {
  // Turns an action into the text of the exception it raises, so that a missing error shows up as
  // "no error" in the comparison.
  const auto message = [](auto&& action) {
    try {
      action();
    } catch (const Exception& e) {
      return e.Message();
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { printer.NewPage(); }), "Assertion failure");
  EXPECT_EQ(message([&] { printer.Canvas(); }), "Canvas is not available before BeginDoc");
  Record(2);
  // Finishing the document closes the canvas again, with the same message as before the first
  // BeginDoc.
  EXPECT_EQ(message([&] { printer.Canvas(); }), "Canvas is not available before BeginDoc");
  printer.BeginDoc();
  printer.Canvas();
  EXPECT_EQ(message([&] { printer.Preview(); }), "Assertion failure");
  printer.EndDoc();
  // The second BeginDoc discarded the two earlier pages, and the refused Preview left the open
  // document able to finish with its one page.
  EXPECT_EQ(printer.PageCount(), 1);
}

TEST_F(PreviewPrinterTest, AnUntouchedLastPageIsDroppedAndStatusTellsEachStep) {
  printer.BeginDoc();
  printer.Canvas().TextOut(0, 0, "one");
  printer.NewPage();
  printer.Canvas().TextOut(0, 0, "two");
  printer.NewPage();  // a break at the very end of the listing
  // NewPage alone does not make a page used. Since nothing asks for its canvas or draws on it,
  // EndDoc drops it.
  EXPECT_FALSE(printer.PageUsed());
  printer.EndDoc();
  EXPECT_EQ(printer.PageCount(), 2);
  // The status is sent when a page begins, so page 3 is announced although it is dropped later.
  // The closing message belongs to no page and carries -1.
  const std::vector<StatusCall> expected = {{"Paginating page 1", 0, 1},
                                            {"Paginating page 2", 0, 2},
                                            {"Paginating page 3", 0, 3},
                                            {"Pagination Complete", 2, -1}};
  EXPECT_EQ(statuses, expected);
  // A new document starts from no pages.
  Record(1);
  EXPECT_EQ(printer.PageCount(), 1);
}

TEST_F(PreviewPrinterTest, NewPageCarriesTheDrawingToolsOver) {
  printer.BeginDoc();
  EXPECT_EQ(printer.Canvas().Font.Name, "Arial");
  EXPECT_EQ(printer.Canvas().Font.Size, 10);
  EXPECT_EQ(printer.Canvas().Brush.Style, bsClear);
  printer.Canvas().Font.Size = 14;
  printer.Canvas().Pen.Color = clRed;
  printer.NewPage();
  // Without the carry-over the new page would start at the default size of 10 and text would
  // change its look after a break.
  EXPECT_EQ(printer.Canvas().Font.Size, 14);
  EXPECT_EQ(printer.Canvas().Pen.Color, clRed);
  printer.EndDoc();
}

TEST_F(PreviewPrinterTest, MetricsComeFromThePrinterOrAScreenLetterSheet) {
  // The values are resolution across and down, page width and height, then the offsets across and
  // down.
  device.metrics = {600, 600, 5100, 6600, 75, 80};
  printer.Orientation = poLandscape;
  Record(1);
  // The width is taken from the device as reported. The printer does not swap the sides for
  // landscape itself; it passes the orientation on to the device.
  EXPECT_EQ(printer.PageWidth(), 5100);
  EXPECT_EQ(printer.PageOffsetY(), 80);
  EXPECT_EQ(device.orientations.back(), poLandscape);
  EXPECT_EQ(printer.UnitsToPixelsX(1.0), 600);
  printer.SetUnits(unCentimeters);
  EXPECT_DOUBLE_EQ(printer.UnitsFactor(), 2.54);
  EXPECT_EQ(printer.UnitsToPixelsX(1.0), 236);  // 600 / 2.54 = 236.2

  // With no printer installed, recording again falls back to the screen's resolution and a sheet
  // of 8.5 by 11 inches: 816 by 1056 at 96 pixels per inch, with no offsets.
  device.installed = false;
  Record(1);
  const int ppi = Screen().PixelsPerInch();
  EXPECT_EQ(printer.PixelsPerInchX(), ppi);
  EXPECT_EQ(printer.PageWidth(), static_cast<int>(std::lround(ppi * 8.5)));
  EXPECT_EQ(printer.PageHeight(), ppi * 11);
  EXPECT_EQ(printer.PageOffsetX(), 0);
}

TEST_F(PreviewPrinterTest, PrintPlaysEachPageOnASheetInOneJob) {
  printer.Title = "Listing";
  Record(3);
  // Recording has already sent its pagination messages; they are cleared so that the list holds
  // those of printing alone.
  statuses.clear();
  printer.Print();
  ASSERT_EQ(device.jobs.size(), 1u);
  EXPECT_EQ(device.jobs[0].title, "Listing");
  ASSERT_EQ(device.jobs[0].pages.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(MarkOf(device.jobs[0].pages[i]), i);
  const std::vector<StatusCall> expected = {{"Printing page 1", 1, 1},
                                            {"Printing page 2", 1, 2},
                                            {"Printing page 3", 1, 3},
                                            {"Print Job Complete", 3, -1}};
  EXPECT_EQ(statuses, expected);
}

TEST_F(PreviewPrinterTest, PrintedSheetIsShiftedByThePrintableOffset) {
  device.metrics.PageOffsetX = 5;
  device.metrics.PageOffsetY = 5;
  Record(1);
  printer.Print();
  // The mark recorded at (0,0)-(10,10) of the sheet lands at (-5,-5) of the
  // printable area.
  const QImage& sheet = device.jobs[0].pages[0];
  // Shifted by 5 both ways, the block now covers 0 to 5 of the sheet, so (2,2) is inside it and
  // (6,6), which it would have covered unshifted, is not.
  EXPECT_EQ(sheet.pixelColor(2, 2), Qt::black);
  EXPECT_EQ(sheet.pixelColor(6, 6), Qt::white);
}

TEST_F(PreviewPrinterTest, DialogCopiesAreSeparateJobsOfTheChosenRange) {
  Record(5);
  device.dialog_answer.PageRange = true;
  device.dialog_answer.FromPage = 2;
  device.dialog_answer.ToPage = 4;
  device.dialog_answer.Copies = 3;
  EXPECT_TRUE(printer.PrintWithDialog());
  // The dialog is offered the full range first, counted from 1.
  EXPECT_EQ(device.dialog_asked.MinPage, 1);
  EXPECT_EQ(device.dialog_asked.MaxPage, 5);
  EXPECT_EQ(device.dialog_asked.ToPage, 5);
  ASSERT_EQ(device.jobs.size(), 3u);
  for (const auto& job : device.jobs) {
    ASSERT_EQ(job.pages.size(), 3u);
    // Pages 2 to 4 of the dialog are indexes 1 to 3 here, because the dialog counts from 1 and the
    // marks from 0.
    EXPECT_EQ(MarkOf(job.pages[0]), 1);
    EXPECT_EQ(MarkOf(job.pages[2]), 3);
  }

  device.jobs.clear();
  // A default answer has no page range, so all five pages go out, in a single job.
  device.dialog_answer = {};
  EXPECT_TRUE(printer.PrintWithDialog());
  ASSERT_EQ(device.jobs.size(), 1u);
  EXPECT_EQ(device.jobs[0].pages.size(), 5u);

  device.jobs.clear();
  device.dialog_accepts = false;
  EXPECT_FALSE(printer.PrintWithDialog());
  EXPECT_TRUE(device.jobs.empty());
}

TEST_F(PreviewPrinterTest, PrintsIntoAPdfFile) {
  TQtPrintDevice pdf;
  pdf.SetOutputFile(Scratch("listing.pdf"));
  // Set before recording, so that the pages are laid out with this device's metrics. The current
  // device is a plain pointer to a local object and must be set back before the test ends.
  SetCurrentPrintDevice(&pdf);
  Record(2);
  printer.Print();
  SetCurrentPrintDevice(&device);
  std::ifstream in(Scratch("listing.pdf"), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string pdf_text = bytes.str();
  ASSERT_EQ(pdf_text.substr(0, 5), "%PDF-");
  size_t pages = 0;
  // The search text is also the start of "/Type /Pages", the entry for the page tree. Comparing 12
  // characters leaves those matches out, so just the real pages are counted.
  for (size_t at = pdf_text.find("/Type /Page"); at != std::string::npos;
       at = pdf_text.find("/Type /Page", at + 1))
    if (pdf_text.compare(at, 12, "/Type /Pages") != 0) ++pages;
  EXPECT_EQ(pages, 2u);
}

// The dialog tests lean on these defaults, for example on a page number text of "Page %d".
TEST(TextOptions, NewOptionsHoldTheDefaults) {
  TTextOptions options;
  EXPECT_EQ(options.MarginLeft, 1.0);
  EXPECT_EQ(options.HeaderMargin, 0.5);
  EXPECT_EQ(options.FooterMargin, 0.75);
  EXPECT_EQ(options.BodyFont.Name, "Arial");
  EXPECT_EQ(options.HeaderFont.Size, 18);
  EXPECT_EQ(options.HeaderFont.Style, fsBold);
  EXPECT_EQ(options.FooterFont.Style, fsItalic);
  EXPECT_EQ(options.PageNumFont, options.FooterFont);
  EXPECT_EQ(options.PageNumAlign, taRightJustify);
  EXPECT_EQ(options.PageNumText, "Page %d");
}

}  // namespace
}  // namespace quarno
