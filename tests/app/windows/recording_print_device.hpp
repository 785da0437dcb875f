// A printer for tests: any sheet it is told, pages painted into images, every
// job and its pages recorded, and a scripted answer for the print dialog.
#pragma once

#include <memory>
#include <vector>

#include <QImage>
#include <QPainter>

#include "app/windows/print_device.hpp"

namespace quarno::testing {

class RecordingPrintDevice : public TPrintDevice {
 public:
  // Installs itself as the current device, so whatever prints through that device lands in these
  // images. The sheet is 816 by 1056 at 96 pixels an inch, which is 8.5 by 11 inches without
  // margins.
  RecordingPrintDevice() : previous_(SetCurrentPrintDevice(this)) {
    metrics.PixelsPerInchX = metrics.PixelsPerInchY = 96;
    metrics.PageWidth = 816;
    metrics.PageHeight = 1056;
    metrics.PageOffsetX = metrics.PageOffsetY = 0;
  }
  // Puts back the device that was current at construction, so nested instances have to end in
  // reverse order.
  ~RecordingPrintDevice() override { SetCurrentPrintDevice(previous_); }

  bool installed = true;
  TDeviceMetrics metrics;
  std::vector<TPrinterOrientation> orientations;
  struct Job {
    std::string title;
    std::vector<QImage> pages;
  };
  std::vector<Job> jobs;
  bool dialog_accepts = true;
  TPrintDialogRequest dialog_answer;
  TPrintDialogRequest dialog_asked;
  int setup_dialogs = 0;

  bool Installed() const override { return installed; }
  void SetOrientation(TPrinterOrientation o) override { orientations.push_back(o); }
  TDeviceMetrics Metrics() const override { return metrics; }
  QPainter& BeginDoc(const std::string& title) override {
    jobs.push_back({title, {}});
    NewSheet();
    return painter_;
  }
  void NewPage() override {
    painter_.end();
    NewSheet();
  }
  void EndDoc() override { painter_.end(); }
  bool ExecutePrintDialog(TPrintDialogRequest& request) override {
    // Copied before the answer overwrites it, so the test sees what the caller proposed; a refused
    // dialog leaves the caller's request as it was.
    dialog_asked = request;
    if (dialog_accepts) request = dialog_answer;
    return dialog_accepts;
  }
  void SetupDialog() override { ++setup_dialogs; }

 private:
  // Needs a job in the list and an ended painter, because growing the vector can move the image
  // being painted. Offsets count on both sides: 10 and 20 would give 796 by 1016.
  void NewSheet() {
    // The printable area is what the painter reaches.
    jobs.back().pages.emplace_back(metrics.PageWidth - 2 * metrics.PageOffsetX,
                                   metrics.PageHeight - 2 * metrics.PageOffsetY,
                                   QImage::Format_RGB32);
    jobs.back().pages.back().fill(Qt::white);
    painter_.begin(&jobs.back().pages.back());
  }

  TPrintDevice* previous_;
  // Declared after jobs, so it is destroyed before the images it paints on.
  QPainter painter_;
};

}  // namespace quarno::testing
