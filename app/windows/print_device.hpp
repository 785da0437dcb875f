// The printer the listing prints on, behind a small interface: the real one
// drives the toolkit's printer (a PDF file when an output file is set, as the
// tests use), a test can put a recording one in its place.
#pragma once

#include <memory>
#include <string>

class QPainter;
class QPrinter;

namespace quarno {

enum TPrinterOrientation { poPortrait, poLandscape };

// The six figures a page is laid out by, in device pixels of the sheet.
struct TDeviceMetrics {
  int PixelsPerInchX = 0, PixelsPerInchY = 0;
  int PageWidth = 0, PageHeight = 0;      // the whole physical sheet
  int PageOffsetX = 0, PageOffsetY = 0;   // where the printable area begins
};

// What the print dialog asks and what the user answered.
struct TPrintDialogRequest {
  int MinPage = 1, MaxPage = 1;
  int FromPage = 1, ToPage = 1;
  bool PageRange = false;  // the user chose a range rather than all pages
  int Copies = 1;
};

class TPrintDevice {
 public:
  virtual ~TPrintDevice() = default;
  // Whether there is a printer to lay pages out for.
  virtual bool Installed() const = 0;
  virtual void SetOrientation(TPrinterOrientation orientation) = 0;
  virtual TDeviceMetrics Metrics() const = 0;
  // A job: the painter's origin is the printable area's corner.
  virtual QPainter& BeginDoc(const std::string& title) = 0;
  virtual void NewPage() = 0;
  virtual void EndDoc() = 0;
  // The print dialog; true when accepted, with the answers in the request.
  virtual bool ExecutePrintDialog(TPrintDialogRequest& request) = 0;
  virtual void SetupDialog() = 0;
};

// The toolkit's printer. Pages are recorded with text measured at the
// screen's resolution, so the printer is driven at that resolution too.
class TQtPrintDevice : public TPrintDevice {
 public:
  TQtPrintDevice();
  ~TQtPrintDevice() override;
  // Prints into a PDF file instead of a printer; such a device counts as
  // installed.
  void SetOutputFile(const std::string& path);
  QPrinter& Printer() { return *printer_; }

  bool Installed() const override;
  void SetOrientation(TPrinterOrientation orientation) override;
  TDeviceMetrics Metrics() const override;
  QPainter& BeginDoc(const std::string& title) override;
  void NewPage() override;
  void EndDoc() override;
  bool ExecutePrintDialog(TPrintDialogRequest& request) override;
  void SetupDialog() override;

 private:
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
};

TPrintDevice& CurrentPrintDevice();
// Replaces the device (nullptr restores the toolkit's); returns the previous.
TPrintDevice* SetCurrentPrintDevice(TPrintDevice* device);

}  // namespace quarno
