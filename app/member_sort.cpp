#include "app/member_sort.hpp"

#include <algorithm>
#include <optional>

#include <QTreeWidget>

#include "controls/engine_views/ark_list_view.hpp"
#include "controls/furniture/smart_compare.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno {

namespace {

std::optional<long long> CellNumber(QString text, bool strip_last) {
  if (strip_last && !text.isEmpty()) text.chop(1);
  bool ok = false;
  const long long value = text.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

std::optional<double> CellDate(const QString& text) {
  TDateTime value = 0;
  if (!ReadSortDateTime(text.toStdString(), Locale().FormatSettings(), value)) return std::nullopt;
  return static_cast<double>(value);
}

// Values that could not be read sort lowest; two of them are equal.
template <typename T>
int CompareOptional(const std::optional<T>& a, const std::optional<T>& b) {
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  return *a < *b ? -1 : (*b < *a ? 1 : 0);
}

int Sign(int value) { return (value > 0) - (value < 0); }

bool IsValueColumn(int column) {
  return column == TArkListView::kSizeColumn || column == TArkListView::kCompColumn ||
         column == TArkListView::kRatioColumn || column == TArkListView::kModifiedColumn;
}

std::optional<double> CellValue(int column, const QString& text) {
  if (column == TArkListView::kModifiedColumn) return CellDate(text);
  if (auto n = CellNumber(text, column == TArkListView::kRatioColumn)) return static_cast<double>(*n);
  return std::nullopt;
}

}  // namespace

int CompareMemberCells(int column, const QString& a, const QString& b) {
  if (IsValueColumn(column)) return CompareOptional(CellValue(column, a), CellValue(column, b));
  return Sign(QString::localeAwareCompare(a, b));
}

void SortMemberRows(QTreeWidget& list, const TMemberSortState& state) {
  if (state.column < 0) return;
  const int column = state.column;
  const bool by_value = IsValueColumn(column);
  // Each cell is read once per row, not once per comparison.
  struct Keyed {
    QTreeWidgetItem* row;
    QString text;
    std::optional<double> value;
  };
  QList<QTreeWidgetItem*> rows = list.invisibleRootItem()->takeChildren();
  std::vector<Keyed> keyed;
  keyed.reserve(static_cast<size_t>(rows.size()));
  for (QTreeWidgetItem* row : rows) {
    const QString text = row->text(column);
    keyed.push_back({row, text, by_value ? CellValue(column, text) : std::nullopt});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& x, const Keyed& y) {
    const int order = by_value ? CompareOptional(x.value, y.value)
                               : QString::localeAwareCompare(x.text, y.text);
    return state.descending ? order > 0 : order < 0;
  });
  rows.clear();
  for (const Keyed& k : keyed) rows.push_back(k.row);
  list.addTopLevelItems(rows);
}

}  // namespace quarno
