/*
 * Wraps the code editor and its highlighter behind plain Qt types. The constructor makes both and
 * stores them as QWidget and QObject, and the other methods cast back to reach the editor's line
 * store. Text changed through that store is followed by a viewport update so that it gets drawn.
 */
#include "app/windows/script_memo.hpp"

#include "viewers/text/code_edit.hpp"
#include "viewers/text/highlighters/general_highlighter.hpp"

namespace quarno {

namespace {

// Valid only for edit_, which the constructor fills with a TCodeEdit and no method reassigns.
TCodeEdit& Edit(QWidget* widget) { return *static_cast<TCodeEdit*>(widget); }

}  // namespace

TScriptMemo::TScriptMemo(QWidget* parent) {
  auto* edit = new TCodeEdit(parent);
  edit->setObjectName("ScriptMemo");
  auto* highlighter = new TCodeGeneralHighlighter(parent);
  highlighter->setObjectName("CodeGeneralHighlighter1");
  ApplyScriptEditorSettings(*highlighter);
  edit->SetHighlighter(highlighter);
  edit_ = edit;
  highlighter_ = highlighter;
}

QStringList TScriptMemo::Lines() const {
  QStringList lines;
  auto& store = Edit(edit_).Lines();
  for (int i = 0; i < store.Count(); ++i) lines << store[i];
  return lines;
}

int TScriptMemo::LineCount() const { return Edit(edit_).Lines().Count(); }

void TScriptMemo::Append(const QString& line) {
  Edit(edit_).Lines().Add(line);
  edit_->update();
  Edit(edit_).viewport()->update();
}

void TScriptMemo::Clear() {
  Edit(edit_).SetText({});
  // LineCount has to be 0 after this, since the form disables Run Script on that count.
  Edit(edit_).Lines().Clear();
  Edit(edit_).viewport()->update();
}

void TScriptMemo::LoadFromFile(const std::string& path) {
  Edit(edit_).Lines().LoadFromFile(path);
  Edit(edit_).viewport()->update();
}

void TScriptMemo::SaveToFile(const std::string& path) const {
  Edit(edit_).Lines().SaveToFile(path);
}

bool TScriptMemo::IsKeyword(const QString& word) const {
  // Upper-cased first, so "open" is looked up as "OPEN".
  return static_cast<TCodeGeneralHighlighter*>(highlighter_)->IsKeywordText(word.toUpper());
}

void TScriptMemo::SetOnChange(std::function<void()> on_change) {
  Edit(edit_).Model().OnChange = std::move(on_change);
}

}  // namespace quarno
