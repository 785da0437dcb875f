/*
 * Puts questions to the user and returns the chosen button or text, through one replaceable
 * object. The free functions at the end forward to the current seam, whose public methods settle
 * what the caller gets back and leave the asking to the virtual Do... methods. The console version
 * prints the question and reads a typed answer, or takes the default when it has no input stream;
 * the scripted version records each question and answers from a queue. Both draw on the same
 * helpers for which buttons a question has and which is the default, so an unanswered question
 * ends the same way in either.
 */
#include "platform/base/message_box.hpp"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <stdexcept>

namespace quarno {
namespace {

// Null stands for the console default. The pointer is not owned: a seam set here must outlive its
// time as the current one and any call still running in it.
std::atomic<MessageBoxSeam*> current_seam{nullptr};

// Built on first use, so no other static object's construction order matters to it.
MessageBoxSeam& ConsoleDefault() {
  static ConsoleMessageBox console;
  return console;
}

// Changes A to Z only and ignores the locale; the bytes of UTF-8 letters pass through as they are.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Strips "\r" too, so an answer from a stream with CRLF line ends still matches a button name.
// Text of blanks alone gives an empty string.
std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// These names are both shown and matched: Choose compares what the user types with them, so a
// changed name changes the accepted answers.
std::string ButtonName(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "?";
  }
}

std::string ButtonName(TMsgDlgBtn button) {
  switch (button) {
    case mbYes: return "Yes";
    case mbNo: return "No";
    case mbOK: return "OK";
    case mbCancel: return "Cancel";
    case mbAbort: return "Abort";
    case mbRetry: return "Retry";
    case mbIgnore: return "Ignore";
    case mbAll: return "All";
    case mbNoToAll: return "No to All";
    case mbYesToAll: return "Yes to All";
    case mbHelp: return "Help";
  }
  return "?";
}

// The buttons of a dialog that close it, in the order shown; Help does not.
std::vector<TMsgDlgBtn> ClosingButtons(TMsgDlgButtons buttons) {
  std::vector<TMsgDlgBtn> list = buttons.InOrder();
  list.erase(std::remove(list.begin(), list.end(), mbHelp), list.end());
  return list;
}

// An empty caption, as mtCustom has, leaves the text alone without a stray ": ".
std::string Describe(const std::string& caption, const std::string& text) {
  return caption.empty() ? text : caption + ": " + text;
}

// The result a password question gives when no button is chosen: the
// dialog's default button when there is one.
TModalResult PasswordDefaultResult(TMsgDlgButtons buttons) {
  const std::vector<TMsgDlgBtn> shown = PasswordQueryButtons(buttons);
  // With no closing button, MessageDlgDefault could fall through to mbHelp, whose result is
  // mrNone; a password question ends as cancelled instead.
  if (shown.empty()) return mrCancel;
  return ModalResultOf(MessageDlgDefault(buttons));
}

// Switches terminal echo off for its lifetime.
class EchoOff {
 public:
  // When the settings cannot be read or changed, active_ stays false and the destructor leaves the
  // terminal alone. TCSAFLUSH also drops input the terminal holds unread, so keys pressed before
  // the question are not taken from there as part of the secret.
  explicit EchoOff(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  // A copy would restore the terminal a second time, perhaps while another question has echo off.
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool Active() const { return active_; }

 private:
  int fd_;
  termios saved_ {};
  bool active_ = false;
};

}  // namespace

std::vector<TMsgDlgBtn> TMsgDlgButtons::InOrder() const {
  std::vector<TMsgDlgBtn> list;
  // Counts through the enumerators, so mbYes must stay the lowest, mbHelp the highest and the
  // values between them without gaps; a button numbered outside that range would not be listed.
  for (int button = mbYes; button <= mbHelp; ++button) {
    if (Contains(static_cast<TMsgDlgBtn>(button))) list.push_back(static_cast<TMsgDlgBtn>(button));
  }
  return list;
}

// Help maps to mrNone because it does not close a dialog. The scripted answers are checked through
// this mapping, so two closing buttons must not share a result.
TModalResult ModalResultOf(TMsgDlgBtn button) {
  switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrNone;
  }
  return mrNone;
}

std::string MessageDlgCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    case mtCustom: return "";
  }
  return "";
}

// Looks only at the MB_TYPEMASK bits; icon and default-button bits in the same word do not matter.
// The list is never empty, which MessageBoxDefault relies on for front().
std::vector<int> MessageBoxButtons(unsigned flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};  // MB_OK, and kinds this system never asks for
  }
}

int MessageBoxDefault(unsigned flags) {
  const std::vector<int> buttons = MessageBoxButtons(flags);
  // The default-button field, shifted down, is a position counted from 0: MB_YESNO with
  // MB_DEFBUTTON2 (0x100) gives 1, so IDNO. A position past the last button falls back to the
  // first, as with MB_DEFBUTTON2 on a box that has only OK.
  const size_t index = (flags & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

// A default set by the caller wins; then OK, Yes and Retry in that order, then the first closing
// button. Cancel and Help give Cancel. Help alone, or an empty set, gives mbHelp, so callers that
// need a closing button test for that case themselves.
TMsgDlgBtn MessageDlgDefault(TMsgDlgButtons buttons) {
  TMsgDlgBtn chosen = mbOK;
  if (buttons.ChosenDefault(chosen)) return chosen;
  if (buttons.Contains(mbOK)) return mbOK;
  if (buttons.Contains(mbYes)) return mbYes;
  if (buttons.Contains(mbRetry)) return mbRetry;
  const std::vector<TMsgDlgBtn> closing = ClosingButtons(buttons);
  return closing.empty() ? mbHelp : closing.front();
}

std::vector<TMsgDlgBtn> PasswordQueryButtons(TMsgDlgButtons buttons) {
  std::vector<TMsgDlgBtn> list;
  // The usual answers to a password question come first in this fixed order, and the other closing
  // buttons follow. A set of Yes, OK, No to All and Help is shown as OK, No to All, Yes.
  for (TMsgDlgBtn first : {mbOK, mbCancel, mbNoToAll, mbAbort}) {
    if (buttons.Contains(first)) list.push_back(first);
  }
  for (TMsgDlgBtn button : ClosingButtons(buttons)) {
    // Skips what the first loop has already placed, so each button appears once.
    if (std::find(list.begin(), list.end(), button) == list.end()) list.push_back(button);
  }
  return list;
}

// "Cancel all" begins with "Cancel", so where both are shown Choose depends on its rule that a
// whole name wins: "cancel" picks Cancel, while "c" fits both and is asked again.
std::string PasswordQueryButtonName(TMsgDlgBtn button) {
  return button == mbNoToAll ? "Cancel all" : ButtonName(button);
}

// ---------------------------------------------------------------------------

int MessageBoxSeam::MessageBox(const std::string& caption, const std::string& text,
                               unsigned flags, unsigned icon) {
  // The icon joins the flags in one word; the choice of buttons and default masks out its own bits
  // and is not disturbed by it.
  return DoMessageBox(caption, text, flags | icon);
}

TModalResult MessageBoxSeam::MessageDlg(const std::string& message, TMsgDlgType type,
                                        TMsgDlgButtons buttons) {
  return DoMessageDlg(message, type, buttons);
}

void MessageBoxSeam::ShowMessage(const std::string& message) {
  DoMessageDlg(message, mtCustom, TMsgDlgButtons{mbOK});
}

bool MessageBoxSeam::InputQuery(const std::string& caption, const std::string& prompt,
                                std::string& value) {
  // The question works on a copy, so a cancelled one leaves the caller's value untouched even if
  // the implementation wrote to it.
  std::string answer = value;
  if (!DoInputQuery(caption, prompt, answer)) return false;
  value = std::move(answer);
  return true;
}

std::string MessageBoxSeam::InputBox(const std::string& caption, const std::string& prompt,
                                     const std::string& default_value) {
  std::string value = default_value;
  // A cancelled question and an accepted default both return default_value; a caller that must
  // tell them apart needs InputQuery.
  return InputQuery(caption, prompt, value) ? value : default_value;
}

TModalResult MessageBoxSeam::PasswordQuery(const std::string& caption, const std::string& prompt,
                                           std::string& password, TMsgDlgButtons buttons) {
  std::string answer = password;
  const TModalResult result = DoPasswordQuery(caption, prompt, answer, buttons);
  // Text goes out only with mrOk. Any other result empties the caller's string, including the text
  // it started with, so an implementation may leave anything in answer.
  password = result == mrOk ? std::move(answer) : std::string();
  return result;
}

// ---------------------------------------------------------------------------

ConsoleMessageBox::ConsoleMessageBox() : ConsoleMessageBox(std::cerr) {}

// Both streams are kept by reference or pointer and must outlive the box. A null input means that
// nobody can answer: each question is printed with its default, which is then taken.
ConsoleMessageBox::ConsoleMessageBox(std::ostream& out, std::istream* in)
    : out_(out), in_(in) {}

// Shows the names with the default in brackets and returns the index of the chosen one. names must
// not be empty and default_index must lie inside it, since it is used without a check.
size_t ConsoleMessageBox::Choose(const std::vector<std::string>& names,
                                 size_t default_index) {
  out_ << "  ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out_ << " / ";
    out_ << (i == default_index ? "[" + names[i] + "]" : names[i]);
  }
  if (in_ == nullptr) {
    out_ << " -> " << names[default_index] << '\n' << std::flush;
    return default_index;
  }
  while (true) {
    out_ << "? " << std::flush;
    std::string line;
    // The end of the input takes the default; asking again would loop forever on a closed stream.
    if (!std::getline(*in_, line)) {
      out_ << "-> " << names[default_index] << '\n' << std::flush;
      return default_index;
    }
    const std::string typed = LowerAscii(TrimBlanks(line));
    if (typed.empty()) return default_index;
    // A whole name wins; else a prefix that fits one name only.
    size_t match = names.size();
    // Counts the names that fit. match holds the last of them and is used only when the count is
    // 1: for Yes / No / Cancel, "y" picks Yes, while "x" fits none and the question is repeated.
    size_t prefix_matches = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string name = LowerAscii(names[i]);
      if (name == typed) {
        match = i;
        prefix_matches = 1;
        break;
      }
      if (name.compare(0, typed.size(), typed) == 0) {
        match = i;
        ++prefix_matches;
      }
    }
    if (prefix_matches == 1) return match;
    out_ << "  Please answer one of the choices.\n";
  }
}

int ConsoleMessageBox::DoMessageBox(const std::string& caption, const std::string& text,
                                    unsigned flags) {
  out_ << Describe(caption, text) << '\n';
  const std::vector<int> buttons = MessageBoxButtons(flags);
  std::vector<std::string> names;
  for (int id : buttons) names.push_back(ButtonName(id));
  // MessageBoxDefault picks from this same list, so the search finds it and the index is valid.
  const size_t default_index =
      std::find(buttons.begin(), buttons.end(), MessageBoxDefault(flags)) - buttons.begin();
  return buttons[Choose(names, default_index)];
}

TModalResult ConsoleMessageBox::DoMessageDlg(const std::string& message, TMsgDlgType type,
                                             TMsgDlgButtons buttons) {
  out_ << Describe(MessageDlgCaption(type), message) << '\n';
  const std::vector<TMsgDlgBtn> closing = ClosingButtons(buttons);
  // Only Help, or no button at all: the message has been printed and there is nothing to choose,
  // so Choose must not be called with an empty list.
  if (closing.empty()) return mrNone;
  std::vector<std::string> names;
  for (TMsgDlgBtn button : closing) names.push_back(ButtonName(button));
  const size_t default_index =
      std::find(closing.begin(), closing.end(), MessageDlgDefault(buttons)) - closing.begin();
  return ModalResultOf(closing[Choose(names, default_index)]);
}

// Returns true on every path: the console offers no way to cancel a text question. An empty line
// or the end of the input keeps the value shown in brackets.
bool ConsoleMessageBox::DoInputQuery(const std::string& caption, const std::string& prompt,
                                     std::string& value) {
  out_ << Describe(caption, prompt) << " [" << value << "]";
  if (in_ == nullptr) {
    out_ << " -> " << value << '\n' << std::flush;
    return true;
  }
  out_ << "? " << std::flush;
  std::string line;
  if (std::getline(*in_, line) && !line.empty()) {
    if (line.back() == '\r') line.pop_back();
    value = line;
  }
  return true;
}

bool ConsoleMessageBox::ReadSecretLine(std::string& line) {
  // Only the standard input is known to be a terminal; another stream is read as
  // it is (a test's or a pipe's).
  if (in_ == &std::cin && ::isatty(STDIN_FILENO)) {
    EchoOff quiet(STDIN_FILENO);
    const bool read = static_cast<bool>(std::getline(*in_, line));
    // With echo off the user's Enter does not show either, so the line break is written here to
    // keep later output off the prompt's line.
    if (quiet.Active()) out_ << '\n';
    return read;
  }
  return static_cast<bool>(std::getline(*in_, line));
}

TModalResult ConsoleMessageBox::DoPasswordQuery(const std::string& caption,
                                                const std::string& prompt,
                                                std::string& password,
                                                TMsgDlgButtons buttons) {
  const std::vector<TMsgDlgBtn> shown = PasswordQueryButtons(buttons);
  std::vector<std::string> names;
  for (TMsgDlgBtn button : shown) names.push_back(PasswordQueryButtonName(button));
  const TModalResult fallback = PasswordDefaultResult(buttons);
  out_ << Describe(caption, prompt);
  if (in_ == nullptr) {
    // With no closing button the printed word must agree with fallback, which is mrCancel then.
    const std::string taken =
        shown.empty() ? "Cancel" : PasswordQueryButtonName(MessageDlgDefault(buttons));
    out_ << " -> " << taken << '\n' << std::flush;
    return fallback;
  }
  out_ << "? " << std::flush;
  std::string line;
  // The end of the input gives the default button and leaves password as it was; if that button is
  // OK, the starting text is the answer.
  if (!ReadSecretLine(line)) return fallback;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Any text counts as the password when OK is offered, even the word "cancel"; the buttons are
  // reached by an empty line first. The text is not trimmed beyond its "\r", since blanks may
  // belong to a password.
  if (!line.empty() && buttons.Contains(mbOK)) {
    password = line;
    return mrOk;
  }
  // An empty line: the buttons are offered (OK then keeps the starting text).
  if (shown.empty()) return mrCancel;
  const size_t default_index =
      std::find(shown.begin(), shown.end(), MessageDlgDefault(buttons)) - shown.begin();
  return ModalResultOf(shown[Choose(names, default_index)]);
}

// ---------------------------------------------------------------------------

void ScriptedMessageBox::Answer(int result) {
  answers_.push_back({AnswerKind::kButton, result, {}, true});
}

void ScriptedMessageBox::AnswerInput(std::string text, bool ok) {
  answers_.push_back({AnswerKind::kInput, mrNone, std::move(text), ok});
}

void ScriptedMessageBox::AnswerPassword(std::string text, TModalResult button) {
  answers_.push_back({AnswerKind::kPassword, button, std::move(text), true});
}

void ScriptedMessageBox::Clear() {
  answers_.clear();
  questions_.clear();
}

// The caller must have added its question to questions_ first: the error text and the
// answered_from_queue mark both use the last entry. An empty queue returns false, and the caller
// then gives the default. An answer of the wrong kind throws and stays in the queue.
bool ScriptedMessageBox::TakeAnswer(AnswerKind kind, Queued& answer) {
  if (answers_.empty()) return false;
  if (answers_.front().kind != kind) {
    const Question& question = questions_.back();
    throw std::logic_error("Scripted answer of the wrong kind for the question \"" +
                           question.text + "\"");
  }
  answer = std::move(answers_.front());
  answers_.pop_front();
  questions_.back().answered_from_queue = true;
  return true;
}

int ScriptedMessageBox::DoMessageBox(const std::string& caption, const std::string& text,
                                     unsigned flags) {
  Question question;
  question.kind = Kind::kMessageBox;
  question.caption = caption;
  question.text = text;
  question.flags = flags;
  questions_.push_back(std::move(question));
  Queued answer;
  if (!TakeAnswer(AnswerKind::kButton, answer)) return MessageBoxDefault(flags);
  const std::vector<int> offered = MessageBoxButtons(flags);
  // A button the real box would not offer is an error in the script, so it throws rather than
  // return a result the calling code could never get. The answer has already left the queue by
  // then.
  if (std::find(offered.begin(), offered.end(), answer.result) == offered.end()) {
    throw std::logic_error("Scripted answer " + std::to_string(answer.result) +
                           " is not a button of the message box \"" + text + "\"");
  }
  return answer.result;
}

TModalResult ScriptedMessageBox::DoMessageDlg(const std::string& message, TMsgDlgType type,
                                              TMsgDlgButtons buttons) {
  Question question;
  question.kind = Kind::kMessageDlg;
  question.caption = MessageDlgCaption(type);
  question.text = message;
  question.type = type;
  question.buttons = buttons;
  questions_.push_back(std::move(question));
  Queued answer;
  if (!TakeAnswer(AnswerKind::kButton, answer)) {
    // The same rule as in the console: a dialog without a closing button gives mrNone.
    return ClosingButtons(buttons).empty() ? mrNone : ModalResultOf(MessageDlgDefault(buttons));
  }
  for (TMsgDlgBtn button : ClosingButtons(buttons)) {
    if (ModalResultOf(button) == answer.result) return answer.result;
  }
  throw std::logic_error("Scripted answer " + std::to_string(answer.result) +
                         " is not a button of the dialog \"" + message + "\"");
}

bool ScriptedMessageBox::DoInputQuery(const std::string& caption, const std::string& prompt,
                                      std::string& value) {
  Question question;
  question.kind = Kind::kInput;
  question.caption = caption;
  question.text = prompt;
  question.default_value = value;
  questions_.push_back(std::move(question));
  Queued answer;
  if (!TakeAnswer(AnswerKind::kInput, answer)) return true;  // the default text, as if OK was pressed
  if (!answer.ok) return false;
  value = std::move(answer.text);
  return true;
}

TModalResult ScriptedMessageBox::DoPasswordQuery(const std::string& caption,
                                                 const std::string& prompt,
                                                 std::string& password,
                                                 TMsgDlgButtons buttons) {
  Question question;
  question.kind = Kind::kPassword;
  question.caption = caption;
  question.text = prompt;
  question.buttons = buttons;
  question.default_value = password;
  questions_.push_back(std::move(question));
  Queued answer;
  // password keeps its starting text here, so a default of OK hands that text back through
  // PasswordQuery.
  if (!TakeAnswer(AnswerKind::kPassword, answer)) return PasswordDefaultResult(buttons);
  for (TMsgDlgBtn button : PasswordQueryButtons(buttons)) {
    if (ModalResultOf(button) == answer.result) {
      // The text is stored whichever button was scripted; PasswordQuery empties it again unless
      // the result is mrOk.
      password = std::move(answer.text);
      return answer.result;
    }
  }
  throw std::logic_error("Scripted answer " + std::to_string(answer.result) +
                         " is not a button of the password question \"" + prompt + "\"");
}

// ---------------------------------------------------------------------------

MessageBoxSeam& CurrentMessageBox() {
  // Loaded once, so the null test and the use see the same pointer even if another thread changes
  // the seam between them.
  MessageBoxSeam* seam = current_seam.load();
  return seam != nullptr ? *seam : ConsoleDefault();
}

// Returns the seam that was set before, or null for the console default, so a caller can put it
// back afterwards. Passing null returns to the console.
MessageBoxSeam* SetCurrentMessageBox(MessageBoxSeam* seam) {
  return current_seam.exchange(seam);
}

// This and the functions below look up the seam on each call, so a change takes effect from the
// next question.
int MessageBox(const std::string& caption, const std::string& text, unsigned flags,
               unsigned icon) {
  return CurrentMessageBox().MessageBox(caption, text, flags, icon);
}

TModalResult MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons) {
  return CurrentMessageBox().MessageDlg(message, type, buttons);
}

void ShowMessage(const std::string& message) { CurrentMessageBox().ShowMessage(message); }

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  return CurrentMessageBox().InputQuery(caption, prompt, value);
}

std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& default_value) {
  return CurrentMessageBox().InputBox(caption, prompt, default_value);
}

TModalResult PasswordQuery(const std::string& caption, const std::string& prompt,
                           std::string& password, TMsgDlgButtons buttons) {
  return CurrentMessageBox().PasswordQuery(caption, prompt, password, buttons);
}

}  // namespace quarno
