// The control's keyboard and input method, driven by real events headless.
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <set>
#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"
#include "tests/support/qt_test_app.hpp"
#include "viewers/text/code_edit.hpp"

namespace quarno {
namespace {

class CodeEditInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window_);
    layout->addWidget(edit_);
    layout->addWidget(next_);
    window_.resize(300, 200);
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    edit_->setFocus();
    edit_->Model().SetOptions(kDefaultEditorOptions & ~eoScrollPastEol);
  }
  QStringList Lines() { return edit_->Lines().ToStringList(); }
  void Commit(const QString& text, const QString& preedit = {}) {
    QInputMethodEvent event(preedit, {});
    event.setCommitString(text);
    QCoreApplication::sendEvent(edit_, &event);
  }
  ScopedGuiServices services_;
  QWidget window_;
  TCodeEdit* edit_ = new TCodeEdit;
  QLineEdit* next_ = new QLineEdit;
};

TEST_F(CodeEditInputTest, TwoKeySequencesRunOnlyWhenTheKeysFollowEachOther) {
  TCodeEditKeyStroke& stroke = edit_->Model().Keystrokes().Add();
  stroke.Command = ecSelectAll;
  stroke.Key = 'K';
  stroke.Shift = ssCtrl;
  stroke.Key2 = 'B';
  edit_->SetText("abc");
  QTest::keyClick(edit_->viewport(), Qt::Key_K, Qt::ControlModifier);
  QTest::keyClick(edit_->viewport(), Qt::Key_B);
  EXPECT_EQ(edit_->Model().SelectedText(), "abc");
  EXPECT_EQ(Lines(), QStringList({"abc"}));

  // A key in between that is no sequence forgets the first: B types.
  QTest::keyClick(edit_->viewport(), Qt::Key_End);
  QTest::keyClick(edit_->viewport(), Qt::Key_K, Qt::ControlModifier);
  QTest::keyClick(edit_->viewport(), Qt::Key_X);
  QTest::keyClick(edit_->viewport(), Qt::Key_B);
  EXPECT_EQ(Lines(), QStringList({"abcxb"}));
  EXPECT_FALSE(edit_->Model().HasSelection());
}

TEST_F(CodeEditInputTest, CharactersTypeThroughTheKeyPressHandler) {
  edit_->OnKeyPress = [](QChar& c) {
    if (c == u'q') c = QChar();  // dropped
    if (c == u'a') c = u'A';
  };
  QTest::keyClicks(edit_->viewport(), "aqb");
  EXPECT_EQ(Lines(), QStringList({"Ab"}));
  // A key-down handler sees the key first and may keep it from the editor.
  edit_->OnKeyDown = [](std::uint16_t& key, TShiftState) {
    if (key == 'C') key = 0;
  };
  QTest::keyClicks(edit_->viewport(), "cb");
  EXPECT_EQ(Lines(), QStringList({"Abb"}));
  QTest::keyClick(edit_->viewport(), Qt::Key_Backspace);
  edit_->OnKeyDown = nullptr;
  // Alt+Backspace is a command (undo), never a typed character.
  QTest::keyClick(edit_->viewport(), Qt::Key_Backspace, Qt::AltModifier);
  EXPECT_FALSE(edit_->Text().contains(QChar(8)));
  EXPECT_EQ(Lines(), QStringList({"Abb"}));  // the backspace undone
}

// What a US keyboard sends with Shift held: Qt names the character typed,
// not the key pressed.
struct ShiftedDigit {
  Qt::Key key;
  const char* text;
  int digit;
};
constexpr ShiftedDigit kShiftedDigits[] = {
    {Qt::Key_ParenRight, ")", 0}, {Qt::Key_Exclam, "!", 1},     {Qt::Key_At, "@", 2},
    {Qt::Key_NumberSign, "#", 3}, {Qt::Key_Dollar, "$", 4},     {Qt::Key_Percent, "%", 5},
    {Qt::Key_AsciiCircum, "^", 6}, {Qt::Key_Ampersand, "&", 7}, {Qt::Key_Asterisk, "*", 8},
    {Qt::Key_ParenLeft, "(", 9}};

TEST_F(CodeEditInputTest, BookmarkKeysWorkAsARealKeyboardSendsThem) {
  edit_->SetText("one\ntwo\nthree\nfour");
  const Qt::KeyboardModifiers set = Qt::ShiftModifier | Qt::ControlModifier;
  for (const ShiftedDigit& shifted : kShiftedDigits) {
    SCOPED_TRACE(shifted.text);
    edit_->Model().SetCaretPos({2, 3});
    QTest::keyClick(edit_->viewport(), shifted.key, set);
    ASSERT_NE(edit_->Model().Bookmark(shifted.digit), nullptr);
    EXPECT_EQ(edit_->Model().Bookmark(shifted.digit)->Line(), 3);
    EXPECT_EQ(Lines(), QStringList({"one", "two", "three", "four"}));  // nothing typed
    // Ctrl and the digit itself jump back to it.
    edit_->Model().SetCaretPos({1, 1});
    QTest::keyClick(edit_->viewport(), Qt::Key(Qt::Key_0 + shifted.digit), Qt::ControlModifier);
    EXPECT_EQ(edit_->Model().CaretPos(), (TTextPos{2, 3}));
    // The same keys again take the bookmark off the line.
    QTest::keyClick(edit_->viewport(), shifted.key, set);
    EXPECT_EQ(edit_->Model().Bookmark(shifted.digit), nullptr);
  }
  // Without Ctrl the shifted key still types its character.
  edit_->Model().SetCaretPos({1, 4});
  QTest::keyClick(edit_->viewport(), Qt::Key_Exclam, Qt::ShiftModifier);
  EXPECT_EQ(Lines().last(), "!four");
}

TEST_F(CodeEditInputTest, PunctuationKeysCanBeBoundWhicheverCharacterTheyType) {
  // Ctrl with the slash key selects everything; with Shift the same key
  // sends "?", and that chord is free for a command of its own.
  TCodeEditKeyStroke& slash = edit_->Model().Keystrokes().Add();
  slash.Command = ecSelectAll;
  slash.Key = TCodeEdit::VirtualKey(Qt::Key_Slash);
  slash.Shift = ssCtrl;
  TCodeEditKeyStroke& question = edit_->Model().Keystrokes().Add();
  question.Command = ecEditorBottom;
  question.Key = TCodeEdit::VirtualKey(Qt::Key_Slash);
  question.Shift = ssCtrl | ssShift;
  edit_->SetText("ab\ncd");
  QTest::keyClick(edit_->viewport(), Qt::Key_Slash, Qt::ControlModifier);
  EXPECT_EQ(edit_->Model().SelectedText(), "ab\r\ncd");
  QTest::keyClick(edit_->viewport(), Qt::Key_Question, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(edit_->Model().CaretPos(), (TTextPos{3, 2}));
  EXPECT_EQ(Lines(), QStringList({"ab", "cd"}));
  // The keypad's slash is another key: it types.
  QTest::keyClick(edit_->viewport(), Qt::Key_Slash, Qt::KeypadModifier);
  EXPECT_EQ(Lines(), QStringList({"ab", "cd/"}));
  // Each pair of characters on one key has one code.
  const std::pair<Qt::Key, Qt::Key> pairs[] = {
      {Qt::Key_Semicolon, Qt::Key_Colon},     {Qt::Key_Equal, Qt::Key_Plus},
      {Qt::Key_Comma, Qt::Key_Less},          {Qt::Key_Minus, Qt::Key_Underscore},
      {Qt::Key_Period, Qt::Key_Greater},      {Qt::Key_Slash, Qt::Key_Question},
      {Qt::Key_QuoteLeft, Qt::Key_AsciiTilde}, {Qt::Key_BracketLeft, Qt::Key_BraceLeft},
      {Qt::Key_Backslash, Qt::Key_Bar},       {Qt::Key_BracketRight, Qt::Key_BraceRight},
      {Qt::Key_Apostrophe, Qt::Key_QuoteDbl}};
  std::set<std::uint16_t> codes;
  for (auto [plain, shifted] : pairs) {
    EXPECT_NE(TCodeEdit::VirtualKey(plain), 0) << plain;
    EXPECT_EQ(TCodeEdit::VirtualKey(plain), TCodeEdit::VirtualKey(shifted)) << plain;
    codes.insert(TCodeEdit::VirtualKey(plain));
  }
  EXPECT_EQ(codes.size(), std::size(pairs));
}

TEST_F(CodeEditInputTest, TabMovesTheFocusUnlessTheEditorWantsIt) {
  edit_->SetText("ab");
  edit_->SetWantTabs(true);
  QTest::keyClick(edit_->viewport(), Qt::Key_Tab);
  EXPECT_EQ(Lines(), QStringList({"        ab"}));
  EXPECT_TRUE(edit_->hasFocus());
  edit_->SetWantTabs(false);
  QTest::keyClick(edit_, Qt::Key_Tab);
  EXPECT_TRUE(next_->hasFocus());
  EXPECT_EQ(Lines(), QStringList({"        ab"}));
}

TEST_F(CodeEditInputTest, InputMethodCommitsGoInOnceAndUndoAsOne) {
  edit_->SetText("ab");
  QTest::keyClick(edit_->viewport(), Qt::Key_End);
  Commit({}, "にほ");  // still composing: nothing in the text yet
  EXPECT_EQ(Lines(), QStringList({"ab"}));
  Commit("日本語");
  EXPECT_EQ(Lines(), QStringList({"ab日本語"}));
  EXPECT_EQ(edit_->Model().CaretPos(), (TTextPos{6, 1}));
  QTest::keyClick(edit_->viewport(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Lines(), QStringList({"ab"}));
  // The input method places its window at the caret, in the text's font.
  const QRect at = edit_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  const TPoint caret = edit_->Model().PosToPixels(3, 1);
  EXPECT_NEAR(at.left() - edit_->viewport()->x(), caret.X, 2);
  EXPECT_EQ(edit_->inputMethodQuery(Qt::ImFont).value<QFont>().fixedPitch(), true);
  edit_->SetReadOnly(true);
  Commit("x");
  EXPECT_EQ(Lines(), QStringList({"ab"}));
}

}  // namespace
}  // namespace quarno
