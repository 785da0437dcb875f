/*
 * Drives TForm and TDialogForm through Qt events and checks which handlers run, in what order and
 * with what result. Closing asks OnCloseQuery first and reaches OnClose only when that allows it;
 * OnClose can then choose to have the form freed. The other tests cover placement, modal results
 * and finding the form that holds a control.
 */
#include "platform/gui/form.hpp"

#include <QCloseEvent>
#include <QPointer>
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"
#include "tests/support/qt_test_app.hpp"

namespace quarno {
namespace {

TEST(FormTest, AfterMessageHandlersSeeHandledEventsLastAddedFirst) {
  TForm form;
  std::vector<std::string> calls;
  // The returned number is what RemoveAfterMessage takes later on.
  const int first = form.AddAfterMessage([&](TMessage& m, bool&) {
    if (m.Msg == QEvent::User) calls.push_back("first");
  });
  form.AddAfterMessage([&](TMessage& m, bool&) {
    if (m.Msg == QEvent::User) calls.push_back("second");
  });
  QEvent user(QEvent::User);
  QCoreApplication::sendEvent(&form, &user);
  EXPECT_EQ(calls, (std::vector<std::string>{"second", "first"}));

  // A handler that sets handled stops the walk.
  calls.clear();
  // Being the newest handler, this one runs first, so neither of the older two is called.
  form.AddAfterMessage([&](TMessage& m, bool& handled) {
    if (m.Msg == QEvent::User) {
      calls.push_back("third");
      handled = true;
    }
  });
  QCoreApplication::sendEvent(&form, &user);
  EXPECT_EQ(calls, (std::vector<std::string>{"third"}));

  calls.clear();
  form.RemoveAfterMessage(first);
  form.AddAfterMessage([&](TMessage& m, bool&) {
    if (m.Msg == QEvent::Resize) calls.push_back("resize seen with result " + std::to_string(m.Result));
  });
  // Qt holds back the resize event of a hidden widget until it is shown, so the result is checked
  // after show().
  form.resize(300, 200);
  form.show();
  EXPECT_FALSE(calls.empty());
}

TEST(FormTest, FormEventsFollowTheLibrary) {
  ScopedGuiServices services;
  // Declared outside the block because OnDestroy still writes to it while the form is being
  // destroyed at the block's end.
  std::vector<std::string> calls;
  {
    TForm form;
    form.OnShow = [&](QObject*) { calls.push_back("show"); };
    bool allow = false;
    form.OnCloseQuery = [&](QObject*, bool& can_close) {
      calls.push_back("closequery");
      can_close = allow;
    };
    form.OnClose = [&](QObject*, TCloseAction&) { calls.push_back("close"); };
    form.OnDestroy = [&](QObject*) { calls.push_back("destroy"); };
    form.show();
    EXPECT_FALSE(form.close());  // refused by the close query
    EXPECT_TRUE(form.isVisible());
    allow = true;
    EXPECT_TRUE(form.close());
  }
  // The refused close leaves only a "closequery" behind; the second attempt adds its own and then
  // "close".
  EXPECT_EQ(calls, (std::vector<std::string>{"show", "closequery", "closequery", "close",
                                             "destroy"}));
}

TEST(FormTest, ScreenCentredFormUsesTheScreenMetrics) {
  ScopedGuiServices services(GuiServices{.screen = std::make_shared<FixedScreenMetrics>(800, 600, 96)});
  TForm form;
  form.SetPosition(poScreenCenter);
  form.resize(200, 100);
  form.show();
  // (800 - 200) / 2 = 300 and (600 - 100) / 2 = 250.
  EXPECT_EQ(form.pos(), QPoint(300, 250));
}

TEST(FormTest, PlacementRoundTrips) {
  TForm form;
  form.setGeometry(40, 50, 300, 200);
  form.show();
  TWindowPlacement placement = form.GetWindowPlacement();
  EXPECT_EQ(placement.showCmd, SW_SHOWNORMAL);
  // Right and bottom are exclusive: 40 + 300 = 340 and 50 + 200 = 250.
  EXPECT_EQ(placement.rcNormalPosition, Rect(40, 50, 340, 250));
  placement.rcNormalPosition = Rect(10, 20, 410, 320);
  placement.showCmd = SW_SHOWMAXIMIZED;
  form.SetWindowPlacement(placement);
  EXPECT_EQ(form.WindowState(), wsMaximized);
  EXPECT_EQ(form.GetWindowPlacement().showCmd, SW_SHOWMAXIMIZED);
}

TEST(FormTest, DialogReturnsTheDesignResults) {
  TDialogForm dialog;
  dialog.SetClassName("TExtractForm");
  EXPECT_EQ(dialog.ClassName(), "TExtractForm");
  // ShowModal blocks, so the result has to come from a zero timer that fires once its event loop
  // runs.
  QTimer::singleShot(0, &dialog, [&] { dialog.SetModalResult(mrOk); });
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
  // Closing without setting a result counts as cancel, and the mrOk of the first run does not
  // linger.
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
}

TEST(FormTest, FormOfFindsTheWindowOfAControl) {
  TForm form;
  auto* inner = new QWidget(&form);
  auto* deeper = new QWidget(inner);
  // The search climbs past the plain widget in between.
  EXPECT_EQ(FormOf(deeper), &form);
  QWidget loose;
  EXPECT_EQ(FormOf(&loose), nullptr);
}

}  // namespace
}  // namespace quarno

namespace quarno {
namespace {

TEST(FormTest, AFormFreedByItsOwnCloseIsNotTouchedAfterwards) {
  // Made with new because caFree has the form delete itself; the QPointer turns null once that has
  // happened.
  auto* form = new TForm;
  QPointer<TForm> watch = form;
  int after_calls = 0;
  form->AddAfterMessage([&](TMessage&, bool&) { ++after_calls; });
  form->OnClose = [](QObject*, TCloseAction& action) { action = caFree; };
  form->show();
  form->close();
  EXPECT_FALSE(watch.isNull());  // freed later, not inside its own close
  // No event loop runs here, so the pending delete is carried out by asking for that event type
  // explicitly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
}

}  // namespace
}  // namespace quarno
