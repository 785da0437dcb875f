/*
 * Records pages as pictures and replays them on the print device or in the preview. A run goes
 * BeginDoc, then Canvas and NewPage as often as needed, then EndDoc; printing_ marks the run.
 * During it canvas_ paints into the last picture in pages_, so it has to be closed before that
 * picture is destroyed. NewPage refreshes metrics_, and the preview scales its pages by the latest
 * values.
 */
#include "app/windows/preview_printer.hpp"

#include <cmath>
#include <cstdio>

#include <QPainter>

#include "app/windows/busy_cursor.hpp"
#include "app/windows/preview_form.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno {

namespace {

// The pattern must hold a single int conversion; text past 63 characters is cut off.
std::string Format(const char* pattern, int value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

}  // namespace

// A page's recording: the painter on its picture and the canvas over it.
// Ending the painter closes the recording.
struct TPreviewPrinter::PageCanvas {
  explicit PageCanvas(QPicture& picture) : painter(&picture), canvas(painter) {}
  ~PageCanvas() { painter.end(); }
  // Declared before canvas, which is built on it and so has to be destroyed first.
  QPainter painter;
  TCanvas canvas;
};

TPreviewPrinter::TPreviewPrinter() = default;

TPreviewPrinter::~TPreviewPrinter() {
  canvas_.reset();
  pages_.clear();
}

void TPreviewPrinter::SetUnits(TUnits units) {
  units_ = units;
  units_factor_ = units == unCentimeters ? 2.54 : 1.0;
}

int TPreviewPrinter::UnitsToPixelsX(double value) const {
  // The factor is units per inch: at 300 pixels per inch, 5.08 cm gives 300 * 5.08 / 2.54 = 600
  // pixels.
  return static_cast<int>(std::lround(metrics_.PixelsPerInchX * value / units_factor_));
}

TDeviceMetrics TPreviewPrinter::ScreenLetterMetrics(int ppi) {
  TDeviceMetrics m;
  m.PixelsPerInchX = m.PixelsPerInchY = ppi;
  m.PageWidth = static_cast<int>(std::lround(ppi * 8.5));
  m.PageHeight = static_cast<int>(std::lround(ppi * 11.0));
  return m;
}

void TPreviewPrinter::ClearPages() {
  canvas_.reset();
  pages_.clear();
}

void TPreviewPrinter::Status(const std::string& message, int kind, int page) {
  if (OnStatus) OnStatus(this, message, kind, page);
}

void TPreviewPrinter::BeginDoc() {
  // Set before NewPage, which throws while it is false.
  printing_ = true;
  ClearPages();
  NewPage();
}

TCanvas& TPreviewPrinter::Canvas() {
  if (!printing_ || !canvas_) throw Exception("Canvas is not available before BeginDoc");
  // Handing out the canvas counts as drawing, whether or not anything is drawn. The reference
  // lasts until the next NewPage or EndDoc, which destroys this canvas.
  page_used_ = true;
  return canvas_->canvas;
}

void TPreviewPrinter::NewPage() {
  if (!printing_) throw Exception("Assertion failure");
  TPrintDevice& device = CurrentPrintDevice();
  if (device.Installed()) {
    device.SetOrientation(Orientation);
    metrics_ = device.Metrics();
  } else {
    metrics_ = ScreenLetterMetrics(Screen().PixelsPerInch());
  }
  pages_.push_back(std::make_unique<QPicture>());
  // The picture's extent is the whole sheet, so playing it back maps the
  // sheet and nothing is clipped away.
  pages_.back()->setBoundingRect(QRect(0, 0, metrics_.PageWidth, metrics_.PageHeight));
  // Built while the old canvas still exists, so its font, brush and pen can carry over to the new
  // page.
  auto next = std::make_unique<PageCanvas>(*pages_.back());
  if (canvas_) {
    next->canvas.Font = canvas_->canvas.Font;
    next->canvas.Brush = canvas_->canvas.Brush;
    next->canvas.Pen = canvas_->canvas.Pen;
  } else {
    next->canvas.Font.Name = "Arial";
    next->canvas.Font.Size = 10;
    next->canvas.Brush.Style = bsClear;
  }
  canvas_ = std::move(next);
  page_used_ = false;
  Status(Format("Paginating page %d", PageCount()), 0, PageCount());
}

void TPreviewPrinter::EndDoc() {
  if (!printing_) throw Exception("Assertion failure");
  printing_ = false;
  canvas_.reset();
  // A page that was started but never drawn on is no page.
  if (!page_used_ && !pages_.empty()) pages_.pop_back();
  Status("Pagination Complete", 2, -1);
}

void TPreviewPrinter::Preview(QWidget* owner) {
  if (printing_) throw Exception("Assertion failure");
  auto form = CreatePreviewForm(*this, owner);
  ShowPreviewForm(*form);
}

void TPreviewPrinter::Print() { PrintPages(0, PageCount() - 1); }

bool TPreviewPrinter::PrintPages(int from_index, int to_index) {
  TBusyCursor busy;
  // Only recorded pages can be printed; a range past them is cut back.
  from_index = std::max(from_index, 0);
  to_index = std::min(to_index, PageCount() - 1);
  TPrintDevice& device = CurrentPrintDevice();
  device.SetOrientation(Orientation);
  QPainter& painter = device.BeginDoc(Title);
  try {
    const TDeviceMetrics m = device.Metrics();
    for (int i = from_index; i <= to_index; ++i) {
      Status(Format("Printing page %d", i + 1), 1, i + 1);
      // Recorded coordinates run from the sheet's corner, so the picture is shifted back by the
      // page offsets: with PageOffsetX 50, a mark at x 150 is drawn at 100.
      painter.drawPicture(QPoint(-m.PageOffsetX, -m.PageOffsetY), *pages_[i]);
      if (i != to_index) device.NewPage();
    }
  } catch (...) {
    // Ends the job before passing the error on, so the device is not left in the middle of a
    // document.
    device.EndDoc();
    throw;
  }
  device.EndDoc();
  Status("Print Job Complete", 3, -1);
  return true;
}

bool TPreviewPrinter::PrintWithDialog() {
  TPrintDialogRequest request;
  request.MinPage = 1;
  request.MaxPage = PageCount();
  request.FromPage = 1;
  request.ToPage = PageCount();
  if (!CurrentPrintDevice().ExecutePrintDialog(request)) return false;
  int from = 0, to = PageCount() - 1;
  if (request.PageRange) {
    // The dialog counts from 1: pages 2 to 4 become indexes 1 to 3.
    from = request.FromPage - 1;
    to = request.ToPage - 1;
  }
  // Each copy is a separate print job over the whole range, and a count below 1 still prints once.
  for (int copy = 0; copy < std::max(1, request.Copies); ++copy) PrintPages(from, to);
  return true;
}

}  // namespace quarno
