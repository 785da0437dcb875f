// The message-box seam: every message box, question and input box of the
// engine and the codecs goes through the current MessageBoxSeam, never to a
// window directly. The program installs the windowed implementation; the
// command line without a window uses the console one (the default); tests
// install a scripted one that answers from a queue and records each question.
//
// Two shapes are offered, both with the numbers the design relies on:
//  - the platform's MessageBox: caption, text, button and icon flags -> ID*;
//  - the class library's MessageDlg / ShowMessage (message type and a set of
//    buttons -> mr*) and InputBox / InputQuery;
//  - a masked password question with a chosen set of buttons -> mr*.
#pragma once

#include <deque>
#include <initializer_list>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace quarno {

// Buttons of MessageBox (the low four bits of the flags).
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_TYPEMASK = 0xF;
// Icons.
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONHAND = MB_ICONERROR;
inline constexpr unsigned MB_ICONSTOP = MB_ICONERROR;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONEXCLAMATION = MB_ICONWARNING;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONASTERISK = MB_ICONINFORMATION;
inline constexpr unsigned MB_ICONMASK = 0xF0;
// Which button is the default (first, second, third).
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFMASK = 0xF00;

// The button MessageBox reports.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The class library's message dialogs.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn {
  mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll,
  mbHelp
};

// A set of dialog buttons, written like the class library's sets:
// TMsgDlgButtons{mbYes, mbNo, mbCancel}.
class TMsgDlgButtons {
 public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    for (TMsgDlgBtn button : buttons) bits_ |= Bit(button);
  }
  constexpr bool Contains(TMsgDlgBtn button) const { return (bits_ & Bit(button)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr bool operator==(const TMsgDlgButtons&) const = default;
  // The buttons in the order a dialog shows them (the enumeration's order).
  std::vector<TMsgDlgBtn> InOrder() const;
  // The same buttons with `button` (one of them) as the default: a question
  // whose Yes cannot be undone defaults to No, so a habitual Enter keeps.
  constexpr TMsgDlgButtons WithDefault(TMsgDlgBtn button) const {
    TMsgDlgButtons chosen = *this;
    if (Contains(button)) chosen.default_ = static_cast<int>(button);
    return chosen;
  }
  // The default chosen by WithDefault; false when none was.
  constexpr bool ChosenDefault(TMsgDlgBtn& button) const {
    if (default_ < 0) return false;
    button = static_cast<TMsgDlgBtn>(default_);
    return true;
  }

 private:
  static constexpr unsigned Bit(TMsgDlgBtn button) { return 1u << static_cast<unsigned>(button); }
  unsigned bits_ = 0;
  int default_ = -1;
};

inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll,
                                                    mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
inline constexpr TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

// Modal results (the design's numbers).
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;

// The result a dialog button gives; mrNone for mbHelp, which closes nothing.
TModalResult ModalResultOf(TMsgDlgBtn button);
// The caption a message dialog of that type shows ("Warning", "Error",
// "Information", "Confirm"); empty for mtCustom, which shows the program's
// title.
std::string MessageDlgCaption(TMsgDlgType type);
// The buttons a MessageBox with these flags shows, in order, as ID* codes.
std::vector<int> MessageBoxButtons(unsigned flags);
// The ID* code of the box's default button (MB_DEFBUTTONn; the first button
// when n is past the last one).
int MessageBoxDefault(unsigned flags);
// The default button of a dialog: the one chosen with WithDefault, else OK,
// else Yes, else Retry, else the first.
TMsgDlgBtn MessageDlgDefault(TMsgDlgButtons buttons);
// The buttons of a password question in the order shown: OK, Cancel, Cancel all
// (mbNoToAll, whose result mrNoToAll is the design's "Cancel all"), Abort, then
// any others in the enumeration's order; Help is left out.
std::vector<TMsgDlgBtn> PasswordQueryButtons(TMsgDlgButtons buttons);
// A button's caption in a password question: mbNoToAll reads "Cancel all" there.
std::string PasswordQueryButtonName(TMsgDlgBtn button);

// One implementation of the platform's questions.
class MessageBoxSeam {
 public:
  virtual ~MessageBoxSeam() = default;

  // The platform's message box: `flags` combines the button, icon and
  // default-button values (they may also be split over `flags` and `icon`).
  // Returns the ID* code of the button pressed.
  int MessageBox(const std::string& caption, const std::string& text, unsigned flags,
                 unsigned icon = 0);
  // The class library's message dialog; returns the mr* code.
  TModalResult MessageDlg(const std::string& message, TMsgDlgType type,
                          TMsgDlgButtons buttons);
  // A message with an OK button under the program's title.
  void ShowMessage(const std::string& message);
  // Asks for a line of text; `value` holds the default and receives the
  // answer. False (value unchanged) when the user cancelled.
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
  // The answer, or `default_value` when the user cancelled.
  std::string InputBox(const std::string& caption, const std::string& prompt,
                       const std::string& default_value);
  // Asks for a password, masked, offering `buttons` (PasswordQueryButtons);
  // returns the mr* code of the button pressed. `password` holds the starting
  // text; it receives the typed text when the answer is mrOk and is emptied for
  // any other answer. Closing the question without a button counts as Cancel.
  TModalResult PasswordQuery(const std::string& caption, const std::string& prompt,
                             std::string& password, TMsgDlgButtons buttons);

 protected:
  virtual int DoMessageBox(const std::string& caption, const std::string& text,
                           unsigned flags) = 0;
  virtual TModalResult DoMessageDlg(const std::string& message, TMsgDlgType type,
                                    TMsgDlgButtons buttons) = 0;
  virtual bool DoInputQuery(const std::string& caption, const std::string& prompt,
                            std::string& value) = 0;
  virtual TModalResult DoPasswordQuery(const std::string& caption, const std::string& prompt,
                                       std::string& password, TMsgDlgButtons buttons) = 0;
};

// Writes each question to a stream (standard error by default) and answers
// with the default button / the default text, without waiting. Constructed
// with an input stream it is interactive: it reads the answer from there, and
// an empty line or the end of the input takes the default. A password question
// reads a line (not echoed when the input is the standard input on a terminal):
// text answers OK with that password, an empty line offers the buttons, the end
// of the input takes the default.
class ConsoleMessageBox : public MessageBoxSeam {
 public:
  ConsoleMessageBox();
  explicit ConsoleMessageBox(std::ostream& out, std::istream* in = nullptr);

 protected:
  int DoMessageBox(const std::string& caption, const std::string& text,
                   unsigned flags) override;
  TModalResult DoMessageDlg(const std::string& message, TMsgDlgType type,
                            TMsgDlgButtons buttons) override;
  bool DoInputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) override;
  TModalResult DoPasswordQuery(const std::string& caption, const std::string& prompt,
                               std::string& password, TMsgDlgButtons buttons) override;

 private:
  // Reads one line, without echo when the input is a terminal.
  bool ReadSecretLine(std::string& line);
  // Shows the choices and returns the index of the one taken.
  size_t Choose(const std::vector<std::string>& names, size_t default_index);

  std::ostream& out_;
  std::istream* in_;
};

// For tests: answers come from a queue and every question is recorded. With
// the queue empty a question gets its default answer (as on the console). An
// answer of the wrong kind, or a button the question does not offer, throws
// std::logic_error: the test script and the code under test disagree.
class ScriptedMessageBox : public MessageBoxSeam {
 public:
  enum class Kind { kMessageBox, kMessageDlg, kInput, kPassword };

  struct Question {
    Kind kind = Kind::kMessageBox;
    std::string caption;  // for MessageDlg: MessageDlgCaption(type)
    std::string text;     // the message or the input prompt
    unsigned flags = 0;   // MessageBox: buttons | icon | default button
    TMsgDlgType type = mtCustom;
    TMsgDlgButtons buttons;     // dialogs and password questions
    std::string default_value;  // input boxes and password questions
    bool answered_from_queue = false;
  };

  // Queues the button of the next message box (ID*) or dialog (mr*).
  void Answer(int result);
  // Queues the answer of the next input box; `ok` false means Cancel.
  void AnswerInput(std::string text, bool ok = true);
  // Queues the answer of the next password question: the typed text and the
  // button (mr*) it was closed with.
  void AnswerPassword(std::string text, TModalResult button = mrOk);

  const std::vector<Question>& Questions() const { return questions_; }
  size_t PendingAnswers() const { return answers_.size(); }
  void Clear();

 protected:
  int DoMessageBox(const std::string& caption, const std::string& text,
                   unsigned flags) override;
  TModalResult DoMessageDlg(const std::string& message, TMsgDlgType type,
                            TMsgDlgButtons buttons) override;
  bool DoInputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) override;
  TModalResult DoPasswordQuery(const std::string& caption, const std::string& prompt,
                               std::string& password, TMsgDlgButtons buttons) override;

 private:
  enum class AnswerKind { kButton, kInput, kPassword };
  struct Queued {
    AnswerKind kind;
    int result;
    std::string text;
    bool ok;
  };
  // Takes the next queued answer when there is one; checks its kind.
  bool TakeAnswer(AnswerKind kind, Queued& answer);

  std::deque<Queued> answers_;
  std::vector<Question> questions_;
};

// The seam in use; the console one until another is installed.
MessageBoxSeam& CurrentMessageBox();
// Installs a seam (not owned; nullptr restores the console) and returns the
// one installed before (nullptr when it was the console default).
MessageBoxSeam* SetCurrentMessageBox(MessageBoxSeam* seam);

// Installs a seam for the lifetime of the guard and restores the previous one.
class ScopedMessageBoxSeam {
 public:
  explicit ScopedMessageBoxSeam(MessageBoxSeam& seam)
      : previous_(SetCurrentMessageBox(&seam)) {}
  ~ScopedMessageBoxSeam() { SetCurrentMessageBox(previous_); }
  ScopedMessageBoxSeam(const ScopedMessageBoxSeam&) = delete;
  ScopedMessageBoxSeam& operator=(const ScopedMessageBoxSeam&) = delete;

 private:
  MessageBoxSeam* previous_;
};

// A scripted seam installed for the lifetime of the object, for tests:
//   ScopedScriptedMessageBox boxes;
//   boxes.Answer(IDNO);
//   ... code under test ...
//   EXPECT_EQ(boxes.Questions().size(), 1u);
class ScopedScriptedMessageBox : public ScriptedMessageBox {
 private:
  ScopedMessageBoxSeam guard_{*this};
};

// Shortcuts to the current seam.
int MessageBox(const std::string& caption, const std::string& text, unsigned flags,
               unsigned icon = 0);
TModalResult MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons);
void ShowMessage(const std::string& message);
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& default_value);
TModalResult PasswordQuery(const std::string& caption, const std::string& prompt,
                           std::string& password, TMsgDlgButtons buttons);

}  // namespace quarno
