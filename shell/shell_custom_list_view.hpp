// The base of the explorer list view: a report list that can show a tiled
// picture behind its items, hide its scroll bars, and mark the sorted column
// with an arrow in its header. It knows nothing of the shell.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QTreeView>

namespace quarno {

enum TShellScrollBarStyle { ssNormal, ssFlat, ssNone };
enum TShellSortDirection { sdAsc, sdDesc };

class TShellCustomListView : public QTreeView {
  Q_OBJECT

 public:
  explicit TShellCustomListView(QWidget* parent = nullptr);

  const QPixmap& Background() const { return background_; }
  void SetBackground(const QPixmap& picture);
  TShellScrollBarStyle ScrollBarStyle() const { return scroll_bar_style_; }
  void SetScrollBarStyle(TShellScrollBarStyle style);
  int SortColumn() const { return sort_column_; }
  // A new column becomes the sorted one; the sorted column again turns the
  // direction round.
  virtual void SetSortColumn(int column);
  TShellSortDirection SortDirection() const { return sort_direction_; }
  virtual void SetSortDirection(TShellSortDirection direction);
  bool HotTrack() const { return hot_track_; }
  void SetHotTrack(bool on) { hot_track_ = on; }

  // Puts the arrow of the current direction on the sorted column.
  virtual void UpdateSortArrows();
  // The 10 x 10 arrows: the downward one for descending, the upward one for
  // ascending order.
  const QImage& SortArrow(TShellSortDirection direction) const {
    return direction == sdAsc ? arrow_up_ : arrow_down_;
  }
  // True while form loading sets properties (no toggling then).
  bool Loading = false;

 protected:
  virtual void CreateSortArrows();
  // Paints the tiled background over the viewport.
  virtual void DrawBackgroundItems(QPainter& painter);
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap background_;
  TShellScrollBarStyle scroll_bar_style_ = ssNormal;
  int sort_column_ = 0;
  TShellSortDirection sort_direction_ = sdAsc;
  bool hot_track_ = false;
  QImage arrow_down_, arrow_up_;
};

}  // namespace quarno
