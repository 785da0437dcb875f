// Sorting the member list by a clicked column: names and texts by the locale's
// string order, sizes and ratios as numbers, dates by their value. A cell that
// holds no number ("?" for an unknown size, or nothing) sorts below every
// number instead of failing the whole sort.
#pragma once

#include <QString>

namespace quarno {

class TArkListView;

// -1, 0 or 1 for the cells a and b of the member list column `column`
// (TArkListView::Column), ascending.
int CompareMemberCells(int column, const QString& a, const QString& b);

// Which column the list is sorted by; a click on the same column again
// reverses the order, a new column sorts ascending.
struct TMemberSortState {
  int column = -1;
  bool descending = false;
  void Click(int clicked) {
    descending = clicked == column ? !descending : false;
    column = clicked;
  }
};

// Reorders the rows of a member list by the state's column (stable); the
// selected rows stay selected.
void SortMemberRows(TArkListView& list, const TMemberSortState& state);

}  // namespace quarno
