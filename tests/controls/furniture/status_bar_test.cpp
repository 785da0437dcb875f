// The status bar: gauge geometry, the shared timer, lock keys from the desktop
// and from the keyboard-monitor library, hints and auto-fitted widths.
#include <memory>

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/furniture/keyboard_monitor.hpp"
#include "controls/furniture/mul_div.hpp"
#include "controls/furniture/status_bar.hpp"
#include "platform/base/dynamic_library.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/gui/lock_key_state.hpp"
#include "platform/gui/gui_environment.hpp"
#include "tests/controls/furniture/widget_fixture.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/widget_pixels.hpp"

namespace quarno {
namespace {

using testing::Rendered;
using testing::PixelOf;
using Panel = TfxStatusPanel;

class StatusBarTest : public ::testing::Test {
 protected:
  StatusBarTest() {
    // One second before midnight, so that a small step of the clock changes the date.
    clock_ = std::make_shared<FixedGuiClock>(EncodeDateTime(2026, 3, 1, 23, 59, 59, 0));
    services_ = std::make_unique<ScopedGuiServices>(GuiServices{
        std::make_shared<FixedScreenMetrics>(), std::make_shared<FixedTextMeasurer>(),
        std::make_shared<ClassicSystemColors>(), nullptr, clock_});
    keys_ = std::make_shared<FixedLockKeys>();
    // The earlier source is kept so the destructor can put it back for later tests.
    previous_keys_ = InstallLockKeySource(keys_);
    bar_.resize(300, 20);
  }
  ~StatusBarTest() override {
    InstallLockKeySource(previous_keys_);
    SetLibraryFolder("");
  }

  testing::AppGuard app_;
  std::shared_ptr<FixedGuiClock> clock_;
  std::unique_ptr<ScopedGuiServices> services_;
  std::shared_ptr<FixedLockKeys> keys_;
  std::shared_ptr<const LockKeySource> previous_keys_;
  // Declared last and so destroyed first, while the services and the application still exist. It
  // is also built before the constructor body installs the services, so the tests add their panels
  // afterwards.
  TfxStatusBar bar_;
};

TEST(MulDiv, RoundsHalvesAwayFromZero) {
  struct Case { int a, b, c, want; } cases[] = {
      {7, 50, 100, 4}, {5, 50, 100, 3}, {-7, 50, 100, -4}, {98, 33, 100, 32},
      {100, 100, 100, 100}, {1, 1, 0, -1}, {2000000000, 3, 2, -1}, {2000000000, 3, 4, 1500000000},
  };
  // 7 * 50 / 100 = 3.5 gives 4 and -3.5 gives -4. A zero divisor or a result beyond int gives -1,
  // as 2000000000 * 3 / 2 does. Divided by 4 the result fits, although the product needs 64 bits.
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST_F(StatusBarTest, PercentGaugeFillsByMulDivAndShowsItsCaption) {
  Panel& gauge = bar_.Panels().Add();
  gauge.SetWidth(102);  // 100 pixels inside the bevel
  gauge.SetPanelType(Panel::sptGauge);
  gauge.GaugeAttrs()->SetColor(clRed);
  // With a second panel the gauge is not the last one, and its rectangle must be exactly its set
  // width.
  bar_.Panels().Add();
  const TRect r = bar_.PanelRect(0);
  ASSERT_EQ(r, Rect(0, 2, 102, 20));

  gauge.GaugeAttrs()->SetPosition(0);
  QImage empty = Rendered(bar_);
  EXPECT_EQ(PixelOf(empty, 2, 4), ColorToRGB(clBtnFace)) << "nothing filled at 0%";

  // 33% of the 100 inner pixels fills 33 columns. The bevel takes column 0, so the fill covers 1
  // to 33.
  gauge.GaugeAttrs()->SetPosition(33);
  QImage third = Rendered(bar_);
  EXPECT_EQ(PixelOf(third, 1 + 32, 4), ColorToRGB(clRed)) << "last filled column";
  EXPECT_EQ(PixelOf(third, 1 + 33, 4), ColorToRGB(clBtnFace)) << "first empty column";

  gauge.GaugeAttrs()->SetPosition(100);
  QImage full = Rendered(bar_);
  EXPECT_EQ(PixelOf(full, 100, 4), ColorToRGB(clRed));
  gauge.GaugeAttrs()->SetPosition(150);
  EXPECT_EQ(gauge.GaugeAttrs()->Position(), 100);
}

TEST_F(StatusBarTest, SpeedBelowOneIsRefusedAndTheStepKeepsItsSign) {
  Panel& gauge = bar_.Panels().Add();
  bar_.Panels().Add();
  gauge.GaugeAttrs()->SetStyle(TfxGaugeAttrs::gsIndeterminate2);
  gauge.SetPanelType(Panel::sptGauge);
  for (int bad : {0, -3}) {
    gauge.GaugeAttrs()->SetSpeed(bad);
    EXPECT_EQ(gauge.GaugeAttrs()->Speed(), 4);
  }
  gauge.SetWidth(20);
  // A moving gauge is disabled when it gets its type, so it must be enabled before ticks can move
  // it.
  gauge.SetEnabled(true);
  // Ten steps of 4 make 40 pixels, more than the 20-pixel panel, so the block has to turn on the
  // way.
  for (int i = 0; i < 10; ++i) bar_.Panels().Tick();
  EXPECT_LT(gauge.GaugeStep(), 0) << "turned at the right end";
  // A new speed replaces the size of the step and not its direction: -4 becomes -6.
  gauge.GaugeAttrs()->SetSpeed(6);
  EXPECT_EQ(gauge.GaugeStep(), -6);
}

TEST_F(StatusBarTest, OneTimerServesDatesTimesAndMovingGauges) {
  TfxStatusPanels& panels = bar_.Panels();
  // This reference is used again after two more Add calls, so panels must keep their address when
  // the collection grows.
  Panel& date = panels.Add();
  date.SetPanelType(Panel::sptDate);
  EXPECT_EQ(panels.TimerInterval(), 60000);
  Panel& time = panels.Add();
  time.SetPanelType(Panel::sptTime);
  EXPECT_EQ(panels.TimerInterval(), 1000);
  Panel& gauge = panels.Add();
  gauge.GaugeAttrs()->SetStyle(TfxGaugeAttrs::gsIndeterminate);
  gauge.SetPanelType(Panel::sptGauge);
  EXPECT_FALSE(gauge.Enabled()) << "a moving gauge waits for an operation";
  // The disabled gauge is no member yet, so the interval stays at the time panel's second. The
  // shortest need among the members sets the interval.
  EXPECT_EQ(panels.TimerMembers(), 2);
  gauge.SetEnabled(true);
  EXPECT_EQ(gauge.GaugeOffset(), 0);
  EXPECT_GT(gauge.GaugeStep(), 0) << "starts moving right";
  EXPECT_EQ(panels.TimerInterval(), 50);
  // Ends the gauge's life, so the reference to it must not be used after this.
  panels.Delete(2);
  EXPECT_EQ(panels.TimerInterval(), 1000);
  time.SetEnabled(false);
  date.SetPanelType(Panel::sptNormal);
  EXPECT_EQ(panels.TimerInterval(), 0) << "freed with its last member";
}

TEST_F(StatusBarTest, DateTextChangesAtTheFirstTickAfterMidnight) {
  Panel& date = bar_.Panels().Add();
  date.SetDateFormat("yyyy-mm-dd");
  date.SetPanelType(Panel::sptDate);
  Panel& both = bar_.Panels().Add();
  both.SetDateFormat("d.m");
  both.SetTimeFormat("hh:nn");
  both.SetPanelType(Panel::sptTimeDate);
  EXPECT_EQ(date.Text(), "2026-03-01");
  EXPECT_EQ(both.Text(), "23:59 1.3");
  // Changing the clock reaches the texts through Tick, called here in place of the timer.
  clock_->Set(EncodeDateTime(2026, 3, 2, 0, 0, 1, 0), 0);
  bar_.Panels().Tick();
  EXPECT_EQ(date.Text(), "2026-03-02");
  EXPECT_EQ(both.Text(), "00:00 2.3");
}

TEST_F(StatusBarTest, LockPanelsFitTheirTextAndFollowTheKeys) {
  Panel& caps = bar_.Panels().Add();
  caps.SetPanelType(Panel::sptCapsLock);
  Panel& num = bar_.Panels().Add();
  num.SetPanelType(Panel::sptNumLock);
  EXPECT_EQ(caps.Text(), " CAPS ");
  EXPECT_EQ(num.Text(), " NUM ");
  // Six characters with the spaces, 6 pixels each: 36 + 6 = 42. The border then adds its own
  // width, giving 44.
  EXPECT_EQ(caps.Width(), 6 * 6 + 6) << "text width + 6";
  caps.SetBorderWidth(2);
  EXPECT_EQ(caps.Width(), 6 * 6 + 6 + 2);
  EXPECT_FALSE(caps.KeyOn());
  // No tick or event is needed before the panel's state agrees with the key source.
  keys_->Set(VK_CAPITAL, true);
  EXPECT_TRUE(caps.KeyOn());
  EXPECT_FALSE(num.KeyOn());
}

TEST_F(StatusBarTest, GlyphPanelsFitAndCentreTheirPicture) {
  QImage glyph(10, 10, QImage::Format_RGB32);
  glyph.fill(QColor(0, 0, 255));
  glyph.setPixel(0, 9, qRgb(255, 255, 255));  // the transparent colour
  Panel& panel = bar_.Panels().Add();
  panel.SetPanelType(Panel::sptGlyph);
  panel.SetGlyph(glyph);
  EXPECT_EQ(panel.Width(), 10 + 4) << "glyph width + 4 without text";
  panel.SetText("Hi");
  EXPECT_EQ(panel.Width(), 12 + 2 + 10 + 4) << "text + 2 + glyph + 4";
  bar_.Panels().Add();
  const QImage picture = Rendered(bar_);
  // Inside the bevel the panel is 26 wide: (26 - 10 - 14) / 2 = 1 pixel in.
  EXPECT_NE(PixelOf(picture, 1, 11), 0xFF0000);
  // Colours are compared as TColor, which holds blue in the high byte, so the blue glyph reads
  // 0xFF0000. It starts one pixel inside the bevel and covers columns 2 to 11.
  EXPECT_EQ(PixelOf(picture, 2, 11), 0xFF0000);
  EXPECT_EQ(PixelOf(picture, 11, 11), 0xFF0000);
  EXPECT_NE(PixelOf(picture, 12, 11), 0xFF0000);
  // The glyph is centred in the 16 inner rows, 3 to 18, so it starts at row 6 and its last row is
  // 6 + 9 = 15.
  EXPECT_EQ(PixelOf(picture, 2, 15), ColorToRGB(clBtnFace)) << "the bottom-left colour is see-through";
}

TEST_F(StatusBarTest, ClicksReachThePanelFirstAndAColouredBarDrawsItsGrip) {
  Panel& first = bar_.Panels().Add();
  first.SetWidth(100);
  bar_.Panels().Add();
  std::vector<std::string> calls;
  first.OnClick = [&](QObject*) { calls.push_back("panel"); };
  bar_.OnClick = [&](QObject*) { calls.push_back("bar"); };
  QTest::mouseClick(&bar_, Qt::LeftButton, {}, QPoint(50, 10));
  QTest::mouseClick(&bar_, Qt::LeftButton, {}, QPoint(200, 10));
  // The first click calls the panel's handler and then the bar's; the second panel has no handler,
  // so its click gives one call.
  EXPECT_EQ(calls, (std::vector<std::string>{"panel", "bar", "bar"}));

  // This pixel is 2 left of the grip's corner and 1 above it, so it lies on the d = 3 line, where
  // a grip would show a shadow.
  EXPECT_EQ(PixelOf(Rendered(bar_), 297, 17), ColorToRGB(clBtnFace)) << "no grip of its own";
  bar_.SetColor(clWhite);
  const QImage coloured = Rendered(bar_);
  // The grip's lines run from the bottom edge up to the right, one colour per
  // line: a highlight at d = 1, shadows at d = 3.
  const int right = 300 - 1, bottom = 20 - 1 - 1;
  EXPECT_EQ(PixelOf(coloured, right - 3, bottom), ColorToRGB(clBtnShadow));
  EXPECT_EQ(PixelOf(coloured, right - 1, bottom), ColorToRGB(clBtnHighlight));
}

TEST_F(StatusBarTest, MonitorLibraryAbsentTurnsItselfOff) {
  // The folder has to be set before the monitor is switched on, since that is when the library is
  // looked up.
  SetLibraryFolder("/nonexistent-quarno-folder");
  Panel& caps = bar_.Panels().Add();
  caps.SetPanelType(Panel::sptCapsLock);
  bar_.SetUseMonitorDLL(true);
  EXPECT_FALSE(bar_.UseMonitorDLL());
  keys_->Set(VK_CAPITAL, true);
  EXPECT_TRUE(caps.KeyOn()) << "the keyboard watch serves instead";
}

TEST_F(StatusBarTest, MonitorLibraryReportsReachTheirPanels) {
  SetLibraryFolder(std::string(QUARNO_BIN_DIR) + "/fake-keyboard-monitor");
  // The loader returns the library already in memory when the same file is opened again, so the
  // test and the bar share one list of windows. That lets the test count and trigger what the bar
  // registered.
  DynamicLibrary fake = DynamicLibrary::Load(kKeyboardMonitorLibrary);
  ASSERT_TRUE(fake.IsLoaded()) << fake.Error();
  auto report = fake.Function<void (*)(unsigned, int)>("FakeMonitorReport");
  auto windows = fake.Function<int (*)()>("FakeMonitorWindowCount");

  Panel& caps = bar_.Panels().Add();
  caps.SetPanelType(Panel::sptCapsLock);
  Panel& scroll = bar_.Panels().Add();
  scroll.SetPanelType(Panel::sptScrollLock);
  bar_.SetUseMonitorDLL(true);
  ASSERT_TRUE(bar_.UseMonitorDLL());
  EXPECT_EQ(windows(), 1) << "one registration per bar";
  EXPECT_NE(bar_.MonitorMessage(), 0u);

  report(VK_SCROLL, 1);
  // Reports are posted and not delivered directly, and no event loop runs here, so the queue is
  // flushed by hand before the states are read.
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(scroll.KeyOn());
  EXPECT_FALSE(caps.KeyOn());
  // Two reports are queued before one flush, and each must change its own panel. The fixed key
  // source is not touched, so these states come from the messages.
  report(0x14, 1);
  report(VK_SCROLL, 0);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(caps.KeyOn());
  EXPECT_FALSE(scroll.KeyOn());

  // The scroll panel still needs the reports, so the bar stays registered until that one is
  // disabled too.
  caps.SetPanelType(Panel::sptNormal);
  EXPECT_EQ(windows(), 1);
  scroll.SetEnabled(false);
  EXPECT_EQ(windows(), 0) << "the last panel deregisters the bar";
}

TEST_F(StatusBarTest, HintsOwnerDrawAndBadIndexes) {
  Panel& path = bar_.Panels().Add();
  path.SetWidth(60);
  path.SetPanelType(Panel::sptEllipsisPath);
  path.SetText("/home/user/archives/very/long/folder/name/backup.zip");
  Panel& owner = bar_.Panels().Add();
  owner.SetWidth(60);
  owner.SetPanelType(Panel::sptOwnerDraw);
  Panel& plain = bar_.Panels().Add();
  plain.SetHint("Ready");
  TRect area;
  // The panel has room for ten characters at most, so the hint supplies the whole path that the
  // drawing has to shorten.
  EXPECT_EQ(bar_.HintAt(QPoint(10, 10), area), path.Text()) << "\"...\" stands for the text";
  EXPECT_EQ(area, bar_.PanelRect(0));
  // The area is filled in even when there is no hint: x = 80 falls in the second panel, from 60 to
  // 120.
  EXPECT_EQ(bar_.HintAt(QPoint(80, 10), area), "");
  EXPECT_EQ(area.Left, bar_.PanelRect(0).Right);
  EXPECT_EQ(area.Right, bar_.PanelRect(2).Left);
  plain.OnHintText = [](TfxStatusBar&, Panel&, std::string& hint) { hint += "!"; };
  EXPECT_EQ(bar_.HintAt(QPoint(200, 10), area), "Ready!");

  const QImage picture = Rendered(bar_);
  const TRect r = bar_.PanelRect(1);
  // The first and last columns are skipped because the bevel is drawn there.
  for (int x = r.Left + 1; x < r.Right - 1; ++x) {
    ASSERT_EQ(PixelOf(picture, x, 10), ColorToRGB(clBtnFace)) << "owner panel without handler";
  }
  // Three panels make 0 to 2 the valid indexes, so 3 is the first one past the end.
  EXPECT_THROW(bar_.Panels().Items(3), EListError);
  EXPECT_THROW(bar_.Panels().Items(-1), EListError);
}

}  // namespace
}  // namespace quarno
