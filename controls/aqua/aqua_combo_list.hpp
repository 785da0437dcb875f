// The aqua pick list: a closed field that opens a list of Items below itself,
// at most eight rows, with the row under the pointer lit.
#pragma once

#include "controls/aqua/aqua_pick_list.hpp"

namespace quarno {

class TQyAquaComboList : public TQyAquaPickList {
  Q_OBJECT

 public:
  static constexpr int kMaxRows = 8;

  explicit TQyAquaComboList(QWidget* parent = nullptr);

  // Hot tracking: the row lit last (-1 when none) and the row height.
  int HotRow() const { return hot_row_; }
  int RowHeight() const { return row_height_; }
  // The pointer moved to height y over the list.
  void TrackHot(int y);

 protected:
  bool PreparePopup() override;
  void ItemsChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class AquaHotRowDelegate;
  int hot_row_ = -1;
  int hot_top_ = 0;
  int row_height_ = 13;
};

}  // namespace quarno
