/*
 * Checks how questions to the user get their answers, from the flag and button arithmetic up to
 * whole dialogs. Default buttons and results are worked out by plain functions; the scripted box
 * takes its answers from a queue and records what was asked, while the console box writes the
 * question to a stream and may read a reply. The free functions such as MessageDlg go to whatever
 * CurrentMessageBox returns, which a scoped box replaces while it lives. Answers have to be queued
 * before the question is asked, since an empty queue means the default is taken.
 */
#include "platform/base/message_box.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace quarno {
namespace {

using ::testing::HasSubstr;
using Kind = ScriptedMessageBox::Kind;

// The default-button flag is a position in the button row, not a button: with Abort, Retry, Ignore
// the second position gives IDRETRY. Icon bits share the same word and must not disturb the
// result.
TEST(MessageBoxCodes, DefaultButtonFollowsTheFlags) {
  const std::pair<unsigned, int> table[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_ICONQUESTION, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},  // past the last button: the first
      {MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
  };
  for (const auto& [flags, expected] : table) {
    EXPECT_EQ(MessageBoxDefault(flags), expected) << std::hex << flags;
  }
  // The list runs in display order, which is what the default-button position counts along.
  EXPECT_EQ(MessageBoxButtons(MB_YESNOCANCEL | MB_ICONINFORMATION),
            (std::vector<int>{IDYES, IDNO, IDCANCEL}));
}

// Without a chosen default a fixed preference decides, not the place in the list: Abort, Retry,
// Ignore gives Retry, and No comes before Cancel.
TEST(MessageBoxCodes, DialogDefaultsAndResults) {
  EXPECT_EQ(MessageDlgDefault({mbYes, mbNo, mbNoToAll, mbYesToAll}), mbYes);
  EXPECT_EQ(MessageDlgDefault(mbOKCancel), mbOK);
  EXPECT_EQ(MessageDlgDefault(mbAbortRetryIgnore), mbRetry);
  EXPECT_EQ(MessageDlgDefault({mbNo, mbCancel}), mbNo);
  // A chosen default wins over the usual order; one the dialog lacks is ignored.
  EXPECT_EQ(MessageDlgDefault(TMsgDlgButtons{mbYes, mbNo}.WithDefault(mbNo)), mbNo);
  EXPECT_EQ(MessageDlgDefault(TMsgDlgButtons{mbYes, mbNo, mbCancel, mbYesToAll}.WithDefault(mbNo)), mbNo);
  EXPECT_EQ(MessageDlgDefault(TMsgDlgButtons{mbYes, mbNo}.WithDefault(mbCancel)), mbYes);

  const std::pair<TMsgDlgBtn, TModalResult> table[] = {
      {mbYes, mrYes},       {mbNo, mrNo},         {mbOK, mrOk},         {mbCancel, mrCancel},
      {mbAbort, mrAbort},   {mbRetry, mrRetry},   {mbIgnore, mrIgnore}, {mbAll, mrAll},
      {mbNoToAll, mrNoToAll}, {mbYesToAll, mrYesToAll}, {mbHelp, mrNone}};
  // Help maps to mrNone because pressing it does not close a dialog, so there is no result to
  // return.
  for (const auto& [button, result] : table) EXPECT_EQ(ModalResultOf(button), result);
  EXPECT_EQ(MessageDlgCaption(mtConfirmation), "Confirm");
  EXPECT_EQ(MessageDlgCaption(mtCustom), "");
}

// One queue serves button and text questions alike, so the answers must be queued in the order in
// which the questions will come.
TEST(ScriptedMessageBox, AnswersInOrderAndRecordsEveryQuestion) {
  ScriptedMessageBox boxes;
  boxes.Answer(IDNO);
  boxes.Answer(mrYesToAll);
  boxes.AnswerInput("secret");

  // Style and icon are passed apart here but recorded as one combined value, which the flags check
  // below relies on.
  EXPECT_EQ(boxes.MessageBox("Confirm", "Delete it?", MB_YESNO, MB_ICONQUESTION), IDNO);
  EXPECT_EQ(boxes.MessageDlg("Overite a.txt?", mtWarning,
                             {mbYes, mbNo, mbNoToAll, mbYesToAll}),
            mrYesToAll);
  std::string password;
  EXPECT_TRUE(boxes.InputQuery("Password", "Please Enter password for a.zip", password));
  EXPECT_EQ(password, "secret");
  // A count above zero here would mean that a question was skipped or answered from somewhere
  // other than the queue.
  EXPECT_EQ(boxes.PendingAnswers(), 0u);

  const auto& asked = boxes.Questions();
  // Asserted rather than expected, since the indexing below would run past the end of a shorter
  // list.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].kind, Kind::kMessageBox);
  EXPECT_EQ(asked[0].caption, "Confirm");
  EXPECT_EQ(asked[0].text, "Delete it?");
  EXPECT_EQ(asked[0].flags, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(asked[1].kind, Kind::kMessageDlg);
  EXPECT_EQ(asked[1].caption, "Warning");
  EXPECT_EQ(asked[1].type, mtWarning);
  EXPECT_EQ(asked[1].buttons, (TMsgDlgButtons{mbYes, mbNo, mbNoToAll, mbYesToAll}));
  EXPECT_EQ(asked[2].kind, Kind::kInput);
  EXPECT_EQ(asked[2].caption, "Password");
  EXPECT_EQ(asked[2].text, "Please Enter password for a.zip");
  for (const auto& question : asked) EXPECT_TRUE(question.answered_from_queue);
}

// Each question falls back in its own way: a message box to the button its flags mark, a dialog to
// its preferred button, an input box to the text it was given. The record still tells these apart
// from scripted answers through answered_from_queue.
TEST(ScriptedMessageBox, WithoutAnAnswerTheDefaultIsTaken) {
  ScriptedMessageBox boxes;
  EXPECT_EQ(boxes.MessageBox("Confirm", "Overwrite?", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(boxes.MessageDlg("Large file list", mtConfirmation, {mbYes, mbNo}), mrYes);
  EXPECT_EQ(boxes.InputBox("Expand Selection", "Specify file type", "*.*"), "*.*");
  boxes.ShowMessage("Done.");

  ASSERT_EQ(boxes.Questions().size(), 4u);
  EXPECT_FALSE(boxes.Questions()[0].answered_from_queue);
  EXPECT_EQ(boxes.Questions()[2].default_value, "*.*");
  // ShowMessage is recorded as a dialog of type mtCustom with OK as its single button.
  EXPECT_EQ(boxes.Questions()[3].type, mtCustom);
  EXPECT_EQ(boxes.Questions()[3].buttons, TMsgDlgButtons{mbOK});
}

TEST(ScriptedMessageBox, CancelledInputKeepsTheValue) {
  ScriptedMessageBox boxes;
  // The false stands for Cancel, so the queued text is dropped: InputQuery returns false and
  // leaves the variable alone, and InputBox, which has no way to report a cancel, returns its
  // default.
  boxes.AnswerInput("ignored", false);
  boxes.AnswerInput("typed", false);
  std::string value = "before";
  EXPECT_FALSE(boxes.InputQuery("Move Archive", "Please enter destination", value));
  EXPECT_EQ(value, "before");
  EXPECT_EQ(boxes.InputBox("Create Folder", "Enter new folder name:", "New"), "New");
}

// A mismatch throws instead of falling back to the default, so a test whose script has got out of
// step fails at the question concerned. The cases are a button the box lacks, in both code
// families, a button for a text question and a text for a button question. Clear gives each case
// an empty queue to start from.
TEST(ScriptedMessageBox, AScriptThatDoesNotFitTheQuestionIsAnError) {
  ScriptedMessageBox boxes;
  boxes.Answer(IDYES);
  EXPECT_THROW(boxes.MessageBox("Error", "Failed", MB_OK), std::logic_error);

  boxes.Clear();
  boxes.Answer(mrYesToAll);
  EXPECT_THROW(boxes.MessageDlg("Delete?", mtWarning, mbYesNoCancel), std::logic_error);

  boxes.Clear();
  boxes.Answer(IDOK);
  std::string value;
  EXPECT_THROW(boxes.InputQuery("Password", "Password:", value), std::logic_error);

  boxes.Clear();
  boxes.AnswerInput("text");
  EXPECT_THROW(boxes.MessageBox("Confirm", "Sure?", MB_YESNO), std::logic_error);
}

// Guards nest like a stack: each one puts back the seam it found, so they have to end in the
// reverse order of their creation. Addresses are compared because what counts is the very same
// object, not an equal one.
TEST(MessageBoxSeam, TheConsoleIsTheDefaultAndGuardsRestoreIt) {
  MessageBoxSeam& original = CurrentMessageBox();
  EXPECT_NE(dynamic_cast<ConsoleMessageBox*>(&original), nullptr);
  {
    ScopedScriptedMessageBox outer;
    outer.Answer(IDCANCEL);
    EXPECT_EQ(&CurrentMessageBox(), &outer);
    {
      ScopedScriptedMessageBox inner;
      inner.Answer(mrNo);
      EXPECT_EQ(MessageDlg("Inner?", mtConfirmation, {mbYes, mbNo}), mrNo);
      EXPECT_EQ(inner.Questions().size(), 1u);
    }
    EXPECT_EQ(&CurrentMessageBox(), &outer);
    EXPECT_EQ(MessageBox("Outer", "Go on?", MB_OKCANCEL), IDCANCEL);
    ShowMessage("Shown");
    std::string value = "x";
    // With nothing queued an input question counts as confirmed, hence true, and the variable
    // keeps its text.
    EXPECT_TRUE(InputQuery("Caption", "Prompt", value));
    EXPECT_EQ(InputBox("Caption", "Prompt", "d"), "d");
    // The four are the message box, the shown message and the two input questions; the dialog
    // asked inside the inner scope went to the inner box alone.
    EXPECT_EQ(outer.Questions().size(), 4u);
  }
  EXPECT_EQ(&CurrentMessageBox(), &original);
}

TEST(ConsoleMessageBox, WritesTheQuestionAndTakesTheDefaultWithoutReading) {
  std::ostringstream out;
  // Without an input stream the console box never waits, so a run with nobody at the keyboard gets
  // the defaults and only leaves a transcript.
  ConsoleMessageBox console(out);
  EXPECT_EQ(console.MessageBox("Not found!", "Cannot found executable", MB_YESNO | MB_DEFBUTTON2),
            IDNO);
  EXPECT_EQ(console.MessageDlg("Delete a?", mtWarning, {mbYes, mbNo, mbCancel, mbYesToAll}),
            mrYes);
  EXPECT_EQ(console.InputBox("Password", "Enter password", "dflt"), "dflt");
  const std::string text = out.str();
  EXPECT_THAT(text, HasSubstr("Not found!: Cannot found executable"));
  // The brackets mark the default button, here No because of MB_DEFBUTTON2.
  EXPECT_THAT(text, HasSubstr("Yes / [No]"));
  EXPECT_THAT(text, HasSubstr("Warning: Delete a?"));
  EXPECT_THAT(text, HasSubstr("Yes to All"));
  EXPECT_THAT(text, HasSubstr("Password: Enter password"));
}

TEST(ConsoleMessageBox, InteractiveAnswersByNameOrUniquePrefix) {
  struct Case {
    std::string typed;
    TModalResult expected;
  };
  // Yes and No are each the beginning of a longer name in this set, so the rule for prefixes and
  // whole names is put to the test.
  const TMsgDlgButtons buttons{mbYes, mbNo, mbNoToAll, mbYesToAll, mbCancel, mbHelp};
  // A reply that fits no button, or several, makes the console ask again: "y" fits Yes and Yes to
  // All, "maybe" fits nothing, and "yes to all" settles it. Upper and lower case count as the
  // same.
  const std::vector<Case> cases = {
      {"no\n", mrNo},                  // a whole name wins over longer ones
      {"NO TO\n", mrNoToAll},          // a prefix that fits one name
      {"c\n", mrCancel},
      {"y\nmaybe\nyes to all\n", mrYesToAll},  // ambiguous, unknown, then clear
      {"\n", mrYes},                   // empty line: the default
      {"", mrYes},                     // end of input: the default
      {"help\nno\n", mrNo},            // Help closes nothing, so it is no answer
  };
  for (const Case& test : cases) {
    std::ostringstream out;
    std::istringstream in(test.typed);
    ConsoleMessageBox console(out, &in);
    EXPECT_EQ(console.MessageDlg("Overite a?", mtWarning, buttons), test.expected)
        << test.typed;
  }

  std::ostringstream out;
  // Three questions read on from one stream, a line each: "r" picks Retry, "new name" is taken as
  // text, and the empty line keeps "old".
  std::istringstream in("r\nnew name\n\n");
  ConsoleMessageBox console(out, &in);
  EXPECT_EQ(console.MessageBox("Disk", "Retry?", MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(console.InputBox("Rename", "New name:", "old"), "new name");
  EXPECT_EQ(console.InputBox("Rename", "New name:", "old"), "old");
}

// The password question shared by every seam: the text only comes back with OK.
TEST(PasswordQuery, ScriptedAnswersCarryTextAndButton) {
  const TMsgDlgButtons unzip{mbOK, mbCancel, mbNoToAll};
  ScriptedMessageBox boxes;
  boxes.AnswerPassword("secret");
  // Unlike InputQuery, a password question empties the variable when it is cancelled, so neither
  // the typed text nor an earlier password is left in it.
  boxes.AnswerPassword("typed but cancelled", mrCancel);
  boxes.AnswerPassword("", mrNoToAll);
  std::string password = "start";
  EXPECT_EQ(boxes.PasswordQuery("Password", "Enter Password ", password, unzip), mrOk);
  EXPECT_EQ(password, "secret");
  EXPECT_EQ(boxes.PasswordQuery("Password", "Enter Password ", password, unzip), mrCancel);
  EXPECT_EQ(password, "");
  password = "kept?";
  EXPECT_EQ(boxes.PasswordQuery("Password", "Enter Password ", password, unzip), mrNoToAll);
  EXPECT_EQ(password, "");
  // With the queue empty: the default button, OK, with the starting text.
  password = "start";
  EXPECT_EQ(boxes.PasswordQuery("Password", "Again", password, unzip), mrOk);
  EXPECT_EQ(password, "start");

  ASSERT_EQ(boxes.Questions().size(), 4u);
  const auto& first = boxes.Questions()[0];
  EXPECT_EQ(first.kind, Kind::kPassword);
  EXPECT_EQ(first.caption, "Password");
  EXPECT_EQ(first.text, "Enter Password ");
  EXPECT_EQ(first.buttons, unzip);
  EXPECT_EQ(first.default_value, "start");
  EXPECT_TRUE(first.answered_from_queue);
  EXPECT_FALSE(boxes.Questions()[3].answered_from_queue);

  // A button the question does not offer, or an answer of another kind.
  boxes.Clear();
  // Three kinds of mismatch follow: a button that was not offered, a plain text for a password
  // question, and a password answer for a plain text question.
  boxes.AnswerPassword("x", mrAbort);
  EXPECT_THROW(boxes.PasswordQuery("Password", "p", password, mbOKCancel), std::logic_error);
  boxes.Clear();
  boxes.AnswerInput("x");
  EXPECT_THROW(boxes.PasswordQuery("Password", "p", password, mbOKCancel), std::logic_error);
  boxes.Clear();
  boxes.AnswerPassword("x");
  EXPECT_THROW(boxes.InputQuery("Password", "p", password), std::logic_error);
}

TEST(PasswordQuery, ButtonsShowInTheQuestionsOrder) {
  // The given set does not decide the order: OK, Cancel, No to All, Abort, Ignore is fixed, and
  // Help is left out because it cannot end the question.
  EXPECT_EQ(PasswordQueryButtons({mbAbort, mbNoToAll, mbCancel, mbOK, mbHelp}),
            (std::vector<TMsgDlgBtn>{mbOK, mbCancel, mbNoToAll, mbAbort}));
  EXPECT_EQ(PasswordQueryButtons({mbIgnore, mbCancel}),
            (std::vector<TMsgDlgBtn>{mbCancel, mbIgnore}));
  // Password questions show this button under a name of their own, which is also the name the
  // console expects to be typed, as in the "cancel all" case below.
  EXPECT_EQ(PasswordQueryButtonName(mbNoToAll), "Cancel all");
  EXPECT_EQ(PasswordQueryButtonName(mbAbort), "Abort");
}

TEST(PasswordQuery, ConsoleReadsALineOnlyWhenInteractive) {
  const TMsgDlgButtons unzip{mbOK, mbCancel, mbNoToAll};
  {
    // With no input stream the default, OK, is taken and the password stays as it was passed in,
    // here empty.
    std::ostringstream out;
    ConsoleMessageBox console(out);
    std::string password;
    EXPECT_EQ(console.PasswordQuery("Password", "Enter Password ", password, unzip), mrOk);
    EXPECT_EQ(password, "");
    EXPECT_THAT(out.str(), HasSubstr("Password: Enter Password  -> OK"));
  }
  struct Case {
    std::string typed;
    TMsgDlgButtons buttons;
    TModalResult expected;
    std::string password;
  };
  // The first line is the password itself; only an empty one leads on to the buttons, read from
  // the next line. So "\n\n" means no text, then the default, and "start" survives. In the last
  // row no OK is offered, so "text" cannot be accepted and "ab" then picks Abort by its prefix.
  const std::vector<Case> cases = {
      {"s3cret word\n", unzip, mrOk, "s3cret word"},    // text answers OK
      {"crlf\r\n", unzip, mrOk, "crlf"},
      {"\ncancel all\n", unzip, mrNoToAll, ""},         // empty line: the buttons
      {"\nc\n", mbOKCancel, mrCancel, ""},
      {"\n\n", unzip, mrOk, "start"},                   // then the default, OK
      {"", unzip, mrOk, "start"},                       // end of input: the default
      {"text\nab\n", TMsgDlgButtons{mbCancel, mbAbort}, mrAbort, ""},  // no OK to take it
  };
  for (const Case& test : cases) {
    std::ostringstream out;
    std::istringstream in(test.typed);
    ConsoleMessageBox console(out, &in);
    std::string password = "start";
    EXPECT_EQ(console.PasswordQuery("Password", "Enter Password ", password, test.buttons),
              test.expected)
        << test.typed;
    EXPECT_EQ(password, test.password) << test.typed;
    EXPECT_EQ(out.str().find("s3cret"), std::string::npos);  // never written back
  }
}

}  // namespace
}  // namespace quarno
