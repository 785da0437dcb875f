// The script editor's text area: the highlighting editor with the script
// language's keyword highlighter. Kept behind this small interface because
// the editor's headers and the dialog controls' headers each define their
// own notification type and cannot meet in one file.
#pragma once

#include <functional>
#include <string>

#include <QStringList>
#include <QWidget>

namespace quarno {

class TScriptMemo {
 public:
  // Creates the editor and its highlighter as children of the parent.
  explicit TScriptMemo(QWidget* parent);

  QWidget* Widget() const { return edit_; }
  QObject* Highlighter() const { return highlighter_; }

  QStringList Lines() const;
  int LineCount() const;
  void Append(const QString& line);
  void Clear();
  // Raise the editor's file errors; the text is unchanged when loading fails.
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;
  // Whether the highlighter colours the word as a command or variable.
  bool IsKeyword(const QString& word) const;

  // Called after every edit the user makes.
  void SetOnChange(std::function<void()> on_change);

 private:
  QWidget* edit_;
  QObject* highlighter_;
};

}  // namespace quarno
