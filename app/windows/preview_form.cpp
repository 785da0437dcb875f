/*
 * Builds the preview window and runs it on shared state: the shown page, the zoom factor and the
 * hand tool's drag. Zoom choices end in Layout, which turns the ZoomBox entry into a factor, sizes
 * and places the page panels and stores the factor back in zoom_. Page changes go through
 * ShowPage, followed by UpdateNavigation to enable or disable the buttons. The page boxes read the
 * page, the printer and the button states from the form when they paint, and pass mouse input back
 * to it. CreatePreviewForm applies the printer's settings and lays out once; showing the form
 * starts at the first page.
 */
#include "app/windows/preview_form.hpp"

#include <cmath>

#include <QApplication>
#include <QButtonGroup>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QVBoxLayout>

#include "app/dialogs/dialog_runner.hpp"
#include "app/windows/go_page_form.hpp"
#include "app/windows/preview_printer.hpp"
#include "platform/base/strings.hpp"
#include "platform/gui/canvas.hpp"
#include "platform/gui/colors.hpp"

namespace quarno {

namespace {

constexpr TColor kGridColour = 0xC0C0C0;
// Factors for ZoomBox entries 3 to 11, looked up as entry - 3, so the two lists must stay in step:
// "100%" is entry 6 and takes kZoomSteps[3], 1.0.
const double kZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2, 3, 4};

void Fill(QWidget* widget, TColor colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, ToQColor(colour));
  widget->setPalette(palette);
  // A plain child widget does not paint its background unless autofill is on, so the palette
  // colour alone would not show.
  widget->setAutoFillBackground(true);
}

}  // namespace

// A Letter sheet at 96 pixels per inch, 816 by 1056, gets vertical lines at 96 to 768 and
// horizontal ones at 96 to 1056, the last on the bottom edge. A resolution of zero or less gives
// no lines in that direction, which also keeps the division defined.
TPreviewGrid PreviewGridLines(int page_width, int page_height, int ppi_x, int ppi_y) {
  TPreviewGrid grid;
  if (ppi_x > 0)
    for (int k = 1; k <= page_width / ppi_x; ++k) grid.vertical.push_back(k * ppi_x);
  if (ppi_y > 0)
    for (int k = 1; k <= page_height / ppi_y; ++k) grid.horizontal.push_back(k * ppi_y);
  return grid;
}

// --- the page boxes ----------------------------------------------------------------

TPreviewPageBox::TPreviewPageBox(TPreviewForm& form, int offset, QWidget* parent)
    : QWidget(parent), form_(form), offset_(offset) {
  Fill(this, clWindow);
}

void TPreviewPageBox::paintEvent(QPaintEvent*) {
  const TPreviewPrinter& printer = form_.Printer();
  const int index = form_.CurrentPage() + offset_;
  // Covers a document with no pages, and the second box when the current page is the last; Page
  // would throw past the end.
  if (index >= printer.PageCount()) return;
  if (offset_ == 1 && !form_.TwoPageBut->isChecked()) return;
  if (printer.PageWidth() <= 0 || printer.PageHeight() <= 0) return;
  QPainter painter(this);
  // The sheet's device pixels fill the box.
  painter.setWindow(0, 0, printer.PageWidth(), printer.PageHeight());
  // Drawing is in sheet pixels from here on: for an 816 pixel wide sheet in a 408 pixel box, the
  // grid line at x 96 lands at 48.
  painter.setViewport(0, 0, width(), height());
  painter.drawPicture(0, 0, printer.Page(index));
  if (!form_.GridBut->isChecked()) return;
  TCanvas canvas(painter);
  canvas.Pen.Color = kGridColour;
  const TPreviewGrid grid = PreviewGridLines(printer.PageWidth(), printer.PageHeight(),
                                             printer.PixelsPerInchX(), printer.PixelsPerInchY());
  for (int x : grid.vertical) {
    canvas.MoveTo(x, 0);
    canvas.LineTo(x, printer.PageHeight());
  }
  for (int y : grid.horizontal) {
    canvas.MoveTo(0, y);
    canvas.LineTo(printer.PageWidth(), y);
  }
}

void TPreviewPageBox::mousePressEvent(QMouseEvent* event) {
  // The tools work on the first box alone, since ZoomAt takes its point as a position on
  // PagePanel.
  if (offset_ != 0) return;
  if (form_.ZoomTool()) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
      form_.ZoomAt(event->position().toPoint(), event->button() == Qt::LeftButton);
  } else {
    form_.HandPress(event->position().toPoint());
  }
}

void TPreviewPageBox::mouseMoveEvent(QMouseEvent* event) {
  if (form_.Dragging()) form_.HandMove(event->position().toPoint());
}

void TPreviewPageBox::mouseReleaseEvent(QMouseEvent*) { form_.HandRelease(); }

// --- the window --------------------------------------------------------------------

QToolButton* TPreviewForm::AddTool(QWidget* bar, const char* name, const QString& caption, int x,
                                   int width) {
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setText(caption);
  button->setGeometry(x, 3, width, 24);
  return button;
}

TPreviewForm::TPreviewForm(TPreviewPrinter& printer, QWidget* parent)
    : TDialogForm(parent), printer_(printer) {
  SetClassName("TPreviewForm");
  setObjectName("PreviewForm");
  setWindowTitle("Preview Form");
  Fill(this, clBtnFace);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* tool_bar = new QWidget(this);
  tool_bar->setFixedHeight(30);
  BuildToolBar(tool_bar);
  layout->addWidget(tool_bar);

  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setWidgetResizable(false);
  // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
  // With widgetResizable off, its size is left to Layout.
  ContainPanel = new QWidget;
  ContainPanel->setObjectName("ContainPanel");
  Fill(ContainPanel, clBtnShadow);
  PagePanel = new QFrame(ContainPanel);
  PagePanel->setObjectName("PagePanel");
  PagePanel2 = new QFrame(ContainPanel);
  PagePanel2->setObjectName("PagePanel2");
  for (QFrame* panel : {PagePanel, PagePanel2}) {
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->setLineWidth(1);
    Fill(panel, clWindow);
  }
  PB1 = new TPreviewPageBox(*this, 0, PagePanel);
  PB1->setObjectName("PB1");
  PB2 = new TPreviewPageBox(*this, 1, PagePanel2);
  PB2->setObjectName("PB2");
  ScrollBox1->setWidget(ContainPanel);
  ScrollBox1->viewport()->installEventFilter(this);
  layout->addWidget(ScrollBox1, 1);

  auto* status_bar = new QWidget(this);
  status_bar->setFixedHeight(26);
  BuildStatusBar(status_bar);
  layout->addWidget(status_bar);

  ZoomBox->setCurrentIndex(0);
  SetWindowState(wsMaximized);
  // Checking the button fires toggled, which runs UpdateCursors on PB1 and PB2, so this has to
  // wait until both boxes exist.
  ZoomCursorBut->setChecked(true);
  UpdateCursors();
  resize(800, 600);
}

void TPreviewForm::BuildToolBar(QWidget* bar) {
  SpeedButton1 = AddTool(bar, "SpeedButton1", "Print", 4);
  PrevPageBut = AddTool(bar, "PrevPageBut", "Previous", 68);
  NextPageBut = AddTool(bar, "NextPageBut", "&Next", 132);
  ZoomBox = new QComboBox(bar);
  ZoomBox->setObjectName("ZoomBox");
  ZoomBox->addItems({"Fit To Page", "Fit To Width", "Custom", "25%", "50%", "75%", "100%",
                     "125%", "150%", "200%", "300%", "400%"});
  ZoomBox->setGeometry(200, 3, 110, 24);
  FitPageBut = AddTool(bar, "FitPageBut", "Page", 316, 44);
  FitWidthBut = AddTool(bar, "FitWidthBut", "Width", 362, 44);
  GridBut = AddTool(bar, "GridBut", "Grid", 412, 44);
  ZoomCursorBut = AddTool(bar, "ZoomCursorBut", "Zoom", 462, 44);
  HandCursorBut = AddTool(bar, "HandCursorBut", "Hand", 508, 44);
  OnePageBut = AddTool(bar, "OnePageBut", "&1", 558, 28);
  TwoPageBut = AddTool(bar, "TwoPageBut", "&2", 588, 28);
  SpeedButton4 = AddTool(bar, "SpeedButton4", "&Close", 622);
  for (QToolButton* b : {FitPageBut, FitWidthBut, GridBut, ZoomCursorBut, HandCursorBut,
                         OnePageBut, TwoPageBut})
    b->setCheckable(true);
  // Button groups are exclusive by default: choosing Hand unchecks Zoom, so the one toggled
  // connection on ZoomCursorBut below covers both tools.
  auto* tools = new QButtonGroup(this);
  tools->addButton(ZoomCursorBut);
  tools->addButton(HandCursorBut);
  auto* pages = new QButtonGroup(this);
  pages->addButton(OnePageBut);
  pages->addButton(TwoPageBut);
  OnePageBut->setChecked(true);

  connect(SpeedButton1, &QToolButton::clicked, this, [this] {
    // PrintPages rethrows what goes wrong while it draws pages. It stops here as a message, since
    // Qt does not support exceptions leaving a slot.
    try {
      printer_.PrintWithDialog();
    } catch (const std::exception& e) {
      ShowMessage(e.what());
    }
  });
  connect(PrevPageBut, &QToolButton::clicked, this, [this] { PrevPage(); });
  connect(NextPageBut, &QToolButton::clicked, this, [this] { NextPage(); });
  // The activated signal fires for the user's choice, not for setCurrentIndex, so code that
  // changes the entry calls Layout itself. The first pass can bring or remove scroll bars and so
  // change the viewport the fit entries measure; the second pass fits to the new size.
  connect(ZoomBox, &QComboBox::activated, this, [this] {
    Layout();
    Layout();
  });
  connect(FitPageBut, &QToolButton::clicked, this, [this] { SelectZoom(0); });
  connect(FitWidthBut, &QToolButton::clicked, this, [this] { SelectZoom(1); });
  // Two pages go with Fit To Page only: Layout switches back to one page for any other entry, so
  // the click selects entry 0 as well.
  connect(TwoPageBut, &QToolButton::clicked, this, [this] { SelectZoom(0); });
  connect(OnePageBut, &QToolButton::clicked, this, [this] { SelectZoom(0); });
  connect(GridBut, &QToolButton::clicked, this, [this] {
    PB1->update();
    PB2->update();
  });
  connect(ZoomCursorBut, &QToolButton::toggled, this, [this] { UpdateCursors(); });
  connect(SpeedButton4, &QToolButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TPreviewForm::BuildStatusBar(QWidget* bar) {
  FirstPageSpeed = AddTool(bar, "FirstPageSpeed", "|<", 4, 28);
  PrevPageSpeed = AddTool(bar, "PrevPageSpeed", "<", 34, 28);
  NextPageSpeed = AddTool(bar, "NextPageSpeed", ">", 64, 28);
  LastPageSpeed = AddTool(bar, "LastPageSpeed", ">|", 94, 28);
  PageNumSpeed = AddTool(bar, "PageNumSpeed", "#", 124, 28);
  // AddTool puts buttons at y 3; with a height of 24 they would end at 27, past this 26 pixel bar,
  // so they move up to y 1.
  for (QToolButton* b : {FirstPageSpeed, PrevPageSpeed, NextPageSpeed, LastPageSpeed, PageNumSpeed})
    b->move(b->x(), 1);
  const auto label = [bar](const char* name, int x, int width) {
    auto* made = new QLabel(bar);
    made->setObjectName(name);
    made->setGeometry(x, 4, width, 18);
    return made;
  };
  CurPageLabel = label("CurPageLabel", 160, 120);
  ZoomLabel = label("ZoomLabel", 290, 60);
  HintLabel = label("HintLabel", 360, 400);
  connect(FirstPageSpeed, &QToolButton::clicked, this, [this] { FirstPage(); });
  connect(PrevPageSpeed, &QToolButton::clicked, this, [this] { PrevPage(); });
  connect(NextPageSpeed, &QToolButton::clicked, this, [this] { NextPage(); });
  connect(LastPageSpeed, &QToolButton::clicked, this, [this] { LastPage(); });
  connect(PageNumSpeed, &QToolButton::clicked, this, [this] { GoToPage(); });
}

void TPreviewForm::UpdateCursors() {
  // The zoom tool's own cursor stands in as the magnifier.
  const QCursor cursor = ZoomCursorBut->isChecked() ? QCursor(Qt::CrossCursor)
                                                    : QCursor(Qt::PointingHandCursor);
  PB1->setCursor(cursor);
  PB2->setCursor(cursor);
}

// Each showing starts again at the first page. The filter on the application lets eventFilter see
// pointer events of the form's child widgets; hideEvent takes it off again.
void TPreviewForm::showEvent(QShowEvent* event) {
  TDialogForm::showEvent(event);
  ShowPage(0);
  qApp->installEventFilter(this);
  Layout();
  UpdateNavigation();
}

void TPreviewForm::hideEvent(QHideEvent* event) {
  qApp->removeEventFilter(this);
  TDialogForm::hideEvent(event);
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* event) {
  // The fit entries depend on the viewport's size, so a resize lays out again.
  if (watched == ScrollBox1->viewport() && event->type() == QEvent::Resize) Layout();
  // While shown, the hint of whatever the pointer is over shows in the
  // status bar, as the program's hint would.
  if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
    // The application filter also sees widgets of other windows; they must not change this
    // window's hint.
    if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == this)
      HintLabel->setText(event->type() == QEvent::Enter ? widget->toolTip() : QString());
  }
  return TDialogForm::eventFilter(watched, event);
}

void TPreviewForm::SelectZoom(int index) {
  ZoomBox->setCurrentIndex(index);
  Layout();
}

// The factor z is screen size over paper size, at 96 screen pixels to the inch. For a Letter page,
// Fit To Page in a viewport 548 high gives z = (528 / 96) / 11 = 0.5, so the panel is 528 high and
// 408 wide. The 20 pixels taken off leave a margin of 10 on each side. Entry 2, Custom, matches no
// branch and keeps zoom_.
void TPreviewForm::Layout() {
  if (ZoomBox->currentIndex() < 0) ZoomBox->setCurrentIndex(0);
  const int entry = ZoomBox->currentIndex();
  // A click toggles a checkable button; setting both from the entry leaves the active one checked
  // when it is clicked again.
  FitPageBut->setChecked(entry == 0);
  FitWidthBut->setChecked(entry == 1);
  const double p = PixelsPerInch();
  const int client_w = ScrollBox1->viewport()->width();
  const int client_h = ScrollBox1->viewport()->height();
  // The floors of 1 here and below keep the divisions defined when the metrics are zero.
  const int ppi_x = std::max(1, printer_.PixelsPerInchX());
  const int ppi_y = std::max(1, printer_.PixelsPerInchY());
  const double page_w_in = std::max(1, printer_.PageWidth()) / double(ppi_x);
  const double page_h_in = std::max(1, printer_.PageHeight()) / double(ppi_y);
  double z = zoom_;
  if (entry == 0) z = ((client_h - 20) / p) / page_h_in;
  else if (entry == 1) z = ((client_w - 20) / p) / page_w_in;
  else if (entry >= 3) z = kZoomSteps[entry - 3];
  // A viewport of 20 pixels or less makes a fit factor zero or negative; the previous zoom is used
  // instead.
  if (z <= 0) z = zoom_ > 0 ? zoom_ : 1.0;
  if (entry != 0) OnePageBut->setChecked(true);
  const int panel_h = static_cast<int>(std::lround(p * z * page_h_in));
  const int panel_w = static_cast<int>(std::lround(p * z * page_w_in));
  PagePanel->resize(panel_w, panel_h);
  PB1->setGeometry(0, 0, panel_w, panel_h);
  const bool two = TwoPageBut->isChecked();
  PagePanel2->setVisible(two);
  PagePanel2->resize(panel_w, panel_h);
  PB2->setGeometry(0, 0, panel_w, panel_h);
  int w = panel_w + 20;
  if (two) w += panel_w + 20;
  // One pixel less than the viewport lets the backdrop fill the view without calling for scroll
  // bars of its own.
  const int contain_h = std::max(panel_h + 20, client_h - 1);
  const int contain_w = std::max(w, client_w - 1);
  ContainPanel->resize(contain_w, contain_h);
  // Centres the page, or the pair with its 20 pixel gap, when there is room, and otherwise keeps
  // the 10 pixel margin. One 408 pixel panel in a viewport 800 wide: w is 428, contain_w is 799
  // and left is 399 - 204 = 195.
  const int top = contain_h > panel_h + 20 ? contain_h / 2 - panel_h / 2 : 10;
  const int left = w < contain_w ? contain_w / 2 - (w - 20) / 2 : 10;
  PagePanel->move(left, top);
  PagePanel2->move(left + panel_w + 20, top);
  zoom_ = z;
  ZoomLabel->setText(QString::fromStdString(FormatFloat("#,##0", z * 100) + "%"));
}

// Does not check the index or touch the buttons: callers keep it in range and call
// UpdateNavigation afterwards. The label counts from 1, page_ from 0.
void TPreviewForm::ShowPage(int index) {
  page_ = index;
  CurPageLabel->setText(QString("Page %1 of %2").arg(index + 1).arg(printer_.PageCount()));
  PB1->update();
  PB2->update();
}

void TPreviewForm::UpdateNavigation() {
  const int count = printer_.PageCount();
  for (QToolButton* b : {NextPageBut, NextPageSpeed, LastPageSpeed}) b->setEnabled(count > page_ + 1);
  for (QToolButton* b : {PrevPageBut, PrevPageSpeed, FirstPageSpeed}) b->setEnabled(page_ >= 1);
  PageNumSpeed->setEnabled(count > 1);
}

void TPreviewForm::NextPage() {
  if (page_ + 1 < printer_.PageCount()) ShowPage(page_ + 1);
  UpdateNavigation();
}

void TPreviewForm::PrevPage() {
  if (page_ >= 1) ShowPage(page_ - 1);
  UpdateNavigation();
}

void TPreviewForm::FirstPage() {
  ShowPage(0);
  UpdateNavigation();
}

void TPreviewForm::LastPage() {
  // With no pages this gives index 0 rather than -1.
  ShowPage(std::max(0, printer_.PageCount() - 1));
  UpdateNavigation();
}

void TPreviewForm::GoToPage() {
  TGoPageForm form(this);
  form.PageNum->SetMaxValue(printer_.PageCount());
  form.PageNum->SetValue(page_ + 1);
  if (ShowDialog(form) != mrOk) return;
  // The spin edit keeps typed numbers in range only once it loses focus.
  const int number = std::clamp(static_cast<int>(form.PageNum->Value()), 1,
                                std::max(1, printer_.PageCount()));
  // The dialog counts from 1. The max above keeps the clamp's upper bound from falling below its
  // lower one when there are no pages.
  ShowPage(number - 1);
  UpdateNavigation();
}

void TPreviewForm::ZoomAt(QPoint point, bool zoom_in) {
  // The point is kept as a fraction of the page, taken before Layout resizes the panel. A click at
  // x 204 on a 408 wide page gives 0.5; zooming in from 0.5 to 0.75 makes the page 612 wide and
  // puts the point at 306, which the scroll bars then bring toward the middle of the view.
  const double fx = point.x() / double(std::max(1, PagePanel->width()));
  const double fy = point.y() / double(std::max(1, PagePanel->height()));
  zoom_ = zoom_in ? zoom_ * 1.5 : zoom_ / 1.5;
  // Custom makes Layout use zoom_ as set here; a fit or percentage entry would overwrite it.
  ZoomBox->setCurrentIndex(2);
  Layout();
  ScrollBox1->horizontalScrollBar()->setValue(
      static_cast<int>(std::lround(PagePanel->width() * fx)) - ScrollBox1->width() / 2);
  ScrollBox1->verticalScrollBar()->setValue(
      static_cast<int>(std::lround(PagePanel->height() * fy)) - ScrollBox1->height() / 2);
}

void TPreviewForm::HandPress(QPoint point) {
  press_ = point;
  dragging_ = true;
}

void TPreviewForm::HandMove(QPoint point) {
  QScrollBar* h = ScrollBox1->horizontalScrollBar();
  QScrollBar* v = ScrollBox1->verticalScrollBar();
  // The points are relative to the page box, which moves with the scrolling, so press_ stays as it
  // was. Pressed at x 300 and moved to 280, the view scrolls by 20 and the pointer is over 300
  // again.
  h->setValue(h->value() + press_.x() - point.x());
  v->setValue(v->value() + press_.y() - point.y());
}

std::unique_ptr<TPreviewForm> CreatePreviewForm(TPreviewPrinter& printer, QWidget* owner) {
  auto form = std::make_unique<TPreviewForm>(printer, owner);
  form->GridBut->setChecked(printer.ShowGrid);
  switch (printer.ZoomOption) {
    case zoFitToPage: form->ZoomBox->setCurrentIndex(0); break;
    case zoFitToWidth: form->ZoomBox->setCurrentIndex(1); break;
    // Entry 0, set by the constructor, lets the two pages stand. Since setChecked does not fire
    // clicked, the Layout call below has to apply the choice.
    case zoTwoPages: form->TwoPageBut->setChecked(true); break;
    case zoCustom: form->ZoomBox->setCurrentIndex(11); break;
  }
  form->Layout();
  return form;
}

void ShowPreviewForm(TPreviewForm& form) { ShowDialog(form); }

}  // namespace quarno
