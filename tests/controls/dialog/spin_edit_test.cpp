/*
 * Exercises a numeric edit, its number conversions and the two kinds of buttons that step it. The
 * conversion functions are checked first as tables, without a widget. The fixture then drives a
 * live edit with synthetic keys, focus changes and mouse presses and reads the result back as
 * text, so typing, range limits, stepping and events are judged by what a user would see. A last
 * group reaches the same settings by name, as strings, through the property bridge.
 */
#include "controls/dialog/spin_edit.hpp"

#include <gtest/gtest.h>

#include "controls/dialog/spin_button.hpp"
#include "controls/dialog/up_down.hpp"
#include "platform/gui/gui_environment.hpp"
#include "platform/gui/property_bridge.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/mouse_events.hpp"

namespace quarno {
namespace {

using testing::TypeKey;

// Qt numbers letter keys by their capitals, so the key code is upper-cased while the text keeps
// its case: 'f' goes out as key 0x46 with the text "f".
void Type(QWidget& w, const QString& text) {
  for (QChar c : text) TypeKey(w, c.toUpper().unicode(), QString(c));
}

// sendEvent runs the handler before it returns and does not take the event over, so a local event
// is enough and no active window is needed.
void Focus(QWidget& w, QEvent::Type type) {
  QFocusEvent event(type, Qt::TabFocusReason);
  QApplication::sendEvent(&w, &event);
}

TEST(SpinValue, TextToValueByType) {
  // Text that does not parse gives the fallback, here -1.5 for kFloat and -1 for the other two.
  // 99999999999 does not fit 32 bits and falls back as well.
  struct Case {
    const char* text;
    SpinValueType type;
    double expected;
  } cases[] = {
      {"42", SpinValueType::kInteger, 42},     {"-7", SpinValueType::kInteger, -7},
      {"4x", SpinValueType::kInteger, -1},     {"", SpinValueType::kInteger, -1},
      {"99999999999", SpinValueType::kInteger, -1},
      {"FF", SpinValueType::kHex, 255},        {"ff", SpinValueType::kHex, 255},
      {"FFFFFFFF", SpinValueType::kHex, -1},   {"G1", SpinValueType::kHex, -1},
      {"1.25", SpinValueType::kFloat, 1.25},   {"2E3", SpinValueType::kFloat, 2000},
      {"1.2.3", SpinValueType::kFloat, -1.5},  {"abc", SpinValueType::kFloat, -1.5},
  };
  for (const Case& c : cases) {
    // The fallback is the minimum, truncated for the integer types.
    EXPECT_EQ(SpinTextToValue(c.text, c.type, -1.5, '.'), c.expected) << c.text;
  }
  // The separator is a parameter: with ',' the text "1,5" is a number.
  EXPECT_EQ(SpinTextToValue("1,5", SpinValueType::kFloat, 0, ','), 1.5);
}

TEST(SpinValue, ValueToTextByType) {
  // Halves go to the even neighbour, so 2.5 gives "2" and 3.5 gives "4", and -0.4 loses its sign.
  // Hex writes -1 as its 32-bit pattern. The number of decimals counts for kFloat alone.
  struct Case {
    double value;
    SpinValueType type;
    int decimals;
    const char* expected;
  } cases[] = {
      {255, SpinValueType::kHex, 2, "FF"},       {0, SpinValueType::kHex, 2, "0"},
      {-1, SpinValueType::kHex, 2, "FFFFFFFF"},  {2.5, SpinValueType::kInteger, 2, "2"},
      {3.5, SpinValueType::kInteger, 2, "4"},    {-0.4, SpinValueType::kInteger, 2, "0"},
      {1.5, SpinValueType::kFloat, 2, "1.50"},   {1.0 / 3, SpinValueType::kFloat, 4, "0.3333"},
      {12, SpinValueType::kFloat, 0, "12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpinValueToText(c.value, c.type, c.decimals, '.'), c.expected) << c.value;
  }
  EXPECT_EQ(SpinCheckValue(70000, 1, 65535), 65535);
  EXPECT_EQ(SpinCheckValue(0, 1, 65535), 1);
  // Equal bounds switch the limit off, so 70000 passes 0..0 and -5 passes 3..3.
  EXPECT_EQ(SpinCheckValue(70000, 0, 0), 70000);
  EXPECT_EQ(SpinCheckValue(-5, 3, 3), -5);
}

class SpinEditTest : public ::testing::Test {
 protected:
  ScopedGuiServices services;
  TVxSpinEdit edit;
};

TEST_F(SpinEditTest, RangeIsAppliedWhenLeavingAndWhenWriting) {
  EXPECT_EQ(edit.text(), "0");
  edit.SetMinValue(1);
  edit.SetMaxValue(65535);
  // Typed keys add to the text already there, so the initial "0" has to go first.
  edit.setText("");
  Type(edit, "70000");
  // A number above the maximum stands while it is being typed; the clamp waits for the focus to
  // leave.
  EXPECT_EQ(edit.text(), "70000");
  Focus(edit, QEvent::FocusOut);
  EXPECT_EQ(edit.text(), "65535");
  edit.SetValue(-3);
  EXPECT_EQ(edit.text(), "1");
  edit.setText("oops");
  EXPECT_EQ(edit.Value(), 1) << "text that is no number reads as MinValue";

  // Without bounds of its own a new edit leaves the number as typed.
  TVxSpinEdit free;
  free.setText("70000");
  Focus(free, QEvent::FocusOut);
  EXPECT_EQ(free.text(), "70000");
}

TEST_F(SpinEditTest, ValueTypeRewritesTextAndRoundsTheIncrement) {
  edit.SetValueType(TVxSpinEdit::vtHex);
  edit.SetValue(255);
  EXPECT_EQ(edit.text(), "FF");
  EXPECT_EQ(edit.Value(), 255);

  TVxSpinEdit fraction;
  fraction.SetValueType(TVxSpinEdit::vtFloat);
  fraction.SetIncrement(0.4);
  fraction.SetValue(2.25);
  EXPECT_EQ(fraction.text(), "2.25");
  fraction.SetDecimal(3);
  EXPECT_EQ(fraction.text(), "2.250");
  fraction.SetValueType(TVxSpinEdit::vtInteger);
  EXPECT_EQ(fraction.Increment(), 1) << "0.4 rounds to 0, which becomes 1";
}

TEST_F(SpinEditTest, TypingAcceptsOnlyTheTypesCharacters) {
  // Characters are refused one by one and the rest still go in. vtFloat drops a second separator
  // or exponent mark, so "2e3E1" becomes "2e31". The place of a sign is not checked: "-+7" stays
  // as typed.
  struct Case {
    TVxSpinEdit::TValueType type;
    const char* typed;
    const char* shown;
  } cases[] = {
      {TVxSpinEdit::vtInteger, "12a.5", "125"},
      {TVxSpinEdit::vtHex, "1fZg", "1f"},
      {TVxSpinEdit::vtFloat, "1.5.2", "1.52"},
      {TVxSpinEdit::vtFloat, "2e3E1", "2e31"},
      {TVxSpinEdit::vtInteger, "-+7", "-+7"},
  };
  for (const Case& c : cases) {
    TVxSpinEdit spin;
    spin.SetValueType(c.type);
    spin.setText("");
    Type(spin, c.typed);
    EXPECT_EQ(spin.text(), c.shown) << c.typed;
  }

  edit.setText("12");
  // Backspace takes the character before the cursor, so the cursor is put at the end.
  edit.setCursorPosition(2);
  edit.SetEditorEnabled(false);
  Type(edit, "3");
  TypeKey(edit, Qt::Key_Backspace, "\b");
  EXPECT_EQ(edit.text(), "12") << "only the buttons change a locked editor";
  edit.SetEditorEnabled(true);
  TypeKey(edit, Qt::Key_Backspace, "\b");
  EXPECT_EQ(edit.text(), "1");
}

TEST_F(SpinEditTest, StepsRaiseOneChangeThenTheirClick) {
  // One log shared by the three handlers shows their order as well as their number.
  std::vector<std::string> events;
  edit.OnChange = [&](QObject*) { events.push_back("change"); };
  edit.OnTopClick = [&](QObject*) { events.push_back("top"); };
  edit.OnBottomClick = [&](QObject*) { events.push_back("bottom"); };
  edit.SetIncrement(5);
  edit.StepUp();
  EXPECT_EQ(edit.text(), "5");
  EXPECT_TRUE(edit.isModified());
  TypeKey(edit, Qt::Key_Down);
  EXPECT_EQ(edit.text(), "0");
  EXPECT_EQ(events, (std::vector<std::string>{"change", "top", "change", "bottom"}));

  events.clear();
  edit.SetMinValue(0);
  edit.SetMaxValue(3);
  // 0 - 5 is clamped back to 0, so the text stays the same and no change is raised, yet the click
  // still is.
  edit.StepDown();  // already at the bottom: no text change
  EXPECT_EQ(events, (std::vector<std::string>{"bottom"}));

  events.clear();
  edit.setReadOnly(true);
  edit.StepUp();
  EXPECT_EQ(edit.text(), "0");
  EXPECT_TRUE(events.empty());

  edit.setReadOnly(false);
  edit.SetArrowKeys(false);
  TypeKey(edit, Qt::Key_Up);
  EXPECT_EQ(edit.text(), "0");
}

TEST_F(SpinEditTest, SpinButtonRepeatsAfter400ThenEvery100) {
  TVxSpinButton button;
  int top = 0, bottom = 0;
  button.OnTopClick = [&](QObject*) { ++top; };
  button.OnBottomClick = [&](QObject*) { ++bottom; };
  EXPECT_EQ(button.HalfAt({3, 3}), TVxSpinButton::Half::kTop);
  EXPECT_EQ(button.HalfAt({16, 16}), TVxSpinButton::Half::kBottom);

  testing::Press(button, {3, 3});
  EXPECT_EQ(top, 1) << "once at once";
  EXPECT_TRUE(button.RepeatTimer().isActive());
  EXPECT_EQ(button.RepeatTimer().interval(), 400);
  // Ticks are called by hand, so the test need not wait. The first one shortens the interval from
  // 400 to 100.
  button.TimerTick();
  EXPECT_EQ(top, 2);
  EXPECT_EQ(button.RepeatTimer().interval(), 100);
  button.TimerTick();
  EXPECT_EQ(top, 3);

  // The press stays tied to the top half: ticks count nothing while the mouse is over the other
  // half, and the button shows pressed again on return.
  testing::Drag(button, {16, 16});  // over the other half: nothing pressed
  EXPECT_EQ(button.Pressed(), TVxSpinButton::Half::kNone);
  button.TimerTick();
  EXPECT_EQ(top, 3);
  testing::Drag(button, {2, 5});
  EXPECT_EQ(button.Pressed(), TVxSpinButton::Half::kTop);
  testing::Release(button, {2, 5});
  EXPECT_FALSE(button.RepeatTimer().isActive());
  EXPECT_EQ(button.Pressed(), TVxSpinButton::Half::kNone);

  testing::Click(button, {16, 16});
  // A total of 1 also shows that dragging over the lower half counted nothing.
  EXPECT_EQ(bottom, 1);
  EXPECT_EQ(top, 3);
}

TEST_F(SpinEditTest, ButtonsSitInsideTheEditAndStepIt) {
  edit.resize(80, 22);
  edit.show();
  ASSERT_TRUE(edit.SpinButton());
  // In an 80 by 22 edit the button starts at x = 59 and ends at 78, two pixels short of the right
  // edge.
  EXPECT_EQ(edit.SpinButton()->geometry(), QRect(80 - 22 + 1, 1, 19, 19));
  testing::Click(*edit.SpinButton(), {3, 3});
  EXPECT_EQ(edit.text(), "1");

  edit.setLayoutDirection(Qt::RightToLeft);
  EXPECT_EQ(edit.SpinButton()->geometry().left(), 1);

  edit.SetButtonKind(TVxSpinEdit::bkStandard);
  EXPECT_FALSE(edit.SpinButton());
  ASSERT_TRUE(edit.UpDown());
  EXPECT_LE(edit.UpDown()->width(), 15);
  // The earlier click left "1", so one press on the lower half brings the text to "0".
  testing::Press(*edit.UpDown(), {3, 18});
  EXPECT_EQ(edit.text(), "0");
  EXPECT_EQ(edit.UpDown()->Position(), 0);
}

TEST_F(SpinEditTest, PropertiesThroughTheBridge) {
  // The type goes first, so that "2.5" is read as a fraction and shown with the two default
  // decimals.
  ASSERT_TRUE(SetPropertyText(edit, "ValueType", "vtFloat"));
  ASSERT_TRUE(SetPropertyText(edit, "Value", "2.5"));
  EXPECT_EQ(edit.text(), "2.50");
  std::string text;
  ASSERT_TRUE(GetPropertyText(edit, "Increment", text));
  EXPECT_EQ(text, "1");
  // An unknown name is refused and the earlier type stays.
  EXPECT_FALSE(SetPropertyText(edit, "ValueType", "vtRoman"));
  EXPECT_EQ(edit.ValueType(), TVxSpinEdit::vtFloat);
}

}  // namespace
}  // namespace quarno
