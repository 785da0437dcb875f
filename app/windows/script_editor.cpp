/*
 * Lets the user write, load and save a script, then runs it. ScriptMemo holds the text and
 * ScriptEdit only the file name, so a run takes the editor's lines and does not read the file
 * again. Loading, clearing, appending and typing lead to CheckChange, which ties the Run button to
 * the line count. RunScriptEditor shows the form, copies its lines out once it is accepted and
 * passes them to the interpreter.
 */
#include "app/windows/script_editor.hpp"

#include "app/windows/script_lines.hpp"
#include "engine/script_interpreter.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/string_list.hpp"

namespace quarno {

namespace {

constexpr const char* kScriptFilter = "Script Files (*.aks)|*.aks";

}  // namespace

TScriptForm::TScriptForm(QWidget* parent)
    : TQuarnoDialog(parent, "TScriptForm", QString(kLongCaption) + "Script", 560, 440),
      ScriptMemo(this) {
  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName("MainMenu1");
  MainMenu->setGeometry(0, 0, 560, 24);
  BuildMenus();

  AddLabel(this, "Script Location:", 8, 34);
  ScriptEdit = AddEdit(this, "ScriptEdit", 8, 52, 460);
  BrowseButton = AddBrowse(this, "BrowseButton", ScriptEdit, FileDialogKind::kOpen,
                           kScriptFilter, 476, 52,
                           [this](const std::string& name) { LoadScript(name); });
  AddLabel(this, "Script:", 8, 82);
  ScriptMemo.Widget()->setGeometry(8, 100, 544, 294);
  ScriptMemo.SetOnChange([this] { CheckChange(); });

  AddOkCancel("Run Script", 404);
  // Called by hand after AddOkCancel, because it touches ok_; an empty script starts with the
  // button disabled.
  CheckChange();
}

void TScriptForm::BuildMenus() {
  FileMenu = MainMenu->addMenu("File");
  FileMenu->addAction("New Script...", this, [this] { NewScript(); });
  FileMenu->addAction("Open Script...", this, [this] { OpenScript(); });
  FileMenu->addAction("Save Archive...", this, [this] { SaveScript(); });
  FileMenu->addAction("Save As...", this, [this] { SaveScriptAs(); });
  FileMenu->addSeparator();
  FileMenu->addAction("Close", this, [this] { CloseWith(mrCancel); });

  ActionMenu = MainMenu->addMenu("Action");
  QMenu* group = nullptr;
  for (const auto& insertion : ScriptInsertions()) {
    // A changed group name opens the next submenu: the ten Archives rows share one, and the first
    // Options row starts another.
    if (!group || group->title() != insertion.group) group = ActionMenu->addMenu(insertion.group);
    // Copied into the action, since the lambda runs long after this loop has ended.
    const QString line = QString::fromUtf8(insertion.line);
    group->addAction(insertion.caption, this, [this, line] { AppendLine(line); });
  }
}

// Walks the caption path one level at a time: for "File/Save As..." it finds File on the menu bar,
// then searches that menu's actions. A missing name, or a further name below an item without a
// submenu, gives null.
QAction* TScriptForm::Item(const QString& path) const {
  QList<QAction*> actions = MainMenu->actions();
  QAction* found = nullptr;
  for (const QString& name : path.split('/')) {
    if (found) {
      if (!found->menu()) return nullptr;
      actions = found->menu()->actions();
    }
    found = nullptr;
    for (QAction* action : actions) {
      if (action->text() == name) found = action;
    }
    if (!found) return nullptr;
  }
  return found;
}

QStringList TScriptForm::ScriptLines() const { return ScriptMemo.Lines(); }

void TScriptForm::CheckChange() { ok_->setEnabled(ScriptMemo.LineCount() > 0); }

void TScriptForm::AppendLine(const QString& line) {
  ScriptMemo.Append(line);
  // Append changes the lines directly, not as a user's edit, so the button is brought up to date
  // here.
  CheckChange();
}

void TScriptForm::NewScript() {
  ScriptEdit->clear();
  ScriptMemo.Clear();
  CheckChange();
}

void TScriptForm::OpenScript() {
  std::string file_name = TextOf(ScriptEdit);
  if (!ChooseFile({FileDialogKind::kOpen, "Open", kScriptFilter, ".aks"}, file_name)) return;
  SetTextOf(ScriptEdit, file_name);
  LoadScript(file_name);
}

void TScriptForm::LoadScript(const std::string& file_name) {
  // A file that cannot be read leaves the script as it was and says why.
  try {
    ScriptMemo.LoadFromFile(file_name);
  } catch (const Exception& e) {
    ShowMessage(e.Message());
  }
  CheckChange();
}

void TScriptForm::SaveTo(const std::string& file_name) {
  try {
    ScriptMemo.SaveToFile(file_name);
  } catch (const Exception& e) {
    ShowMessage(e.Message());
  }
}

void TScriptForm::SaveScript() {
  if (TextOf(ScriptEdit).empty()) {
    SaveScriptAs();
    return;
  }
  SaveTo(TextOf(ScriptEdit));
}

void TScriptForm::SaveScriptAs() {
  // A copy of the name, so cancelling the dialog leaves ScriptEdit unchanged.
  std::string file_name = TextOf(ScriptEdit);
  if (!ChooseFile({FileDialogKind::kSave, "Save As", kScriptFilter, ".aks"}, file_name)) return;
  SetTextOf(ScriptEdit, file_name);
  SaveTo(file_name);
}

bool RunScriptEditor(QWidget* owner, TArkDir& engine, bool* whole) {
  TScriptForm form(owner);
  if (ShowDialog(form) != mrOk) return false;
  TStringList lines;
  for (const QString& line : form.ScriptLines()) lines.Add(line.toStdString());
  const bool ran_whole = RunScriptFor(engine, &lines);
  // Written only after a run: on cancel the caller's value stays as it was. The true returned
  // below says that the script was started, not that it ran whole.
  if (whole) *whole = ran_whole;
  return true;
}

}  // namespace quarno
