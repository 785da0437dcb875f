#include "controls/storage/window_hook.hpp"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "tests/support/qt_test_app.hpp"

namespace quarno {
namespace {

constexpr QEvent::Type kPing = static_cast<QEvent::Type>(QEvent::User + 7);

// A form that counts the pings it handles itself.
class CountingForm : public TForm {
 public:
  int pings = 0;

 protected:
  void customEvent(QEvent* event) override {
    if (event->type() == kPing) ++pings;
  }
};

void Ping(QObject& target) {
  QEvent ping(kPing);
  QCoreApplication::sendEvent(&target, &ping);
}

TEST(WindowHookTest, TwoHooksSeeEveryMessageLastAttachedFirst) {
  CountingForm form;
  std::vector<std::string> seen;
  TVxWindowHook first(&form), second(&form);
  first.BeforeMessage = [&](QObject*, TMessage& m, bool&) {
    if (m.Msg == kPing) seen.push_back("first before");
  };
  first.AfterMessage = [&](QObject*, TMessage& m, bool&) {
    if (m.Msg == kPing) seen.push_back("first after");
  };
  second.BeforeMessage = [&](QObject*, TMessage& m, bool&) {
    if (m.Msg == kPing) seen.push_back("second before");
  };
  second.AfterMessage = [&](QObject*, TMessage& m, bool&) {
    if (m.Msg == kPing) seen.push_back("second after");
  };
  first.SetWinControl(&form);
  second.SetWinControl(&form);
  Ping(form);
  EXPECT_EQ(form.pings, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"second before", "first before", "second after",
                                            "first after"}));
  EXPECT_EQ(TControlHook::Find(&form)->HookCount(), 2);
}

TEST(WindowHookTest, HandledBeforeMessageKeepsItFromTheWindow) {
  CountingForm form;
  // Outlives the hooks: the form hears of each hook going while it goes.
  int outer_seen = 0;
  TVxWindowHook outer(&form), inner(&form);
  outer.BeforeMessage = [&](QObject*, TMessage& m, bool&) { outer_seen += m.Msg == kPing; };
  inner.BeforeMessage = [&](QObject*, TMessage& m, bool& handled) {
    if (m.Msg == kPing) handled = true;
  };
  outer.SetWinControl(&form);
  inner.SetWinControl(&form);
  Ping(form);
  EXPECT_EQ(form.pings, 0);
  EXPECT_EQ(outer_seen, 0);  // the walk ended at the hook that handled it

  inner.SetActive(false);
  Ping(form);
  EXPECT_EQ(form.pings, 1);
  EXPECT_EQ(outer_seen, 1);
}

TEST(WindowHookTest, HooksSurviveTheWindowBeingMadeAgain) {
  CountingForm form;
  form.show();
  TVxWindowHook hook(&form);
  int seen = 0;
  hook.BeforeMessage = [&](QObject*, TMessage& m, bool&) { seen += m.Msg == kPing; };
  hook.SetWinControl(&form);
  const WId before = form.winId();
  // New window flags make Qt destroy the native window and make another.
  form.setWindowFlags(form.windowFlags() | Qt::Tool);
  form.show();
  (void)before;
  Ping(form);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(form.pings, 1);
}

// Another component watching the same window with its own filter.
class OtherWatcher : public QObject {
 public:
  int pings = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == kPing) ++pings;
    return false;
  }
};

TEST(WindowHookTest, RemovingTheLastHookLeavesOtherWatchersInPlace) {
  CountingForm form;
  auto* hook = new TVxWindowHook(&form);
  hook->SetWinControl(&form);
  OtherWatcher other;
  form.installEventFilter(&other);
  delete hook;
  EXPECT_EQ(TControlHook::Find(&form), nullptr);
  Ping(form);
  EXPECT_EQ(other.pings, 1);
  EXPECT_EQ(form.pings, 1);
}

TEST(WindowHookTest, AWindowThatGoesTakesItsHooksOff) {
  TVxWindowHook hook;
  int seen = 0;
  hook.BeforeMessage = [&](QObject*, TMessage&, bool&) { ++seen; };
  {
    CountingForm form;
    hook.SetWinControl(&form);
    EXPECT_EQ(hook.WinControl(), &form);
  }
  EXPECT_EQ(hook.WinControl(), nullptr);
  hook.SetActive(false);
  hook.SetActive(true);  // nothing to attach to, nothing breaks
}

TEST(WindowHookTest, PlainWidgetsOfferTheBeforeSideOnly) {
  QWidget widget;
  TVxWindowHook hook;
  int before = 0, after = 0;
  hook.BeforeMessage = [&](QObject*, TMessage& m, bool&) { before += m.Msg == kPing; };
  hook.AfterMessage = [&](QObject*, TMessage& m, bool&) { after += m.Msg == kPing; };
  hook.SetWinControl(&widget);
  Ping(widget);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 0);
  hook.SetWinControl(nullptr);
}

}  // namespace
}  // namespace quarno
