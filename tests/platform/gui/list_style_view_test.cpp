// The icon, small-icon and list styles drawn over a report: the rows and the
// selection are the report's, and what the report's owner listens to still
// reaches it from the drawn style.
#include "platform/gui/list_style_view.hpp"

#include <vector>

#include <QApplication>
#include <QContextMenuEvent>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include "tests/support/mouse_events.hpp"
#include "tests/support/qt_test_app.hpp"

namespace quarno {
namespace {

// Sets up a report of 60 rows and three columns with the style view on top. The members' order
// matters: the style view is built on an existing report, and the model outlives both. The style
// view is created before SetUp gives the report its model, so it has to pick the model up
// afterwards.
class ListStyleViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_.setColumnCount(3);
    for (int row = 0; row < 60; ++row) {
      QList<QStandardItem*> cells;
      // Names are padded to two digits, item00 to item59, so the first one that starts with
      // "item4" is row 40.
      cells << new QStandardItem(QString("item%1").arg(row, 2, 10, QLatin1Char('0')))
            << new QStandardItem(QString::number(row * 10)) << new QStandardItem("type");
      model_.appendRow(cells);
    }
    report_.setModel(&model_);
    report_.setSelectionMode(QAbstractItemView::ExtendedSelection);
    report_.setSelectionBehavior(QAbstractItemView::SelectRows);
    report_.resize(400, 300);
    report_.show();
  }
  QModelIndex Row(int row) { return model_.index(row, 0); }
  // The point is in the coordinates of the style view's viewport, where the mouse events are sent,
  // and it holds only for the current style and scroll position.
  QPoint Centre(int row) { return styles_->visualRect(Row(row)).center(); }

  QStandardItemModel model_;
  QTreeView report_;
  TListStyleView* styles_ = new TListStyleView(&report_);
};

TEST_F(ListStyleViewTest, EachStyleLaysTheRowsOutItsOwnWayOverTheReport) {
  const struct {
    TListStyle style;
    QListView::ViewMode mode;
    int icon;
    bool second_to_the_right;  // else below the first
  } cases[] = {
      {TListStyle::Icon, QListView::IconMode, 32, true},
      {TListStyle::SmallIcon, QListView::ListMode, 16, true},
      {TListStyle::List, QListView::ListMode, 16, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    styles_->SetStyle(c.style);
    EXPECT_TRUE(styles_->isVisible());
    EXPECT_EQ(styles_->geometry(), report_.rect());
    EXPECT_EQ(styles_->viewMode(), c.mode);
    EXPECT_EQ(styles_->iconSize(), QSize(c.icon, c.icon));
    // Focus given to the report lands on the drawn style while that covers it.
    EXPECT_EQ(report_.focusProxy(), styles_);
    const QRect first = styles_->visualRect(Row(0)), second = styles_->visualRect(Row(1));
    // Each row fills its cell, so names are cut only where the cell ends.
    EXPECT_GE(first.width(), styles_->gridSize().width() - 2);
    EXPECT_GE(first.height(), styles_->gridSize().height() - 2);
    if (c.second_to_the_right) {
      // Icon and SmallIcon fill a line from left to right, so row 1 stands beside row 0; List
      // fills a column downwards first, so row 1 stands under it.
      EXPECT_GT(second.left(), first.left());
      EXPECT_EQ(second.top(), first.top());
    } else {
      EXPECT_EQ(second.left(), first.left());
      EXPECT_GT(second.top(), first.top());
    }
  }
  // The report's scroll bars would stand over the drawn style; they come
  // back with the report.
  EXPECT_EQ(report_.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // Going back to Report undoes what the other styles changed on the report: the cover, the focus
  // proxy and the scroll bar policy.
  styles_->SetStyle(TListStyle::Report);
  EXPECT_FALSE(styles_->isVisible());
  EXPECT_EQ(report_.focusProxy(), nullptr);
  EXPECT_EQ(report_.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

  // The view follows the report when it is resized.
  styles_->SetStyle(TListStyle::Icon);
  // No SetStyle call follows the resize, so the style view has to notice the report's new size by
  // itself.
  report_.resize(500, 200);
  EXPECT_EQ(styles_->geometry(), report_.rect());
}

TEST_F(ListStyleViewTest, RowsInViewAreFoundInEveryStyle) {
  for (TListStyle style : {TListStyle::Icon, TListStyle::SmallIcon, TListStyle::List}) {
    SCOPED_TRACE(static_cast<int>(style));
    styles_->SetStyle(style);
    styles_->scrollToTop();
    // Both ends are row numbers and the last one is included, as the check for 59 after scrolling
    // to the end shows.
    auto [first, last] = styles_->VisibleRows();
    EXPECT_EQ(first, 0);
    EXPECT_GT(last, 0);
    EXPECT_LT(last, 59);  // 60 rows do not fit in 400 x 300
    styles_->scrollTo(Row(59));
    std::tie(first, last) = styles_->VisibleRows();
    EXPECT_GT(first, 0);
    EXPECT_EQ(last, 59);
    // The first row found must really touch the viewport, though it may be partly scrolled out.
    EXPECT_TRUE(styles_->viewport()->rect().intersects(styles_->visualRect(Row(first))));
  }
  // With no rows at all there is no valid range, and both ends are -1.
  model_.removeRows(0, model_.rowCount());
  EXPECT_EQ(styles_->VisibleRows(), std::make_pair(-1, -1));
}

TEST_F(ListStyleViewTest, ClicksSelectWholeRowsOfTheReport) {
  styles_->SetStyle(TListStyle::Icon);
  testing::Click(*styles_->viewport(), Centre(3));
  // isRowSelected asks for the whole row, so a click that selected only the name cell would fail
  // here.
  EXPECT_TRUE(report_.selectionModel()->isRowSelected(3, QModelIndex()));
  EXPECT_EQ(report_.currentIndex().row(), 3);
  QTest::mouseClick(styles_->viewport(), Qt::LeftButton, Qt::ControlModifier, Centre(5));
  // Control adds to the selection: rows 3 and 5 are both selected now.
  EXPECT_EQ(report_.selectionModel()->selectedRows().size(), 2);
  // And what the report selects shows here.
  report_.selectionModel()->select(Row(7), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // The reverse direction: row 7 was selected through the report's selection model and must be
  // seen through the style view's own.
  EXPECT_TRUE(styles_->selectionModel()->isSelected(Row(7)));
}

TEST_F(ListStyleViewTest, DoubleClicksReachTheReportUnlessTheOwnerTakesThem) {
  styles_->SetStyle(TListStyle::SmallIcon);
  std::vector<int> reported;
  // Listens to the report's signal and not the style view's, since that is where the owner is
  // connected.
  QObject::connect(&report_, &QAbstractItemView::doubleClicked,
                   [&](const QModelIndex& index) { reported.push_back(index.row()); });
  testing::DoubleClick(*styles_->viewport(), Centre(2));
  EXPECT_EQ(reported, std::vector<int>{2});

  std::vector<int> taken;
  // Returning true marks the double click as taken, so the report does not signal it and
  // `reported` keeps only row 2.
  styles_->OnDoubleClick = [&](const QModelIndex& index, Qt::KeyboardModifiers) {
    taken.push_back(index.row());
    return true;
  };
  testing::DoubleClick(*styles_->viewport(), Centre(4));
  EXPECT_EQ(taken, std::vector<int>{4});
  EXPECT_EQ(reported, std::vector<int>{2});
}

TEST_F(ListStyleViewTest, MovementKeysStayAndTheOthersGoToTheReport) {
  styles_->SetStyle(TListStyle::Icon);
  styles_->setFocus();
  // Makes row 0 the current one, so that a single step to the right has to end on row 1.
  testing::Click(*styles_->viewport(), Centre(0));
  // Right moves to the next icon of the row, as the icons are laid out.
  QTest::keyClick(styles_, Qt::Key_Right);
  EXPECT_EQ(report_.currentIndex().row(), 1);

  std::vector<int> activated;
  QObject::connect(&report_, &QAbstractItemView::activated,
                   [&](const QModelIndex& index) { activated.push_back(index.row()); });
  // Return is no movement key, so it is passed on, and the report activates its own current row,
  // which the arrow key has just moved to 1.
  QTest::keyClick(styles_, Qt::Key_Return);
  EXPECT_EQ(activated, std::vector<int>{1});
  // Type-ahead is the report's: "item40" is found by its first letters.
  QTest::keyClicks(styles_, "item4");
  // The five keys have to add up to one search text; rows 0 to 39 begin with "item0" to "item3"
  // and do not match it.
  EXPECT_EQ(report_.currentIndex().row(), 40);
}

TEST_F(ListStyleViewTest, TheContextMenuIsTheReports) {
  report_.setContextMenuPolicy(Qt::CustomContextMenu);
  std::vector<QPoint> asked;
  QObject::connect(&report_, &QWidget::customContextMenuRequested, [&](QPoint at) { asked.push_back(at); });
  styles_->SetStyle(TListStyle::List);
  const QPoint at = Centre(1);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, styles_->viewport()->mapToGlobal(at));
  QApplication::sendEvent(styles_->viewport(), &event);
  ASSERT_EQ(asked.size(), 1u);
  // The two viewports need not start at the same place, as the report has a header above its rows,
  // so the points are compared on the screen and not by their local values.
  EXPECT_EQ(report_.viewport()->mapToGlobal(asked[0]), styles_->viewport()->mapToGlobal(at));
}

TEST_F(ListStyleViewTest, DragsAreTheOwnersAndNeverMoveIcons) {
  report_.setDragEnabled(true);
  int drags = 0;
  // Replaces the view's own drag with a counter, so no real drag and drop loop starts during the
  // test.
  styles_->OnStartDrag = [&] { ++drags; };
  styles_->SetStyle(TListStyle::Icon);
  const QRect before = styles_->visualRect(Row(0));
  QWidget& rows = *styles_->viewport();
  testing::Press(rows, Centre(0));
  // One pixel beyond the start distance is enough to begin a drag; the longer move after it
  // belongs to the same press and must not count as a second one.
  testing::Drag(rows, Centre(0) + QPoint(QApplication::startDragDistance() + 1, 0));
  testing::Drag(rows, Centre(0) + QPoint(60, 40));
  testing::Release(rows, Centre(0) + QPoint(60, 40));
  EXPECT_EQ(drags, 1);
  // A QListView in icon mode lets items be dragged to new places by default, so the first icon's
  // rectangle must be unchanged.
  EXPECT_EQ(styles_->visualRect(Row(0)), before);
}

}  // namespace
}  // namespace quarno
