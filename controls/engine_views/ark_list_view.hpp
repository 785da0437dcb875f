// The engine's member list, one row per member, in nine columns: "Name",
// "Size", "Type", "Modified", "Comp", "Ratio", "CRC", "Path", "Archive File".
// Bound to an engine, which it only reads.
#pragma once

#include <string>

#include <QTreeWidget>

namespace quarno {

class TArkDir;

class TArkListView : public QTreeWidget {
  Q_OBJECT

 public:
  // More members than this are loaded only when the user agrees.
  static constexpr int kLargeListRows = 500;
  enum Column {
    kNameColumn, kSizeColumn, kTypeColumn, kModifiedColumn, kCompColumn, kRatioColumn,
    kCrcColumn, kPathColumn, kArchiveColumn
  };

  explicit TArkListView(QWidget* parent = nullptr);

  TArkDir* ArkitDir() const { return ark_dir_; }
  void SetArkitDir(TArkDir* engine) { ark_dir_ = engine; }

  // Refills the rows from the engine's member list.
  void ReloadContents();

  // The text of a cell (row and column from 0), for the window and tests.
  std::string CellText(int row, int column) const;
  // A row's folder inside its archive as the engine holds it ("tree\src\"); the
  // "Path" cell shows it with this system's separator.
  static std::string StoredPath(const QTreeWidgetItem& row);
  int RowCount() const { return topLevelItemCount(); }

 private:
  void FitShortColumns();

  TArkDir* ark_dir_ = nullptr;
};

// The question asked before loading a long list.
extern const char* const kLargeListQuestion;

}  // namespace quarno
