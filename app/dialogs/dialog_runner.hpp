// How a dialog is shown modally, and the stand-in that plays it in tests and
// scripted runs: the stand-in shows the dialog without a modal loop, hands it to
// the next queued script (which sets controls and presses a button) and returns
// the result the dialog closed with. Open and save dialogs go the same way.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "platform/gui/form.hpp"

namespace quarno {

class TQyAqua;

enum class FileDialogKind { kOpen, kSave };

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::kOpen;
  std::string title;
  std::string filter;       // "Name (*.a;*.b)|*.a;*.b|..."
  // ".zip" or "": the type a save dialog starts on, and the extension a name
  // gets when the type chosen has none of its own.
  std::string default_ext;
  // Whether a typed extension (".zip") says the file's type. A saved name
  // whose extension does not is given the chosen type's; null takes any.
  std::function<bool(const std::string& extension)> names_type = nullptr;
};

class DialogRunner {
 public:
  virtual ~DialogRunner() = default;
  virtual TModalResult Run(TDialogForm& dialog) = 0;
  // False on Cancel; file_name holds the proposal on entry, the choice on exit.
  virtual bool ChooseFile(const FileDialogRequest& request, std::string& file_name) = 0;
};

// The real modal loop and the toolkit's file dialogs.
class ModalDialogRunner : public DialogRunner {
 public:
  TModalResult Run(TDialogForm& dialog) override;
  bool ChooseFile(const FileDialogRequest& request, std::string& file_name) override;
};

// Plays queued scripts. A dialog shown with no script left is cancelled; one
// that the script leaves open ends with mrNone. Every dialog shown and every
// file request are recorded by class name and title.
class ScriptedDialogRunner : public DialogRunner {
 public:
  using Script = std::function<void(TDialogForm& dialog)>;

  void Play(Script script) { scripts_.push_back(std::move(script)); }
  void AnswerFile(std::string file_name, bool ok = true) {
    files_.push_back({std::move(file_name), ok});
  }

  TModalResult Run(TDialogForm& dialog) override;
  bool ChooseFile(const FileDialogRequest& request, std::string& file_name) override;

  const std::vector<std::string>& Shown() const { return shown_; }
  const std::vector<FileDialogRequest>& FileRequests() const { return file_requests_; }
  size_t PendingScripts() const { return scripts_.size(); }

 private:
  struct FileAnswer {
    std::string name;
    bool ok;
  };
  std::deque<Script> scripts_;
  std::deque<FileAnswer> files_;
  std::vector<std::string> shown_;
  std::vector<FileDialogRequest> file_requests_;
};

DialogRunner& CurrentDialogRunner();
DialogRunner* SetCurrentDialogRunner(DialogRunner* runner);

class ScopedDialogRunner : public ScriptedDialogRunner {
 public:
  ScopedDialogRunner() : previous_(SetCurrentDialogRunner(this)) {}
  ~ScopedDialogRunner() override { SetCurrentDialogRunner(previous_); }
  ScopedDialogRunner(const ScopedDialogRunner&) = delete;
  ScopedDialogRunner& operator=(const ScopedDialogRunner&) = delete;

 private:
  DialogRunner* previous_;
};

// Shows the dialog through the current runner.
TModalResult ShowDialog(TDialogForm& dialog);
bool ChooseFile(const FileDialogRequest& request, std::string& file_name);

// Presses a push button as a click would: only when it is enabled; true when it
// was pressed.
bool Press(TQyAqua* button);

}  // namespace quarno
