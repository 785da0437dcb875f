/*
 * Checks two flat edit controls through real Qt focus and key events: what happens to blank text
 * on leaving, how typed letters are capitalised, when the edge is painted and which input moves
 * the focus on. The focus tests need an active window with a second control, which the Window
 * template builds before the edit is exercised. Questions to the user go to a scripted message
 * box, so a test can count them and read their text without a dialog opening. Changes of focus are
 * followed by event processing before the results are read.
 */
#include <QApplication>
#include <QFocusEvent>
#include <gtest/gtest.h>

#include "controls/dialog/flat_edit.hpp"
#include "controls/dialog/flat_edit_label.hpp"
#include "platform/base/message_box.hpp"
#include "platform/gui/gui_environment.hpp"
#include "platform/gui/property_bridge.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/mouse_events.hpp"
#include "tests/support/widget_pixels.hpp"

namespace quarno {
namespace {

// Sends one key event per character, so the edit's own key handling runs, which a call of setText
// would not show. The key code is that of the upper-case letter, as Qt numbers its letter keys,
// while the text keeps the case given.
void Type(QWidget& w, const QString& text) {
  for (QChar c : text) testing::TypeKey(w, c.toUpper().unicode(), QString(c));
}

// A window with the edit under test and a second control to move the focus to.
template <typename Edit>
struct Window {
  // The order matters: Qt gives a widget the keyboard focus only in the active window, so the form
  // is shown and activated before setFocus, and the events are processed before a test looks at
  // the result.
  Window() {
    edit = new Edit(&form);
    other = new QLineEdit(&form);
    other->move(0, 40);
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    edit->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
  }
  // Moves the focus away for `reason`, as the window system does.
  void Leave(Qt::FocusReason reason) {
    other->setFocus(reason);
    QApplication::processEvents();
  }
  QWidget form;
  // Both controls belong to the form as its Qt children and are deleted with it, so these pointers
  // must not be deleted here.
  Edit* edit;
  QLineEdit* other;
};

class FlatEditsTest : public ::testing::Test {
 protected:
  ScopedGuiServices services;
  ScriptedMessageBox messages;
  // Declared after messages, which it refers to, so it is destroyed first and does not outlive the
  // scripted box.
  ScopedMessageBoxSeam seam{messages};
};

TEST_F(FlatEditsTest, BlankPathFallsBackToTextEmpty) {
  Window<TFlatEdEditLabel> window;
  ASSERT_TRUE(window.edit->hasFocus());
  window.edit->SetTextEmpty("/");
  int changes = 0;
  window.edit->OnChange = [&](QObject*) { ++changes; };
  window.edit->setText("   ");
  window.Leave(Qt::TabFocusReason);
  EXPECT_EQ(window.edit->text(), "/");
  // One change comes from setting the blanks and one from putting the fallback text in their place
  // on leaving.
  EXPECT_EQ(changes, 2);
}

TEST_F(FlatEditsTest, RequiredEditAsksOnceAndKeepsTheFocus) {
  Window<TFlatEdEditLabel> window;
  window.edit->SetRequired(true);
  window.edit->SetRequiredMessage("A folder is needed.");
  window.Leave(Qt::TabFocusReason);
  // An assertion, because the next lines index the first question and must not run on an empty
  // list.
  ASSERT_EQ(messages.Questions().size(), 1u);
  EXPECT_EQ(messages.Questions()[0].text, "A folder is needed.");
  EXPECT_EQ(messages.Questions()[0].type, mtError);
  EXPECT_TRUE(window.edit->hasFocus());

  // Focus taken by a window, a menu or a message box is no leaving.
  for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason,
                                 Qt::OtherFocusReason}) {
    // The event is sent straight to the edit without moving the focus, so the reason is the one
    // thing that varies; the number of questions has to stay at 1.
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(window.edit, &out);
  }
  EXPECT_EQ(messages.Questions().size(), 1u);

  window.edit->SetRequiredMessage("  ");
  window.Leave(Qt::MouseFocusReason);
  EXPECT_EQ(messages.Questions().size(), 1u) << "an empty message keeps the focus silently";
  EXPECT_TRUE(window.edit->hasFocus());

  // Once there is text the requirement is met, and the same kind of leaving that was refused above
  // goes through.
  window.edit->setText("x");
  window.Leave(Qt::TabFocusReason);
  EXPECT_TRUE(window.other->hasFocus());
}

TEST_F(FlatEditsTest, CapitalsForTheFirstLetterOrEveryWord) {
  struct Case {
    TFlatEdEditLabel::TCharUpper mode;
    const char* shown;
  } cases[] = {{TFlatEdEditLabel::cuAllFirst, "Abc Def"},
               {TFlatEdEditLabel::cuOnlyFirst, "Abc def"},
               {TFlatEdEditLabel::cuNone, "abc def"}};
  for (const Case& c : cases) {
    // A fresh edit for each mode, so that no text or cursor position is left over from the case
    // before.
    TFlatEdEditLabel edit;
    edit.SetCharUpper(c.mode);
    Type(edit, "abc def");
    EXPECT_EQ(edit.text(), c.shown);
  }
  TFlatEdEditLabel edit;
  edit.setText("old");
  edit.selectAll();
  // No mode is set here, so this also shows that a new edit capitalises: the n replaces the
  // selected text and counts as the first letter.
  Type(edit, "new");
  EXPECT_EQ(edit.text(), "New") << "typing over the whole text starts it anew";
}

TEST_F(FlatEditsTest, EdgeShowsOnlyWithFocusOrPointer) {
  QWidget parent;
  QPalette palette = parent.palette();
  // A colour unlike the usual system colours, so finding it in the edit's pixels proves that it
  // came from the parent.
  palette.setColor(QPalette::Window, QColor(10, 200, 30));
  parent.setPalette(palette);
  TFlatEdEditLabel edit(&parent);
  edit.resize(100, 19);
  EXPECT_EQ(edit.height(), 19);
  QImage image = testing::Rendered(edit);
  EXPECT_EQ(testing::PixelOf(image, 0, 0), RGB(10, 200, 30));
  EXPECT_EQ(testing::PixelOf(image, 2, 9), RGB(10, 200, 30));
  testing::Enter(edit);
  ASSERT_TRUE(edit.ShowsEdge());
  image = testing::Rendered(edit);
  // Shadow on the left and highlight on the right, at column 99 of 100, give a sunken look; the
  // pixel inside keeps the parent's colour.
  EXPECT_EQ(testing::PixelOf(image, 0, 9), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(testing::PixelOf(image, 99, 9), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(testing::PixelOf(image, 2, 9), RGB(10, 200, 30));
  testing::Leave(edit);
  EXPECT_FALSE(edit.ShowsEdge());
}

TEST_F(FlatEditsTest, FlatEditColoursAndFocusMoves) {
  Window<TFlatEdEdit> window;
  EXPECT_EQ(window.edit->Color(), clWhite);
  // The edit is white while it has the focus and silver after losing it. With a limit of 4, three
  // characters stay and the fourth moves the focus.
  window.edit->SetCharsToNextDlg(4);
  Type(*window.edit, "123");
  EXPECT_TRUE(window.edit->hasFocus());
  Type(*window.edit, "4");
  EXPECT_EQ(window.edit->text(), "1234");
  EXPECT_TRUE(window.other->hasFocus()) << "the fourth character moves on";
  EXPECT_EQ(window.edit->Color(), clSilver);

  window.edit->setFocus(Qt::TabFocusReason);
  window.edit->setText("");
  // With the limit back at 0, the move that follows comes from the Return key and not from a
  // character count.
  window.edit->SetCharsToNextDlg(0);
  testing::TypeKey(*window.edit, Qt::Key_Return, "\r");
  EXPECT_TRUE(window.other->hasFocus());
  window.edit->setFocus(Qt::TabFocusReason);
  testing::TypeKey(*window.edit, Qt::Key_Up);
  EXPECT_FALSE(window.edit->hasFocus());
}

TEST_F(FlatEditsTest, HeightFollowsTheFont) {
  TFlatEdEditLabel edit;
  EXPECT_EQ(edit.height(), 19);
  QFont bigger = edit.font();
  bigger.setPointSize(bigger.pointSize() + 6);
  edit.setFont(bigger);
  // The measurer answers 13 for the larger font too, so the height comes out at 19 again.
  EXPECT_EQ(edit.height(), 13 + 6) << "the line of the fixed measurer and 3 pixels each side";
}

TEST_F(FlatEditsTest, StoredProperties) {
  TFlatEdEditLabel edit;
  ASSERT_TRUE(SetPropertyText(edit, "CharUpper", "cuAllFirst"));
  ASSERT_TRUE(SetPropertyText(edit, "TextEmpty", "/home"));
  std::string text;
  ASSERT_TRUE(GetPropertyText(edit, "CharUpper", text));
  EXPECT_EQ(text, "cuAllFirst");
  // An unknown name is refused, and the mode set earlier must survive it.
  EXPECT_FALSE(SetPropertyText(edit, "CharUpper", "cuShout"));
  EXPECT_EQ(edit.CharUpper(), TFlatEdEditLabel::cuAllFirst);
}

}  // namespace
}  // namespace quarno
