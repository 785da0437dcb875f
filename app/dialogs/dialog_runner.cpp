/*
 * Answers dialogs and file choosers either through Qt's modal calls or from queues of prepared
 * scripts and file answers. The free functions pass their requests to the current runner, held in
 * one pointer that stands for the modal runner while it is null. For Qt, a file request's filter
 * is converted first, and the type the user ends on then helps to complete the chosen name.
 */
#include "app/dialogs/dialog_runner.hpp"

#include <QFileDialog>

#include "app/dialogs/save_name.hpp"
#include "controls/aqua/aqua_button.hpp"

namespace quarno {
namespace {

DialogRunner* g_runner = nullptr;

// "ZIP Archive (*.zip)|*.zip|..." to the toolkit's "ZIP Archive (*.zip);;...":
// the shown halves are kept, the pattern halves follow from them.
QString ToolkitFilter(const std::string& filter) {
  QStringList shown;
  const QStringList parts = QString::fromStdString(filter).split('|');
  // Parts are read in pairs, and a last part without a partner is dropped. "Web Page
  // (*.htm;*.html)|*.htm;*.html" becomes "Web Page (*.htm *.html)", as Qt separates patterns by
  // spaces.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    QString name = parts[i];
    const int open = name.indexOf('(');
    if (open >= 0) name = name.left(open).trimmed();
    shown << name + " (" + patterns + ")";
  }
  return shown.join(";;");
}

}  // namespace

TModalResult ModalDialogRunner::Run(TDialogForm& dialog) { return dialog.ShowModal(); }

bool ModalDialogRunner::ChooseFile(const FileDialogRequest& request, std::string& file_name) {
  const QString title = QString::fromStdString(request.title);
  const QString start = QString::fromStdString(file_name);
  const QString filter = ToolkitFilter(request.filter);
  const QStringList entries = filter.split(QStringLiteral(";;"));
  // The type list starts on the type of the default extension.
  const int first = FilterEntryOf(request.filter, request.default_ext);
  // Qt starts on this entry and writes back the one the user ends on, so its position can be
  // looked up afterwards.
  QString entry = first >= 0 && first < entries.size() ? entries[first] : QString();
  QString chosen = request.kind == FileDialogKind::kSave
                       ? QFileDialog::getSaveFileName(nullptr, title, start, filter, &entry)
                       : QFileDialog::getOpenFileName(nullptr, title, start, filter, &entry);
  if (chosen.isEmpty()) return false;
  // A name typed without its type takes the type chosen in the list, not
  // the one the list started on.
  file_name = SavedName(request, chosen.toStdString(), static_cast<int>(entries.indexOf(entry)));
  return true;
}

TModalResult ScriptedDialogRunner::Run(TDialogForm& dialog) {
  shown_.push_back(dialog.ClassName());
  dialog.setResult(mrNone);
  dialog.show();
  if (scripts_.empty()) {
    dialog.done(mrCancel);
    return mrCancel;
  }
  // Taken off the queue before it runs, so a dialog opened from within the script gets the next
  // script.
  Script script = std::move(scripts_.front());
  scripts_.pop_front();
  script(dialog);
  const TModalResult result = dialog.isVisible() ? mrNone : dialog.result();
  if (dialog.isVisible()) dialog.hide();
  return result;
}

bool ScriptedDialogRunner::ChooseFile(const FileDialogRequest& request,
                                      std::string& file_name) {
  file_requests_.push_back(request);
  if (files_.empty()) return false;
  FileAnswer answer = std::move(files_.front());
  files_.pop_front();
  if (answer.ok) file_name = answer.name;
  return answer.ok;
}

DialogRunner& CurrentDialogRunner() {
  static ModalDialogRunner modal;
  return g_runner ? *g_runner : modal;
}

DialogRunner* SetCurrentDialogRunner(DialogRunner* runner) {
  DialogRunner* previous = g_runner;
  g_runner = runner;
  return previous;
}

TModalResult ShowDialog(TDialogForm& dialog) { return CurrentDialogRunner().Run(dialog); }

bool ChooseFile(const FileDialogRequest& request, std::string& file_name) {
  return CurrentDialogRunner().ChooseFile(request, file_name);
}

bool Press(TQyAqua* button) {
  // isVisibleTo ignores whether the window itself is shown, but refuses a button on a hidden
  // panel. An enabled button without a handler still counts as pressed.
  if (button == nullptr || !button->Enabled() || !button->isVisibleTo(button->window())) {
    return false;
  }
  if (button->OnClick) button->OnClick(button);
  return true;
}

}  // namespace quarno
