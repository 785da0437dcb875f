// The script editor: a script of archive commands in the highlighting editor,
// menus that append a ready-made line for every command, and "Run Script",
// which hands the editor's lines (saved or not) to the script interpreter.
#pragma once

#include <QMenu>
#include <QMenuBar>

#include "app/dialogs/dialog_base.hpp"
#include "app/windows/script_memo.hpp"

namespace quarno {

class TArkDir;

class TScriptForm : public TQuarnoDialog {
 public:
  explicit TScriptForm(QWidget* parent = nullptr);

  QLineEdit* ScriptEdit;
  TQyAqua* BrowseButton;
  TScriptMemo ScriptMemo;
  QMenuBar* MainMenu;
  QMenu* FileMenu;
  QMenu* ActionMenu;

  // The menu item of a caption path ("File/Save As...", "Action/Archives/Add").
  QAction* Item(const QString& path) const;
  // The editor's lines, as the interpreter receives them.
  QStringList ScriptLines() const;

  // "Run Script" is enabled exactly when the script has a line.
  void CheckChange();
  void NewScript();
  void OpenScript();
  void SaveScript();
  void SaveScriptAs();
  void AppendLine(const QString& line);

 private:
  void BuildMenus();
  void LoadScript(const std::string& file_name);
  void SaveTo(const std::string& file_name);
};

// Opens the editor; on "Run Script" runs its lines for the engine (on a private
// one: the engine's archive 0 is the script's archive until the script opens
// one) and returns true; whole, when given, tells whether the script ran whole.
bool RunScriptEditor(QWidget* owner, TArkDir& engine, bool* whole = nullptr);

}  // namespace quarno
