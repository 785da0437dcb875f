// Gutter numbers and widths, change events, and the handler chain.
#include <gtest/gtest.h>

#include "viewers/text/method_chain.hpp"
#include "viewers/text/option_classes.hpp"

namespace quarno {
namespace {

// The digit count is kept within 2 to 12, and the event depends on the clamped result, not on the
// value passed in. Setting 40 after 20 gives 12 both times, so it must stay silent.
TEST(Gutter, DigitCountClampsAndFiresOnlyOnChange) {
  TCodeGutter gutter;
  int changes = 0;
  gutter.OnChange = [&] { ++changes; };
  const std::pair<int, int> cases[] = {{1, 2}, {2, 2}, {20, 12}, {40, 12}, {4, 4}};
  // Starting from the gutter's own default avoids assuming whether the first case is a change.
  int expected_changes = 0, previous = gutter.DigitCount();
  for (auto [set, got] : cases) {
    gutter.SetDigitCount(set);
    EXPECT_EQ(gutter.DigitCount(), got);
    if (got != previous) ++expected_changes;
    previous = got;
    EXPECT_EQ(changes, expected_changes) << set;
  }
  gutter.SetWidth(-5);
  EXPECT_EQ(gutter.Width(), 0);
}

// Formatting and width both depend on the digit count, which is allowed to grow with the text.
TEST(Gutter, FormatsNumbersAndSizesItself) {
  struct Case {
    bool zeros, zero_start;
    int line;
    std::string text;
  };
  const Case cases[] = {
      {false, false, 7, "   7"}, {true, false, 7, "0007"}, {true, true, 1, "0000"},
      {false, true, 1, "   0"}, {true, false, 123456, "123456"},
  };
  for (const auto& c : cases) {
    TCodeGutter gutter;
    gutter.SetLeadingZeros(c.zeros);
    gutter.SetZeroStart(c.zero_start);
    EXPECT_EQ(gutter.FormatLineNumber(c.line), c.text);
  }
  TCodeGutter gutter;
  gutter.SetShowLineNumbers(true);
  gutter.SetAutoSize(true);
  // 99 needs only two digits, yet the count stays at the minimum of 4; 12345 raises it to 5.
  gutter.AutoSizeDigitCount(99);
  EXPECT_EQ(gutter.AutoDigitCount(), 4);
  gutter.AutoSizeDigitCount(12345);
  EXPECT_EQ(gutter.AutoDigitCount(), 5);
  // Five digits at 8 each take 40 of the total of 60. Without line numbers the digits no longer
  // count, and a hidden gutter has no width at all.
  EXPECT_EQ(gutter.RealGutterWidth(8), 16 + 2 + 5 * 8 + 2);
  gutter.SetShowLineNumbers(false);
  EXPECT_EQ(gutter.RealGutterWidth(8), 30);
  gutter.SetVisible(false);
  EXPECT_EQ(gutter.RealGutterWidth(8), 0);
}

// A chain calls its methods in the order they were added and passes them the sender it was built
// with. The walk must follow the list as it stands at each step, since handlers may change it.
TEST(MethodChain, RemovesEveryCopyAndSurvivesChangesWhileFiring) {
  int self = 0;
  TCodeNotifyEventChain chain(&self);
  std::vector<std::string> calls;
  // The handlers in this test share the same pointer and differ in the number after it, from 1 to
  // 4.
  const TCodeMethod a{&calls, 1, [&](void* sender) {
                        EXPECT_EQ(sender, &self);
                        calls.push_back("a");
                      }};
  const TCodeMethod b{&calls, 2, [&](void*) { calls.push_back("b"); }};
  chain.Add(a);
  chain.Add(a);
  chain.Add(b);
  // One call has to take out both copies of a, so only b is left to fire.
  chain.Remove(a);
  chain.Fire();
  EXPECT_EQ(calls, std::vector<std::string>({"b"}));

  // A handler that removes the next one and adds another: the removed one is
  // not called, the added one is reached in the same walk.
  calls.clear();
  chain.Remove(b);
  chain.Add(TCodeMethod{&calls, 3, [&](void*) {
    calls.push_back("c");
    chain.Remove(b);
    chain.Add(TCodeMethod{&calls, 4, [&](void*) { calls.push_back("d"); }});
  }});
  // The walk starts with c and b in the list; c removes b and appends d, which gives the calls c,
  // d.
  chain.Add(b);
  chain.Fire();
  EXPECT_EQ(calls, std::vector<std::string>({"c", "d"}));

  // An empty method is refused by Add and Remove alike.
  EXPECT_THROW(chain.Add(TCodeMethod{}), ECodeMethodChain);
  EXPECT_THROW(chain.Remove(TCodeMethod{}), ECodeMethodChain);
}

// Without OnException an exception leaves Fire at once and later handlers are not reached. With
// it, Fire returns normally and the flag it sets decides whether the second handler still runs.
TEST(MethodChain, ExceptionHandlerDecidesWhetherTheWalkGoesOn) {
  TCodeNotifyEventChain chain(nullptr);
  int reached = 0;
  chain.Add(TCodeMethod{&reached, 1, [](void*) { throw std::runtime_error("boom"); }});
  chain.Add(TCodeMethod{&reached, 2, [&](void*) { ++reached; }});
  EXPECT_THROW(chain.Fire(), std::runtime_error);
  EXPECT_EQ(reached, 0);
  for (bool go_on : {true, false}) {
    chain.OnException = [go_on](TCodeNotifyEventChain&, const std::exception&, bool& cont) { cont = go_on; };
    // The counter is reset on each turn, otherwise the 1 from the first turn would spoil the check
    // for 0 in the second.
    reached = 0;
    chain.Fire();
    EXPECT_EQ(reached, go_on ? 1 : 0);
  }
}

}  // namespace
}  // namespace quarno
