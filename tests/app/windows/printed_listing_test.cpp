/*
 * Tests a listing printer from both ends. LayOutListing turns a table of columns and rows into
 * recorded pages, which are counted or rendered to an image and checked pixel by pixel, while
 * PrintedListFromView builds such a table from a tree widget. The last tests run the options
 * dialog and the full path from dialog to print job or preview. Row capacity is measured instead
 * of assumed, because it depends on the fonts present.
 */
#include "app/windows/listing_printer.hpp"
#include "app/windows/print_folder_form.hpp"

#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>

#include "controls/aqua/aqua_font_combo.hpp"
#include "tests/app/dialogs/dialog_fixture.hpp"
#include "tests/app/windows/recording_print_device.hpp"

namespace quarno {
namespace {

using testing::DialogTest;
using testing::RecordingPrintDevice;

// Builds three columns with fixed captions and the given number of rows, without icons. The Size
// column is right-aligned so that both alignments get laid out.
TPrintedList SampleList(int rows) {
  TPrintedList list;
  list.columns = {{"Name", 200, TCellAlign::kLeft}, {"Size", 80, TCellAlign::kRight},
                  {"Path", 120, TCellAlign::kLeft}};
  for (int i = 0; i < rows; ++i)
    list.rows.push_back({{"file" + std::to_string(i), std::to_string(i * 100), "dir\\sub\\"}, {}});
  return list;
}

class PrintedListingTest : public DialogTest {
 protected:
  int PagesFor(int rows, TListingStyle style = {}) {
    // A fresh printer for each count, so no page or option carries over from an earlier layout.
    TPreviewPrinter printer;
    LayOutListing(printer, SampleList(rows), style);
    return printer.PageCount();
  }
  static QImage Render(const TPreviewPrinter& printer, int page) {
    QImage image(printer.PageWidth(), printer.PageHeight(), QImage::Format_RGB32);
    image.fill(Qt::red);  // anything the page leaves unpainted shows
    QPainter painter(&image);
    // Replays the recorded picture at one image pixel per device pixel, which lets the tests use
    // the page's own coordinates.
    painter.drawPicture(0, 0, printer.Page(page));
    return image;
  }
  // The rows of column x that are of the colour, top to bottom.
  static std::vector<int> RowsOf(const QImage& image, int x, QColor colour) {
    std::vector<int> ys;
    // Matches the exact colour, so blended edge pixels of text are not counted.
    for (int y = 0; y < image.height(); ++y)
      if (image.pixelColor(x, y) == colour) ys.push_back(y);
    return ys;
  }

  RecordingPrintDevice device;  // letter at 96 pixels per inch
};

TEST_F(PrintedListingTest, FontsAndOrientationFollowTheChoices) {
  const struct {
    int size;
    // The title is one and a half times the body size with the fraction dropped: 9 gives 13, not
    // 14.
    int title;
  } cases[] = {{8, 12}, {9, 13}, {10, 15}, {48, 72}};
  for (const auto& c : cases) {
    TPreviewPrinter printer;
    TListingStyle style;
    style.font_name = "Courier New";
    style.font_size = c.size;
    style.orientation = poLandscape;
    LayOutListing(printer, SampleList(1), style);
    EXPECT_EQ(printer.TextOptions.BodyFont.Size, c.size);
    EXPECT_EQ(printer.TextOptions.HeaderFont.Size, c.title);
    EXPECT_EQ(printer.TextOptions.HeaderFont.Style, fsBold);
    EXPECT_EQ(printer.TextOptions.HeaderFont.Name, "Courier New");
    EXPECT_EQ(printer.Orientation, poLandscape);
  }
}

TEST_F(PrintedListingTest, ARowThatFillsThePageExactlyAddsNoBlankPage) {
  // An empty list still gives one page.
  EXPECT_EQ(PagesFor(0), 1);
  EXPECT_EQ(PagesFor(1), 1);
  // Looks for the largest number of rows that stays on one page, laying the list out anew for each
  // try.
  int full = 1;
  while (PagesFor(full + 1) == 1) ++full;
  EXPECT_GT(full, 10);
  // One row beyond the full page is what brings the second page, not the full page itself.
  EXPECT_EQ(PagesFor(full + 1), 2);
  // Following pages hold the same number of rows under their own headers.
  EXPECT_EQ(PagesFor(2 * full), 2);
  EXPECT_EQ(PagesFor(2 * full + 1), 3);
}

TEST_F(PrintedListingTest, PageIsWhiteWithFramedHeadersAndShadedOddRows) {
  TPreviewPrinter printer;
  TListingStyle style;
  style.colour_rows = true;
  LayOutListing(printer, SampleList(6), style);
  const QImage page = Render(printer, 0);
  EXPECT_EQ(page.pixelColor(5, 5), Qt::white);
  EXPECT_EQ(page.pixelColor(page.width() - 1, page.height() - 1), Qt::white);
  // The first column's frame begins at the one-inch margin: 2 black pixels,
  // then white.
  const std::vector<int> black = RowsOf(page, 97, Qt::black);
  // Needed before front(), which is undefined on an empty vector.
  ASSERT_FALSE(black.empty());
  const int top = black.front();
  // Column 97 lies within the left edge of the frame, so its first black row is the top of the
  // frame. Further right, at x = 100, the line is two pixels thick and row top + 2 is white again;
  // x = 95 is still in the margin.
  EXPECT_EQ(page.pixelColor(97, top + 1), Qt::black);
  EXPECT_EQ(page.pixelColor(100, top + 2), Qt::white);
  EXPECT_EQ(page.pixelColor(95, top + 5), Qt::white);
  // Three of six rows are shaded, across the whole table width: the column
  // of the right edge shows three silver bands.
  const std::vector<int> silver = RowsOf(page, page.width() - 96 - 2, QColor(192, 192, 192));
  int bands = 0;
  // A new band begins wherever the rows stop being consecutive: 200, 201, 202, 230 would count as
  // two.
  for (size_t i = 0; i < silver.size(); ++i)
    if (i == 0 || silver[i] != silver[i - 1] + 1) ++bands;
  EXPECT_EQ(bands, 3);

  TPreviewPrinter plain;
  LayOutListing(plain, SampleList(6), TListingStyle{});
  EXPECT_TRUE(RowsOf(Render(plain, 0), page.width() - 96 - 2, QColor(192, 192, 192)).empty());
}

TEST_F(PrintedListingTest, ColumnsWithoutWidthStillPrint) {
  TPrintedList list = SampleList(3);
  // The widths now add up to zero, which a layout must not divide by when it shares out the page.
  for (auto& column : list.columns) column.width = 0;
  TPreviewPrinter printer;
  LayOutListing(printer, list, TListingStyle{});
  EXPECT_EQ(printer.PageCount(), 1);
  TPrintedList bare;
  // A row with a cell but no column to put it in must not break the layout. The printer is reused
  // here, and the count of 1 shows that the earlier page was discarded.
  bare.rows.push_back({{"orphan"}, {}});
  LayOutListing(printer, bare, TListingStyle{});
  EXPECT_EQ(printer.PageCount(), 1);
}

TEST_F(PrintedListingTest, ListIsTakenFromTheViewAsShown) {
  QTreeWidget view;
  view.setHeaderLabels({"Name", "Size", "Hidden", "Ratio"});
  view.setColumnWidth(0, 150);
  view.setColumnWidth(1, 70);
  // Hidden columns are left out of the list together with their cells.
  view.setColumnHidden(2, true);
  view.header()->moveSection(3, 1);  // Ratio shows before Size
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(Qt::blue);
  for (int i = 0; i < 2; ++i) {
    auto* item = new QTreeWidgetItem(&view, {QString("m%1").arg(i), "10", "x", "50%"});
    // The alignment is set on the items and not on the header, so the right alignment expected for
    // the Size column has to come from the rows.
    item->setTextAlignment(1, Qt::AlignRight);
    item->setIcon(0, QIcon(QPixmap::fromImage(icon)));
  }
  const TPrintedList list = PrintedListFromView(view);
  ASSERT_EQ(list.columns.size(), 3u);
  EXPECT_EQ(list.columns[0].caption, "Name");
  EXPECT_EQ(list.columns[0].width, 150);
  EXPECT_EQ(list.columns[1].caption, "Ratio");
  EXPECT_EQ(list.columns[2].caption, "Size");
  EXPECT_EQ(list.columns[2].align, TCellAlign::kRight);
  EXPECT_EQ(list.columns[1].align, TCellAlign::kLeft);
  ASSERT_EQ(list.rows.size(), 2u);
  // The cells follow the columns as displayed: the ratio comes before the size, and the hidden "x"
  // is gone.
  EXPECT_EQ(list.rows[1].cells, std::vector<std::string>({"m1", "50%", "10"}));
  EXPECT_EQ(list.rows[0].icon.size(), QSize(16, 16));
}

TEST_F(PrintedListingTest, DialogDefaultsAndItsChoices) {
  // The second argument picks preview or print and changes the caption of the OK button
  // accordingly.
  TfmPrintDir form(nullptr, true);
  EXPECT_EQ(form.windowTitle(), "Print Folder");
  EXPECT_EQ(form.OkButton()->Caption(), "Preview");
  EXPECT_EQ(TfmPrintDir(nullptr, false).OkButton()->Caption(), "Print");
  // The design's face is not installed: the face that stands in for it is offered.
  EXPECT_EQ(form.fcbName->Text(), "DejaVu Sans");
  EXPECT_EQ(form.edSize->Text(), "8");
  EXPECT_EQ(form.edSize->List()->count(), 21);
  EXPECT_EQ(form.edSize->List()->item(20)->text(), "48");
  EXPECT_EQ(form.cbOrientation->Text(), "Portrait");
  EXPECT_TRUE(form.cbImages->Checked());
  EXPECT_FALSE(form.cbColorRows->Checked());
  // Choices are made by list index: entry 2 is size 12, and entry 1 of the next box is landscape.
  Choose(form.edSize, 2);
  Choose(form.cbOrientation, 1);
  Click(form.cbColorRows);
  // Reads the controls at the moment of the call, so the choices must be made first. The caption
  // is passed through as given.
  const TListingStyle style = form.Style("Quarno - backup.zip");
  EXPECT_EQ(style.font_size, 12);
  EXPECT_EQ(style.orientation, poLandscape);
  EXPECT_TRUE(style.colour_rows);
  EXPECT_EQ(style.caption, "Quarno - backup.zip");
  Press(form.btnPrinter);
  EXPECT_EQ(device.setup_dialogs, 1);
}

TEST_F(PrintedListingTest, PrintsTheListOfTheCurrentModeOrCancels) {
  QTreeWidget files, members;
  files.setHeaderLabels({"Name"});
  members.setHeaderLabels({"Name"});
  new QTreeWidgetItem(&files, {"only.txt"});
  // The two lists differ greatly in length, so the number of sheets tells which one was printed:
  // one item fits on a page and 200 do not.
  for (int i = 0; i < 200; ++i) new QTreeWidgetItem(&members, {QString("m%1").arg(i)});
  const auto ok = [](TDialogForm& dialog) { Press(static_cast<TfmPrintDir&>(dialog).OkButton()); };

  // A script serves one dialog, so it is queued again before each call that is to be accepted.
  runner_.Play(ok);
  EXPECT_TRUE(PrintFolderListing(nullptr, &files, &members, true, false, "caption"));
  ASSERT_EQ(device.jobs.size(), 1u);
  EXPECT_EQ(device.jobs[0].pages.size(), 1u);

  runner_.Play(ok);
  EXPECT_TRUE(PrintFolderListing(nullptr, &files, &members, false, false, "caption"));
  ASSERT_EQ(device.jobs.size(), 2u);
  EXPECT_GT(device.jobs[1].pages.size(), 1u);

  // Preview shows the preview window instead of printing.
  runner_.Play(ok);
  EXPECT_TRUE(PrintFolderListing(nullptr, &files, &members, false, true, "caption"));
  // The count is unchanged from the two earlier jobs, so previewing sent nothing to the device.
  EXPECT_EQ(device.jobs.size(), 2u);
  // The runner's entry is longer than the class name, so just its first 12 characters are
  // compared.
  EXPECT_EQ(runner_.Shown().back().substr(0, 12), "TPreviewForm");

  // Cancel prints nothing.
  EXPECT_FALSE(PrintFolderListing(nullptr, &files, &members, false, false, "caption"));
  EXPECT_EQ(device.jobs.size(), 2u);
}

}  // namespace
}  // namespace quarno
