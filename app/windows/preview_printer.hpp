// The page recorder behind printed listings: a caller draws each page on the
// canvas it hands out, every page is kept as a recorded picture, and
// afterwards a range of pages is printed or the pages are shown in the
// preview window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPicture>

#include "app/windows/print_device.hpp"
#include "app/windows/text_options.hpp"
#include "platform/gui/canvas.hpp"

class QWidget;

namespace quarno {

enum TUnits { unInches, unCentimeters };
enum TZoomOption { zoFitToPage, zoFitToWidth, zoTwoPages, zoCustom };

class TPreviewPrinter {
 public:
  // kind: 0 paginating, 1 printing, 2 pagination complete, 3 print job
  // complete; the page number is -1 for the last two.
  using TStatusEvent = std::function<void(TPreviewPrinter* sender, const std::string& message,
                                          int kind, int page)>;

  TPreviewPrinter();
  ~TPreviewPrinter();
  TPreviewPrinter(const TPreviewPrinter&) = delete;
  TPreviewPrinter& operator=(const TPreviewPrinter&) = delete;

  TPrinterOrientation Orientation = poPortrait;
  std::string Title;
  TTextOptions TextOptions;
  bool ShowGrid = false;
  TZoomOption ZoomOption = zoFitToPage;
  int ZoomVal = 100;
  TStatusEvent OnStatus;

  TUnits Units() const { return units_; }
  void SetUnits(TUnits units);
  double UnitsFactor() const { return units_factor_; }

  void BeginDoc();
  // The current page's canvas. Raises "Canvas is not available before
  // BeginDoc" outside BeginDoc..EndDoc.
  TCanvas& Canvas();
  void NewPage();
  void EndDoc();

  bool Printing() const { return printing_; }
  bool PageUsed() const { return page_used_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  const QPicture& Page(int index) const { return *pages_.at(index); }
  const TDeviceMetrics& Metrics() const { return metrics_; }
  int PixelsPerInchX() const { return metrics_.PixelsPerInchX; }
  int PixelsPerInchY() const { return metrics_.PixelsPerInchY; }
  int PageWidth() const { return metrics_.PageWidth; }
  int PageHeight() const { return metrics_.PageHeight; }
  int PageOffsetX() const { return metrics_.PageOffsetX; }
  int PageOffsetY() const { return metrics_.PageOffsetY; }
  int UnitsToPixelsX(double value) const;

  // Shows the pages in the preview window, modally through the dialog
  // runner. Raises "Assertion failure" while printing.
  void Preview(QWidget* owner = nullptr);
  void Print();
  bool PrintPages(int from_index, int to_index);
  bool PrintWithDialog();

  // Letter paper at the screen's resolution, for when no printer is installed.
  static TDeviceMetrics ScreenLetterMetrics(int pixels_per_inch);

 private:
  struct PageCanvas;
  void ClearPages();
  void Status(const std::string& message, int kind, int page);

  TUnits units_ = unInches;
  double units_factor_ = 1.0;
  bool printing_ = false;
  bool page_used_ = false;
  std::vector<std::unique_ptr<QPicture>> pages_;
  std::unique_ptr<PageCanvas> canvas_;
  TDeviceMetrics metrics_;
};

}  // namespace quarno
