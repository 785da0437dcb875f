// The print preview: the recorded pages one or two at a time, at a chosen
// zoom, with a one-inch grid on demand, zoom and hand tools, page navigation
// with a go-to-page dialog, and a print button.
#pragma once

#include <memory>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>

#include "platform/gui/form.hpp"

namespace quarno {

class TPreviewPrinter;
class TPreviewForm;

// A page of the preview, drawn scaled to the box, with the grid over it.
class TPreviewPageBox : public QWidget {
 public:
  TPreviewPageBox(TPreviewForm& form, int offset, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TPreviewForm& form_;
  int offset_;  // 0 the current page, 1 the one after it
};

class TPreviewForm : public TDialogForm {
 public:
  TPreviewForm(TPreviewPrinter& printer, QWidget* parent = nullptr);

  QToolButton *SpeedButton1, *PrevPageBut, *NextPageBut, *FitPageBut, *FitWidthBut, *GridBut,
      *ZoomCursorBut, *HandCursorBut, *OnePageBut, *TwoPageBut, *SpeedButton4;
  QComboBox* ZoomBox;
  QToolButton *FirstPageSpeed, *PrevPageSpeed, *NextPageSpeed, *LastPageSpeed, *PageNumSpeed;
  QLabel *CurPageLabel, *ZoomLabel, *HintLabel;
  QScrollArea* ScrollBox1;
  QWidget* ContainPanel;
  QFrame *PagePanel, *PagePanel2;
  TPreviewPageBox *PB1, *PB2;

  TPreviewPrinter& Printer() const { return printer_; }
  int CurrentPage() const { return page_; }
  double Zoom() const { return zoom_; }
  int PixelsPerInch() const { return 96; }

  void ShowPage(int index);
  void UpdateNavigation();
  void Layout();
  void NextPage();
  void PrevPage();
  void FirstPage();
  void LastPage();
  void GoToPage();
  // The zoom tool's click at a point of the first page box.
  void ZoomAt(QPoint point, bool zoom_in);
  // The hand tool.
  void HandPress(QPoint point);
  void HandMove(QPoint point);
  void HandRelease() { dragging_ = false; }
  bool Dragging() const { return dragging_; }
  bool ZoomTool() const { return ZoomCursorBut->isChecked(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildToolBar(QWidget* bar);
  void BuildStatusBar(QWidget* bar);
  void SelectZoom(int index);
  void UpdateCursors();
  QToolButton* AddTool(QWidget* bar, const char* name, const QString& caption, int x,
                       int width = 60);

  TPreviewPrinter& printer_;
  int page_ = 0;
  double zoom_ = 1.0;
  QPoint press_;
  bool dragging_ = false;
};

// The preview of the printer's pages, set up from its zoom settings.
std::unique_ptr<TPreviewForm> CreatePreviewForm(TPreviewPrinter& printer, QWidget* owner);
// Shows it modally through the dialog runner.
void ShowPreviewForm(TPreviewForm& form);

// The one-inch grid of a sheet: the x of each vertical and the y of each
// horizontal line, in device pixels.
struct TPreviewGrid {
  std::vector<int> vertical, horizontal;
};
TPreviewGrid PreviewGridLines(int page_width, int page_height, int ppi_x, int ppi_y);

}  // namespace quarno
