/*
 * Opens a preview window on pages recorded in a printer object and checks paging, zooming,
 * dragging, the grid and the hint line. Record fills the printer first, and Open then builds the
 * form from the printer's options, so those must be set before Open. Paging and zoom are checked
 * through the form's own labels, panels and scroll bars, and some of the expected sizes are
 * computed from the live viewport. The letter page of the recording device, at 96 pixels per inch,
 * is what the expected sizes rest on.
 */
#include "app/windows/preview_form.hpp"

#include <cmath>

#include <QScrollBar>
#include <QTest>

#include "app/windows/go_page_form.hpp"
#include "app/windows/preview_printer.hpp"
#include "tests/app/dialogs/dialog_fixture.hpp"
#include "tests/app/windows/recording_print_device.hpp"

namespace quarno {
namespace {

using testing::DialogTest;
using testing::RecordingPrintDevice;

class PreviewFormTest : public DialogTest {
 protected:
  void Record(int count) {
    printer.BeginDoc();
    for (int i = 0; i < count; ++i) {
      // BeginDoc already provides the first page, so a break is needed just between pages. Drawing
      // on each one also keeps the last from being dropped as unused.
      if (i > 0) printer.NewPage();
      printer.Canvas().TextOut(100, 100, "page " + std::to_string(i + 1));
    }
    printer.EndDoc();
  }
  // The form as the preview shows it, without a modal loop.
  std::unique_ptr<TPreviewForm> Open() {
    auto form = CreatePreviewForm(printer, nullptr);
    form->showNormal();
    form->resize(900, 700);
    // The resize has to reach the scroll box before Layout measures its viewport; otherwise the
    // fit would be computed from the old size.
    QApplication::processEvents();
    form->Layout();
    return form;
  }
  // The order is part of the tests: three backward controls, then four forward ones with the go-to
  // button last. The expected vectors below rely on it.
  static std::vector<bool> Navigation(const TPreviewForm& f) {
    return {f.FirstPageSpeed->isEnabled(), f.PrevPageSpeed->isEnabled(),
            f.PrevPageBut->isEnabled(),    f.NextPageBut->isEnabled(),
            f.NextPageSpeed->isEnabled(),  f.LastPageSpeed->isEnabled(),
            f.PageNumSpeed->isEnabled()};
  }

  RecordingPrintDevice device;
  TPreviewPrinter printer;
};

TEST(PreviewGrid, OneLinePerWholeInch) {
  const TPreviewGrid letter = PreviewGridLines(5100, 6600, 600, 600);
  // Lines stand at whole inches inside the page: 5100 / 600 = 8.5 gives 8 vertical lines, and 6600
  // / 600 = 11 gives 11, the last one on the page edge itself.
  EXPECT_EQ(letter.vertical.size(), 8u);
  EXPECT_EQ(letter.horizontal.size(), 11u);
  EXPECT_EQ(letter.vertical.front(), 600);
  EXPECT_EQ(letter.horizontal.back(), 6600);
  // A resolution of zero yields no lines, so the spacing is never used as a step or divisor.
  EXPECT_TRUE(PreviewGridLines(100, 100, 0, 0).vertical.empty());
}

TEST_F(PreviewFormTest, OnePageDisablesAllNavigation) {
  Record(1);
  auto form = Open();
  EXPECT_EQ(form->windowTitle(), "Preview Form");
  EXPECT_EQ(form->CurPageLabel->text(), "Page 1 of 1");
  EXPECT_EQ(Navigation(*form), std::vector<bool>(7, false));
}

TEST_F(PreviewFormTest, PagingFollowsTheButtonsAndTheGoToDialog) {
  Record(4);
  auto form = Open();
  EXPECT_EQ(Navigation(*form), std::vector<bool>({false, false, false, true, true, true, true}));
  form->NextPageBut->click();
  EXPECT_EQ(form->CurPageLabel->text(), "Page 2 of 4");
  EXPECT_EQ(Navigation(*form), std::vector<bool>(7, true));
  form->LastPageSpeed->click();
  // CurrentPage counts from 0 while the label counts from 1, so the last of four pages is 3.
  EXPECT_EQ(form->CurrentPage(), 3);
  EXPECT_EQ(Navigation(*form), std::vector<bool>({true, true, true, false, false, false, true}));
  form->PrevPageSpeed->click();
  EXPECT_EQ(form->CurrentPage(), 2);
  form->FirstPageSpeed->click();
  EXPECT_EQ(form->CurrentPage(), 0);

  // The script must be queued before the click further down, because that click runs the go-to
  // dialog modally and returns after it has closed.
  runner_.Play([](TDialogForm& dialog) {
    auto& go = static_cast<TGoPageForm&>(dialog);
    EXPECT_EQ(go.windowTitle(), "Go to Page Number");
    EXPECT_EQ(go.PageNum->MinValue(), 1);
    EXPECT_EQ(go.PageNum->MaxValue(), 4);
    EXPECT_EQ(go.PageNum->Value(), 1);
    go.PageNum->SetValue(3);
    Press(go.OkButton());
  });
  form->PageNumSpeed->click();
  EXPECT_EQ(form->CurPageLabel->text(), "Page 3 of 4");
  // Cancel leaves the page; a number typed past the end goes to the last.
  runner_.Play([](TDialogForm& dialog) {
    static_cast<TGoPageForm&>(dialog).PageNum->SetValue(1);
    Press(static_cast<TGoPageForm&>(dialog).CancelButton());
  });
  form->PageNumSpeed->click();
  EXPECT_EQ(form->CurrentPage(), 2);
  runner_.Play([](TDialogForm& dialog) {
    auto& go = static_cast<TGoPageForm&>(dialog);
    // Sets the raw text to get past the number range. 99 is brought back to the maximum of 4,
    // which is index 3.
    go.PageNum->setText("99");
    Press(go.OkButton());
  });
  form->PageNumSpeed->click();
  EXPECT_EQ(form->CurrentPage(), 3);
}

TEST_F(PreviewFormTest, ZoomEntriesSizeThePageAndOnlyFitToPageShowsTwo) {
  Record(2);
  auto form = Open();
  const int client_h = form->ScrollBox1->viewport()->height();
  // Fit to page leaves 20 pixels of the view's height free and divides the rest by 96 pixels per
  // inch and 11 inches. A view 548 pixels high would give 528 / 1056 = 0.5.
  const double fit = (client_h - 20) / 96.0 / 11.0;
  EXPECT_NEAR(form->Zoom(), fit, 1e-9);
  EXPECT_EQ(form->PagePanel->height(), static_cast<int>(std::lround(96 * fit * 11)));
  EXPECT_TRUE(form->FitPageBut->isChecked());

  form->TwoPageBut->click();
  EXPECT_TRUE(form->PagePanel2->isVisible());
  EXPECT_EQ(form->PagePanel2->size(), form->PagePanel->size());
  // The second page stands to the right of the first with a gap of 20 pixels.
  EXPECT_EQ(form->PagePanel2->x(), form->PagePanel->x() + form->PagePanel->width() + 20);
  EXPECT_EQ(form->PagePanel2->y(), form->PagePanel->y());

  const struct {
    int entry;
    double zoom;
  } steps[] = {{3, 0.25}, {6, 1.0}, {9, 2.0}, {11, 4.0}};
  for (const auto& step : steps) {
    // Returns to two pages before each zoom entry, so that each pass proves again that a fixed
    // zoom goes back to one page.
    form->TwoPageBut->click();
    form->ZoomBox->setCurrentIndex(step.entry);
    form->Layout();
    EXPECT_DOUBLE_EQ(form->Zoom(), step.zoom);
    EXPECT_TRUE(form->OnePageBut->isChecked());
    EXPECT_FALSE(form->PagePanel2->isVisible());
    EXPECT_FALSE(form->FitPageBut->isChecked());
    // A letter page is 8.5 inches wide: at 25% that is 96 * 0.25 * 8.5 = 204 pixels.
    EXPECT_EQ(form->PagePanel->width(), static_cast<int>(std::lround(96 * step.zoom * 8.5)));
    EXPECT_EQ(form->ZoomLabel->text(), QString("%1%").arg(step.zoom * 100));
  }
  form->FitWidthBut->click();
  EXPECT_EQ(form->ZoomBox->currentIndex(), 1);
  EXPECT_TRUE(form->FitWidthBut->isChecked());
  EXPECT_EQ(form->PagePanel->width(),
            static_cast<int>(std::lround(form->ScrollBox1->viewport()->width() - 20.0)));
  // A page wider than the view starts 10 pixels in.
  EXPECT_EQ(form->PagePanel->x(), 10);
}

TEST_F(PreviewFormTest, ZoomToolMultipliesByOneAndAHalfAndSelectsCustom) {
  Record(1);
  auto form = Open();
  const double start = form->Zoom();
  for (int i = 0; i < 3; ++i) QTest::mouseClick(form->PB1, Qt::LeftButton, {}, QPoint(5, 5));
  // Three left clicks multiply by 1.5 each, 1.5 cubed being 3.375; the right click below divides
  // by 1.5 again and leaves 2.25.
  EXPECT_NEAR(form->Zoom(), start * 3.375, 1e-9);
  EXPECT_EQ(form->ZoomBox->currentIndex(), 2);
  QTest::mouseClick(form->PB1, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_NEAR(form->Zoom(), start * 2.25, 1e-9);
  // The point clicked is brought to the middle of the view.
  const QPoint point(form->PB1->width() * 3 / 4, form->PB1->height() / 2);
  // The clicked point is kept as a fraction of the page width and must be taken before the click,
  // since the click resizes the page.
  const double fx = point.x() / double(form->PagePanel->width());
  QTest::mouseClick(form->PB1, Qt::LeftButton, {}, point);
  // The same fraction of the enlarged page, less half the box, is the scroll position that centres
  // the point. For a page 1200 wide in a box of 800, a click at three quarters gives 900 - 400 =
  // 500. The clamp below covers points too near an edge to be centred.
  const int wanted = static_cast<int>(std::lround(form->PagePanel->width() * fx)) -
                     form->ScrollBox1->width() / 2;
  QScrollBar* h = form->ScrollBox1->horizontalScrollBar();
  EXPECT_EQ(h->value(), std::clamp(wanted, h->minimum(), h->maximum()));
  EXPECT_GT(h->value(), 0);
  QTest::mouseClick(form->PB1, Qt::LeftButton, {}, QPoint(5, 5));
  // "Custom" keeps the zoom on a new layout.
  const double kept = form->Zoom();
  // A fit mode would work out a new zoom from the viewport here, which is why an unchanged value
  // shows that custom is in force.
  form->Layout();
  EXPECT_DOUBLE_EQ(form->Zoom(), kept);
}

TEST_F(PreviewFormTest, HandToolDragsTheView) {
  Record(1);
  printer.ZoomOption = zoCustom;  // 400%: the page is far larger than the view
  auto form = Open();
  EXPECT_DOUBLE_EQ(form->Zoom(), 4.0);
  form->HandCursorBut->click();
  EXPECT_FALSE(form->ZoomTool());
  QScrollBar* h = form->ScrollBox1->horizontalScrollBar();
  QScrollBar* v = form->ScrollBox1->verticalScrollBar();
  h->setValue(100);
  v->setValue(100);
  form->HandPress(QPoint(300, 300));
  form->HandMove(QPoint(280, 260));
  // The page follows the hand, so the bars move against the pointer: 20 pixels left and 40 up add
  // 20 and 40 to the starting 100.
  EXPECT_EQ(h->value(), 120);
  EXPECT_EQ(v->value(), 140);
  form->HandRelease();
  EXPECT_FALSE(form->Dragging());
  // With the hand tool chosen, a press and release must not count as a zoom click.
  EXPECT_DOUBLE_EQ(form->Zoom(), 4.0);
}

TEST_F(PreviewFormTest, OpeningOptionsAndTheGridOverThePage) {
  Record(2);
  printer.ShowGrid = true;
  printer.ZoomOption = zoTwoPages;
  auto form = Open();
  EXPECT_TRUE(form->GridBut->isChecked());
  EXPECT_TRUE(form->TwoPageBut->isChecked());
  EXPECT_TRUE(form->PagePanel2->isVisible());
  // At 100% one device pixel is one screen pixel: the grid's first vertical
  // line stands at x = 96, and nothing was drawn on the page there.
  form->ZoomBox->setCurrentIndex(6);
  form->Layout();
  const QImage shot = form->PB1->grab().toImage();
  EXPECT_EQ(shot.pixelColor(96, 50), QColor(192, 192, 192));
  EXPECT_EQ(shot.pixelColor(50, 96), QColor(192, 192, 192));
  // A point off both lines stays white, which shows that the grid draws lines and does not tint
  // the page.
  EXPECT_EQ(shot.pixelColor(50, 50), Qt::white);
  form->GridBut->click();
  EXPECT_EQ(form->PB1->grab().toImage().pixelColor(96, 50), Qt::white);
}

TEST_F(PreviewFormTest, HintOfTheControlUnderThePointerShowsWhileOpen) {
  Record(1);
  auto form = Open();
  form->GridBut->setToolTip("Show a one-inch grid");
  // Enter and leave events are sent by hand, so the hint does not depend on where the real pointer
  // is.
  QEvent enter(QEvent::Enter), leave(QEvent::Leave);
  QApplication::sendEvent(form->GridBut, &enter);
  EXPECT_EQ(form->HintLabel->text(), "Show a one-inch grid");
  QApplication::sendEvent(form->GridBut, &leave);
  EXPECT_EQ(form->HintLabel->text(), "");
  // Once closed, other windows' hints are left alone.
  form->hide();
  QApplication::sendEvent(form->GridBut, &enter);
  EXPECT_EQ(form->HintLabel->text(), "");
}

TEST_F(PreviewFormTest, PreviewRunsModallyAndPrintButtonUsesTheDialog) {
  Record(2);
  device.dialog_answer.Copies = 1;
  runner_.Play([](TDialogForm& dialog) {
    auto& form = static_cast<TPreviewForm&>(dialog);
    form.SpeedButton1->click();
    form.SpeedButton4->click();
  });
  printer.Preview();
  // The print dialog is answered by the device and not by the runner, so the preview is the single
  // window counted here.
  EXPECT_EQ(runner_.Shown().size(), 1u);
  ASSERT_EQ(device.jobs.size(), 1u);
  EXPECT_EQ(device.jobs[0].pages.size(), 2u);
}

}  // namespace
}  // namespace quarno
