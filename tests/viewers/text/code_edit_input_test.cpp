// The control's keyboard and input method, driven by real events headless.
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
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
