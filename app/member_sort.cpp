/*
 * Turns the text of list cells into keys that can be compared and orders the rows by them.
 * SortMemberRows reads each row's cell once into a key, stable-sorts the keys and hands the model
 * the old row numbers in their new order. Value columns compare as numbers parsed from the shown
 * text, the others by locale collation. CompareMemberCells applies the same rules to a single
 * pair.
 */
#include "app/member_sort.hpp"

#include <algorithm>
#include <optional>

#include "controls/engine_views/ark_list_view.hpp"
#include "controls/furniture/smart_compare.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno {

namespace {

// With strip_last the final character goes before parsing, so "45%" reads as 45. Text with
// anything but blanks around the digits, such as "12 KB", gives no value.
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

void SortMemberRows(TArkListView& list, const TMemberSortState& state) {
  if (state.column < 0) return;
  const int column = state.column;
  const bool by_value = IsValueColumn(column);
  const TArkListModel& model = list.Model();
  // Each cell is made and read once per row, not once per comparison.
  struct Keyed {
    int row;
    QString text;
    std::optional<double> value;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(static_cast<size_t>(list.RowCount()));
  for (int row = 0; row < list.RowCount(); ++row) {
    QString text = model.CellText(row, column);
    std::optional<double> value = by_value ? CellValue(column, text) : std::nullopt;
    // The comparator reads only the value for these columns, so the text need not be kept.
    if (by_value) text.clear();
    keyed.push_back({row, std::move(text), value});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& x, const Keyed& y) {
    const int order = by_value ? CompareOptional(x.value, y.value)
                               : QString::localeAwareCompare(x.text, y.text);
    // Descending turns the test round instead of reversing the sorted list, so rows with equal
    // keys keep their present order in both directions.
    return state.descending ? order > 0 : order < 0;
  });
  // Holds old row numbers by new position: keys 30, 10, 20 in rows 0, 1, 2 give 1, 2, 0 when
  // ascending.
  std::vector<int> order;
  order.reserve(keyed.size());
  for (const Keyed& k : keyed) order.push_back(k.row);
  list.Model().Reorder(order);
}

}  // namespace quarno
