// The engine's member list, one row per member, in nine columns: "Name",
// "Size", "Type", "Modified", "Comp", "Ratio", "CRC", "Path", "Archive File".
// Bound to an engine, which it only reads; the rows are made from the engine's
// records as they are drawn (TArkListModel).
#pragma once

#include <string>
#include <vector>

#include <QTreeView>

#include "controls/engine_views/ark_list_model.hpp"

#include "platform/gui/list_style_view.hpp"

namespace quarno {

class TArkDir;

class TArkListView : public QTreeView {
  Q_OBJECT

 public:
  // More members than this are loaded only when the user agrees.
  static constexpr int kLargeListRows = 500;
  using Column = TArkListModel::Column;
  static constexpr Column kNameColumn = TArkListModel::kNameColumn;
  static constexpr Column kSizeColumn = TArkListModel::kSizeColumn;
  static constexpr Column kTypeColumn = TArkListModel::kTypeColumn;
  static constexpr Column kModifiedColumn = TArkListModel::kModifiedColumn;
  static constexpr Column kCompColumn = TArkListModel::kCompColumn;
  static constexpr Column kRatioColumn = TArkListModel::kRatioColumn;
  static constexpr Column kCrcColumn = TArkListModel::kCrcColumn;
  static constexpr Column kPathColumn = TArkListModel::kPathColumn;
  static constexpr Column kArchiveColumn = TArkListModel::kArchiveColumn;

  explicit TArkListView(QWidget* parent = nullptr);

  TArkDir* ArkitDir() const { return model_->ArkitDir(); }
  void SetArkitDir(TArkDir* engine) { model_->SetArkitDir(engine); }
  TArkListModel& Model() { return *model_; }
  const TArkListModel& Model() const { return *model_; }

  // Shows the engine's member list afresh.
  void ReloadContents();

  // The text of a cell (row and column from 0), for the window and tests.
  std::string CellText(int row, int column) const;
  // A row's folder inside its archive as the engine holds it ("tree\src\"); the
  // "Path" cell shows it with this system's separator.
  std::string StoredPath(int row) const;
  int RowCount() const { return model_->rowCount(); }

  // The selected rows, top to bottom.
  std::vector<int> SelectedRows() const;
  bool IsRowSelected(int row) const;
  // The places in the engine's list of the members the selected rows show,
  // top to bottom: what a command hands the engine.
  std::vector<int> SelectedMemberIndexes() const;
  // Selects or deselects whole rows, leaving the others as they are.
  void SetRowsSelected(const std::vector<int>& rows, bool selected);
  void SetRowSelected(int row, bool selected) { SetRowsSelected({row}, selected); }
  // Selects the rows not selected and deselects the others.
  void InvertRowSelection();
  // Where a row stands in the viewport (empty when it is out of the list).
  QRect RowRect(int row) const;

  // The drawn style; every style but report is drawn by StyleView over the
  // same rows and selection.
  TListStyle ViewStyle() const { return styles_->Style(); }
  void SetViewStyle(TListStyle style) { styles_->SetStyle(style); }
  TListStyleView* StyleView() const { return styles_; }

 private:
  void FitShortColumns();
  // One flag per row: whether it is selected.
  std::vector<char> SelectionMarks() const;
  // Makes the selection exactly the rows marked.
  void SelectMarked(const std::vector<char>& marks);

  TArkListModel* model_;  // a child of the view
  TListStyleView* styles_;
};

// The question asked before loading a long list.
extern const char* const kLargeListQuestion;

}  // namespace quarno
