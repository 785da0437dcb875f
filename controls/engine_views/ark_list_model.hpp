// The engine's member list as an item model: one row per member in nine
// columns, each cell made from the engine's record when a view asks for it.
// The model keeps only which member each row shows, in the rows' order, so a
// list of 100,000 members costs no copy of them. Column 0 is the name with its
// icon, so a list view shows it as it stands.
#pragma once

#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QIcon>

namespace quarno {

class TArkDir;
struct ContentType;

class TArkListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    kNameColumn, kSizeColumn, kTypeColumn, kModifiedColumn, kCompColumn, kRatioColumn,
    kCrcColumn, kPathColumn, kArchiveColumn, kColumnCount
  };
  // A row's folder inside its archive as the engine holds it ("tree\src\");
  // the "Path" cell shows it with this system's separator.
  static constexpr int kStoredPathRole = Qt::UserRole + 1;
  // The member's number in the engine's icon cache.
  static constexpr int kIconIndexRole = Qt::UserRole + 2;

  explicit TArkListModel(QObject* parent = nullptr);

  TArkDir* ArkitDir() const { return ark_dir_; }
  // Drops the rows: they name members of the engine that was bound.
  void SetArkitDir(TArkDir* engine);

  // One row for each of the engine's first `count` members, in its order.
  void ShowMembers(int count);
  void Clear() { ShowMembers(0); }

  // The engine's record a row shows; null when the engine holds it no more.
  const ContentType* Member(int row) const;
  // The place in the engine's list of the member a row shows; -1 when the
  // engine holds it no more.
  int MemberIndex(int row) const;
  QString CellText(int row, int column) const;
  // Puts the rows in the order given: order[i] is the row that becomes row i.
  // Selections and the current row follow their rows.
  void Reorder(const std::vector<int>& order);
  // Takes the rows out of the list, not the members out of the engine.
  void RemoveListRows(std::vector<int> rows);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  QIcon Icon(int icon_index) const;

  TArkDir* ark_dir_ = nullptr;
  std::vector<int> members_;  // the engine's member number of each row
  // The cache's icons, small and large in one, made as rows first show them.
  mutable std::vector<QIcon> icons_;
};

}  // namespace quarno
