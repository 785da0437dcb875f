// The default keystroke table, the duplicate rule and the command names.
#include <gtest/gtest.h>

#include "viewers/text/key_commands.hpp"

namespace quarno {
namespace {

// Lookup goes by key and shift state together and returns an index into the table, or -1 when no
// stroke matches.
TEST(KeyStrokes, DefaultTableMapsKeysToCommands) {
  TCodeEditKeyStrokes keys;
  keys.ResetDefaults();
  EXPECT_EQ(keys.Count(), 80);
  struct Case {
    std::uint16_t key;
    TShiftState shift;
    TCodeEditorCommand command;
  };
  // Several strokes may share a command: Ctrl+C and key 45 with Ctrl both copy.
  const Case cases[] = {
      {'C', ssCtrl, ecCopy},           {'C', ssShift | ssCtrl, ecColumnSelect}, {45, ssCtrl, ecCopy},
      {8, ssAlt, ecUndo},              {8, ssShift | ssAlt, ecRedo},            {'9', ssShift | ssCtrl, ecSetMarker9},
      {'0', ssCtrl, ecGotoMarker0},    {34, ssShift | ssCtrl, ecSelPageBottom}, {9, 0, ecTab},
      {'B', ssShift | ssCtrl, ecMatchBracket},
  };
  for (const auto& c : cases) {
    const int i = keys.FindKeycode(c.key, c.shift);
    // This stops the test on a miss, since -1 must not be used as an index in the next step.
    ASSERT_GE(i, 0) << c.key;
    EXPECT_EQ(keys[i].Command, c.command) << c.key;
  }
  EXPECT_EQ(keys.FindKeycode('Q', ssCtrl), -1);
}

// A stroke may have a second key, and no two entries may hold the same shortcut. Both rules are
// tested on top of the default table.
TEST(KeyStrokes, TwoKeyStrokesAndDuplicates) {
  TCodeEditKeyStrokes keys;
  keys.ResetDefaults();
  auto& two = keys.Add();
  two.Command = ecUserFirst;
  two.SetShortCut(ShortCut('K', ssCtrl));
  two.SetShortCut2(ShortCut('B', 0));
  // The first key alone finds nothing: the stroke needs its second key.
  EXPECT_EQ(keys.FindKeycode('K', ssCtrl), -1);
  // The new entry was added last, after the 80 defaults, so it is found at index 80.
  EXPECT_EQ(keys.FindKeycode2('K', ssCtrl, 'B', 0), keys.Count() - 1);
  EXPECT_EQ(two.DisplayName(), "ecUserFirst - Ctrl+K B");

  auto& copy = keys[keys.FindKeycode(45, ssCtrl)];
  EXPECT_EQ(copy.DisplayName(), "ecCopy - Ctrl+Ins");
  // The duplicate check has to leave out the entry being set, or writing back its unchanged
  // shortcut would fail.
  EXPECT_NO_THROW(copy.SetShortCut(copy.GetShortCut()));  // its own keys
  try {
    copy.SetShortCut(ShortCut('C', ssCtrl));
    FAIL();
  } catch (const ECodeKeyError& e) {
    EXPECT_EQ(e.Message(), "Shortcut already exists");
  }
  // The refusal must come before anything is written, so the entry still has its old key.
  EXPECT_EQ(copy.Key, 45);
}

// Both directions are checked for each pair, which also means that no command may be listed under
// two names.
TEST(KeyCommands, NamesRoundTripAndUnnamedCommandsAreNumbers) {
  EXPECT_EQ(EditorCommandNames().size(), 90u);
  for (const auto& [command, name] : EditorCommandNames()) {
    EXPECT_EQ(IdentToEditorCommand(name), command) << name;
    EXPECT_EQ(EditorCommandToCodeString(command), name);
  }
  EXPECT_EQ(IdentToEditorCommand("ecSetMarker9"), ecSetMarker9);
  EXPECT_EQ(IdentToEditorCommand("ecSelGotoXY"), ecSelGotoXY);
  // A command without a name is written as its decimal number, while an unknown name gives an
  // empty result.
  EXPECT_EQ(EditorCommandToCodeString(700), "700");
  EXPECT_FALSE(IdentToEditorCommand("ecNothing"));
}

}  // namespace
}  // namespace quarno
