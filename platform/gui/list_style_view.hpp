// The icon, small-icon and list styles of a report list. The report (a tree
// view with columns) stays the list of record: its owner fills it, reads its
// selection and listens to its signals. In the other styles this view lies
// over the report, shows the same rows from the same model with the same
// selection, and hands the report what its owner listens to: clicks,
// double-clicks, the context menu, keys other than movement, drags.
#pragma once

#include <functional>
#include <utility>

#include <QListView>

namespace quarno {

// In the order the list view styles are stored: 0 icon, 1 small icon, 2 list,
// 3 report.
enum class TListStyle { Icon, SmallIcon, List, Report };

class TListStyleView : public QListView {
  Q_OBJECT

 public:
  explicit TListStyleView(QAbstractItemView* report);

  TListStyle Style() const { return style_; }
  // Report hides this view; the others lay it over the report. A picture
  // size (and cell size) other than the style's own may be given, as
  // thumbnails need.
  void SetStyle(TListStyle style, QSize icon_size = {}, QSize cell_size = {});
  // True while a style other than report is drawn.
  bool Active() const { return style_ != TListStyle::Report; }
  QAbstractItemView* Report() const { return report_; }

  // The first and last rows in view, -1 and -1 when none is.
  std::pair<int, int> VisibleRows() const;
  // Opens the caption editor of a row here (the report's owner decides
  // whether it may).
  bool EditIndex(const QModelIndex& index) { return edit(index, AllEditTriggers, nullptr); }
  bool Editing() const { return state() == EditingState; }

  // A drag out of the list; without it nothing is dragged.
  std::function<void()> OnStartDrag;
  // A double-click on a row; true when it was dealt with, else the report's
  // doubleClicked signal is given it.
  std::function<bool(const QModelIndex& index, Qt::KeyboardModifiers modifiers)> OnDoubleClick;
  // Before the rows in view are painted (a list that fetches rows lazily
  // fetches them here).
  std::function<void()> OnBeforePaint;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions actions) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Takes the report's model and selection (again, when it got new ones).
  void Attach();
  // Keys that move within the list stay here; the rest go to the report.
  bool KeepsKey(const QKeyEvent& event) const;

  QAbstractItemView* report_;
  TListStyle style_ = TListStyle::Report;
  // The sizes the owner asked for (invalid: the style's own).
  QSize icon_size_, cell_size_;
  // The report's own scroll bar policies, given back in report style.
  std::pair<Qt::ScrollBarPolicy, Qt::ScrollBarPolicy> report_bars_{Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded};
  bool bars_taken_ = false;
};

}  // namespace quarno
