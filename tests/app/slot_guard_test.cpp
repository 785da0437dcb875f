/*
 * Checks that an exception leaving a slot or an event handler ends as a message box instead of
 * unwinding into the caller. One test wraps lambdas with Guarded, the other sends an event through
 * the application object. Both install a scripted message box through a scoped seam before
 * anything throws, and then read from it what was shown.
 */
#include "app/slot_guard.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include "platform/base/exceptions.hpp"
#include "platform/base/message_box.hpp"
#include "tests/app/app_fixture.hpp"

namespace quarno {
namespace {

class Throwing : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw EInOutError("handler failed");
    return QObject::event(e);
  }
};

TEST(SlotGuard, AnErrorInAGuardedSlotIsShownNotThrown) {
  ScriptedMessageBox answers;
  ScopedMessageBoxSeam seam(answers);
  auto slot = Guarded([](int value) {
    if (value > 1) throw EConvertError("bad value");
  });
  EXPECT_NO_THROW(slot(1));
  EXPECT_TRUE(answers.Questions().empty());
  EXPECT_NO_THROW(slot(2));
  ASSERT_EQ(answers.Questions().size(), 1u);
  EXPECT_EQ(answers.Questions()[0].text, "bad value");
  // A silent stop shows nothing.
  Guarded([] { throw EAbort("stop"); })();
  EXPECT_EQ(answers.Questions().size(), 1u);
}

TEST(SlotGuard, TheApplicationCatchesWhatAHandlerThrows) {
  testing::App();
  ScriptedMessageBox answers;
  ScopedMessageBoxSeam seam(answers);
  Throwing target;
  QEvent event(QEvent::User);
  // sendEvent runs the handler before it returns, so the box is already recorded on the next line.
  EXPECT_NO_THROW(QCoreApplication::sendEvent(&target, &event));
  ASSERT_EQ(answers.Questions().size(), 1u);
  EXPECT_EQ(answers.Questions()[0].text, "handler failed");
}

}  // namespace
}  // namespace quarno
