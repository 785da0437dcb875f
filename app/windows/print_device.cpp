/*
 * Carries a print job on a QPrinter and a QPainter, and decides which device the program prints
 * on. SetOutputFile and SetOrientation change the printer that Metrics then measures, so they
 * belong before the layout. A job runs from BeginDoc, which hands out the painter, through drawing
 * and NewPage to EndDoc, which closes it. The dialogs work on the same QPrinter, so choices made
 * there carry over to later jobs.
 */
#include "app/windows/print_device.hpp"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/base/exceptions.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno {

TQtPrintDevice::TQtPrintDevice() : printer_(std::make_unique<QPrinter>()) {
  printer_->setResolution(Screen().PixelsPerInch());
}

TQtPrintDevice::~TQtPrintDevice() = default;

void TQtPrintDevice::SetOutputFile(const std::string& path) {
  printer_->setOutputFormat(QPrinter::PdfFormat);
  printer_->setOutputFileName(QString::fromStdString(path));
  printer_->setResolution(Screen().PixelsPerInch());
}

bool TQtPrintDevice::Installed() const {
  return !printer_->outputFileName().isEmpty() || !QPrinterInfo::availablePrinters().isEmpty();
}

void TQtPrintDevice::SetOrientation(TPrinterOrientation orientation) {
  printer_->setPageOrientation(orientation == poLandscape ? QPageLayout::Landscape
                                                          : QPageLayout::Portrait);
}

TDeviceMetrics TQtPrintDevice::Metrics() const {
  TDeviceMetrics m;
  const int dpi = printer_->resolution();
  m.PixelsPerInchX = m.PixelsPerInchY = dpi;
  const QPageLayout layout = printer_->pageLayout();
  // At 96 dpi a Letter sheet gives a full rectangle of 816 by 1056; a left margin of a quarter
  // inch starts the paint rectangle at 24, which becomes PageOffsetX.
  const QRect full = layout.fullRectPixels(dpi);
  const QRect paint = layout.paintRectPixels(dpi);
  m.PageWidth = full.width();
  m.PageHeight = full.height();
  m.PageOffsetX = paint.left() - full.left();
  m.PageOffsetY = paint.top() - full.top();
  return m;
}

QPainter& TQtPrintDevice::BeginDoc(const std::string& title) {
  printer_->setDocName(QString::fromStdString(title));
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(printer_.get())) {
    // Dropped before the throw, so an EndDoc after the failure finds no job and does nothing.
    painter_.reset();
    throw Exception("Printing failed: the printer could not be opened");
  }
  return *painter_;
}

void TQtPrintDevice::NewPage() {
  if (!printer_->newPage()) throw Exception("Printing failed: no new page");
}

void TQtPrintDevice::EndDoc() {
  if (painter_) painter_->end();
  painter_.reset();
}

bool TQtPrintDevice::ExecutePrintDialog(TPrintDialogRequest& request) {
  printer_->setFromTo(request.FromPage, request.ToPage);
  QPrintDialog dialog(printer_.get());
  dialog.setMinMax(request.MinPage, request.MaxPage);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The page numbers are copied back whatever was chosen; PageRange tells the caller whether they
  // count.
  request.PageRange = printer_->printRange() == QPrinter::PageRange;
  request.FromPage = printer_->fromPage();
  request.ToPage = printer_->toPage();
  request.Copies = printer_->copyCount();
  // Copies are printed as separate jobs; the printer itself makes one.
  printer_->setCopyCount(1);
  return true;
}

void TQtPrintDevice::SetupDialog() {
  QPageSetupDialog dialog(printer_.get());
  dialog.exec();
}

namespace {

TPrintDevice* g_device = nullptr;

}  // namespace

TPrintDevice& CurrentPrintDevice() {
  // Built on the first call even when a replacement is set; a QPrinter needs the application
  // object to exist by then.
  static TQtPrintDevice qt_device;
  return g_device ? *g_device : qt_device;
}

// Ownership stays with the caller, who must keep the device alive until it is replaced.
TPrintDevice* SetCurrentPrintDevice(TPrintDevice* device) {
  TPrintDevice* previous = g_device;
  g_device = device;
  return previous;
}

}  // namespace quarno
