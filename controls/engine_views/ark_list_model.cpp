/*
 * Presents an archive engine's records as a table without copying them. members_ maps each row to
 * a record's index in the engine's Contents, so sorting and removing rows rearrange that map and
 * leave the records alone. SetArkitDir picks the engine and empties the list, and ShowMembers
 * fills it after a listing. Cell texts, icons and roles find their record through MemberIndex,
 * which checks the row against the engine's present state at each call.
 */
#include "controls/engine_views/ark_list_model.hpp"

#include <algorithm>
#include <functional>

#include "controls/engine_views/qt_icon_provider.hpp"
#include "engine/ark_dir.hpp"
#include "platform/base/date_time.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno {

namespace {

// Indexed by column number, so the order must follow the model's column constants.
constexpr const char* kCaptions[TArkListModel::kColumnCount] = {
    "Name", "Size", "Type", "Modified", "Comp", "Ratio", "CRC", "Path", "Archive File"};

// Stored names keep their archive's separators; the user reads paths the way
// this system writes them.
QString DisplayPath(const std::string& stored) {
  QString shown = QString::fromStdString(stored);
  shown.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return shown;
}

QString Cell(const ContentType& member, int column) {
  switch (column) {
    case TArkListModel::kNameColumn: return QString::fromStdString(member.Name);
    case TArkListModel::kSizeColumn:
      // A size of zero is shown as unknown, not as an empty file.
      return member.Size == 0 ? QStringLiteral("?") : QString::number(member.Size);
    case TArkListModel::kTypeColumn:
      // A leading plus marks an encrypted member.
      return (member.Encrypted ? QStringLiteral("+") : QString()) + QString::fromStdString(member.TypeName);
    case TArkListModel::kModifiedColumn:
      return QString::fromStdString(DateTimeToStr(member.DateTime, Locale().FormatSettings()));
    case TArkListModel::kCompColumn:
      return member.PackedSize == 0 ? QStringLiteral("?") : QString::number(member.PackedSize);
    case TArkListModel::kRatioColumn:
      // The packed size is tested here and not the ratio, because without it the ratio says
      // nothing.
      return member.PackedSize == 0 ? QStringLiteral("?") : QString::number(member.Ratio) + QLatin1Char('%');
    case TArkListModel::kCrcColumn: return QString::fromStdString(member.CRC);
    case TArkListModel::kPathColumn: return DisplayPath(member.Path);
    case TArkListModel::kArchiveColumn: return QString::fromStdString(member.Archive);
    default: return {};
  }
}

}  // namespace

TArkListModel::TArkListModel(QObject* parent) : QAbstractTableModel(parent) {}

// Keeps a plain pointer and does not take ownership; the engine must outlive its use here or be
// replaced first. Null is allowed and gives an empty list.
void TArkListModel::SetArkitDir(TArkDir* engine) {
  beginResetModel();
  ark_dir_ = engine;
  members_.clear();
  icons_.clear();
  endResetModel();
}

void TArkListModel::ShowMembers(int count) {
  beginResetModel();
  // The count is the engine's; the rows are never more than the records there are.
  const int records = ark_dir_ ? static_cast<int>(ark_dir_->Contents.size()) : 0;
  // If the engine reports 10 but holds 7 records, 7 rows are shown; a negative count gives none.
  count = std::clamp(count, 0, records);
  members_.resize(static_cast<size_t>(count));
  // A fresh listing starts in the engine's order, with row i showing record i.
  for (int i = 0; i < count; ++i) members_[static_cast<size_t>(i)] = i;
  members_.shrink_to_fit();
  // The engine's icon cache is made afresh with each listing.
  icons_.clear();
  endResetModel();
}

// Gives -1 without an engine, for a row outside the list, and for a record the engine no longer
// has. Other methods rely on that instead of checking again.
int TArkListModel::MemberIndex(int row) const {
  if (!ark_dir_ || row < 0 || row >= static_cast<int>(members_.size())) return -1;
  const int member = members_[static_cast<size_t>(row)];
  // The engine may have listed afresh since; a row never reads past its list.
  if (member >= std::min(ark_dir_->ContentCount, static_cast<int>(ark_dir_->Contents.size()))) return -1;
  return member;
}

// The pointer leads into the engine's own list, so use it at once and do not keep it across a new
// listing.
const ContentType* TArkListModel::Member(int row) const {
  const int member = MemberIndex(row);
  return member < 0 ? nullptr : &ark_dir_->Contents[static_cast<size_t>(member)];
}

QString TArkListModel::CellText(int row, int column) const {
  const ContentType* member = Member(row);
  return member ? Cell(*member, column) : QString();
}

// order[i] names the old row that moves to row i, and it must hold each row exactly once; a list
// of another length is ignored. With {2, 0, 1} old row 2 becomes row 0, so new_row is {1, 2, 0}.
void TArkListModel::Reorder(const std::vector<int>& order) {
  if (order.size() != members_.size()) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Read after the signal above, because views save their selection as persistent indexes in
  // answer to it.
  const QModelIndexList before = persistentIndexList();
  // Where each old row went, so the view's selection and current row follow.
  std::vector<int> new_row(order.size());
  std::vector<int> members(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    new_row[static_cast<size_t>(order[i])] = static_cast<int>(i);
    members[i] = members_[static_cast<size_t>(order[i])];
  }
  members_ = std::move(members);
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& index : before) {
    after << this->index(new_row[static_cast<size_t>(index.row())], index.column());
  }
  // Must come before layoutChanged, at which the views restore their state from these indexes.
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Takes rows out of the list alone; the engine's records stay. The rows may come in any order,
// with repeats or out of range.
void TArkListModel::RemoveListRows(std::vector<int> rows) {
  const int count = static_cast<int>(members_.size());
  rows.erase(std::remove_if(rows.begin(), rows.end(), [count](int row) { return row < 0 || row >= count; }),
             rows.end());
  // Descending order keeps the rows still to be removed at their old numbers, and unique needs
  // equal rows side by side.
  std::sort(rows.begin(), rows.end(), std::greater<>());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // From the last row up, a run of neighbours at a time.
  for (size_t i = 0; i < rows.size();) {
    // For rows 5, 3, 2 the first pass removes 5 alone, and the second finds last 3 and first 2 and
    // removes both in one step.
    const int last = rows[i];
    int first = last;
    while (++i < rows.size() && rows[i] == first - 1) --first;
    // Qt takes both ends as included, while erase stops before its end, hence the + 1 below.
    beginRemoveRows({}, first, last);
    members_.erase(members_.begin() + first, members_.begin() + last + 1);
    endRemoveRows();
  }
}

int TArkListModel::rowCount(const QModelIndex& parent) const {
  // A table has no rows beneath its cells, so a valid parent gets 0.
  return parent.isValid() ? 0 : static_cast<int>(members_.size());
}

int TArkListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QIcon TArkListModel::Icon(int icon_index) const {
  // Icons come from a QtIconProvider; with another kind of provider the cast gives null and the
  // cell has no icon.
  const auto* icons = ark_dir_ ? dynamic_cast<const QtIconProvider*>(ark_dir_->IconProvider.get()) : nullptr;
  if (!icons || icon_index < 0 || icon_index >= static_cast<int>(icons->SmallImages().size())) return {};
  const auto at = static_cast<size_t>(icon_index);
  // Sized in one go to the provider's image count; an entry is built when first asked for, and a
  // null one means not built yet.
  if (icons_.size() <= at) icons_.resize(icons->SmallImages().size());
  if (icons_[at].isNull()) {
    // Both sizes in one icon: each style of the list picks the one it draws.
    QIcon icon;
    // LargeImages is read at the index checked against SmallImages, so the two lists must run in
    // parallel.
    for (const QIcon* image : {&icons->SmallImages()[at], &icons->LargeImages()[at]}) {
      for (const QSize& size : image->availableSizes()) icon.addPixmap(image->pixmap(size));
    }
    icons_[at] = icon;
  }
  return icons_[at];
}

QVariant TArkListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Views ask for many roles per cell; the ones not served here leave before the record is looked
  // up.
  switch (role) {
    case Qt::DisplayRole:
    case Qt::DecorationRole:
    case kIconIndexRole:
    case kStoredPathRole: break;
    default: return {};
  }
  const ContentType* member = Member(index.row());
  if (!member) return {};
  switch (role) {
    case Qt::DisplayRole: return Cell(*member, index.column());
    case Qt::DecorationRole: return index.column() == kNameColumn ? QVariant(Icon(member->IconIndex)) : QVariant();
    case kIconIndexRole: return member->IconIndex;
    // The path as the archive stores it, for code that must match it; the path column shows the
    // version with its separators changed.
    case kStoredPathRole: return QString::fromStdString(member->Path);
    default: return {};
  }
}

QVariant TArkListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount) {
    // The base class answers the rest, including the row numbers of a vertical header.
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return QString::fromLatin1(kCaptions[section]);
}

}  // namespace quarno
