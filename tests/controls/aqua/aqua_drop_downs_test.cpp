/*
 * Checks the aqua drop-downs: a combo list, a check list and a font combo, each a field with a
 * pop-up list. The tests open the pop-up, act on its list and look at the text, the index and the
 * order of the change and exit events. Heights follow from rows of 13 pixels plus 2 for the frame.
 * The closed field and the hot row are checked by sample pixels, and the last test sets items and
 * choice through the property bridge.
 */
#include <gtest/gtest.h>

#include "controls/aqua/aqua_check_list.hpp"
#include "controls/aqua/aqua_combo_list.hpp"
#include "controls/aqua/aqua_font_combo.hpp"
#include "platform/gui/gui_environment.hpp"
#include "platform/gui/property_bridge.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/mouse_events.hpp"
#include "tests/support/widget_pixels.hpp"

namespace quarno {
namespace {

using testing::PixelOf;

QStringList Numbers(int count) {
  QStringList items;
  for (int i = 0; i < count; ++i) items << QString("Item %1").arg(i);
  return items;
}

class AquaDropDownTest : public ::testing::Test {
 protected:
  // Rows 13 pixels high (the fixed measurer's line).
  ScopedGuiServices services;
};

// A resize below the minimum is raised to it in both directions, so 20 by 10 becomes 32 by 21.
TEST_F(AquaDropDownTest, SizeAndMinimumSize) {
  TQyAquaComboList combo;
  EXPECT_EQ(combo.size(), QSize(144, 25));
  combo.resize(20, 10);
  EXPECT_EQ(combo.size(), QSize(32, 21));
}

// The field and the drop button are painted as separate gels, silver and blue, so the same layer
// is sampled once in each to show where one ends and the other begins.
TEST_F(AquaDropDownTest, ClosedFieldAndArrowStripAtSamplePixels) {
  TQyAquaComboList combo;
  combo.SetBackgroundError(RGB(200, 200, 200));
  const QImage image = combo.Paint();
  const int w = 144;
  // Frame: bg darker 6 % along the bottom row; field top edge silver darker 60 %.
  EXPECT_EQ(PixelOf(image, 70, 24), RGB(188, 188, 188));
  EXPECT_EQ(PixelOf(image, 70, 0), Shade(clSilver, kDarker60));
  EXPECT_EQ(PixelOf(image, 70, 11), Shade(clSilver, kLighter15)) << "field gloss";
  EXPECT_EQ(PixelOf(image, 70, 12), Shade(clSilver, kLighter30)) << "field gloss";
  // The drop button's left part stays under the field: at x = w - 21 the
  // field shows, from x = w - 20 on the blue gel (its top edge b darker 60 %).
  EXPECT_EQ(PixelOf(image, w - 21, 0), Shade(clSilver, kDarker60));
  // Blue 217 darkened by 60 % is 87, while silver 192 becomes 77 in all channels, so the two top
  // edges cannot be confused.
  EXPECT_EQ(PixelOf(image, w - 10, 0), Shade(RGB(0, 0, 217), kDarker60));
  EXPECT_EQ(PixelOf(image, w - 17, 11), Shade(RGB(0, 0, 217), kLighter15));
  // The arrow: black, centred in its strip, 10 rows down (cell at 4, row 6).
  EXPECT_EQ(PixelOf(image, w - 12, 10), clBlack);
  EXPECT_EQ(PixelOf(image, w - 12, 13), clBlack);
  EXPECT_NE(PixelOf(image, w - 12, 14), clBlack);

  combo.SetEnabled(false);
  const QImage disabled = combo.Paint();
  // Disabled colours come from the background: 200 plus 30 % of 55 is 16.5, which rounds to the
  // even 16 and gives 216 for the field. The gloss on it is then 222, against 208 on the drop
  // button.
  const TColor field = Shade(RGB(200, 200, 200), kLighter30);
  EXPECT_EQ(PixelOf(disabled, 70, 11), Shade(field, kLighter15)) << "field in bg lighter 30 %";
  EXPECT_EQ(PixelOf(disabled, w - 17, 11), Shade(RGB(200, 200, 200), kLighter15))
      << "drop button in bg";
}

// Twenty items are more than fit, so the height is capped at 8 rows, 8 * 13 + 2 = 106.
TEST_F(AquaDropDownTest, ComboListOpensAtMostEightRowsAndChooses) {
  TQyAquaComboList combo;
  combo.SetItems(Numbers(20));
  combo.SetItemIndex(2);
  EXPECT_EQ(combo.Text(), "Item 2");
  std::vector<std::string> events;
  combo.OnChange = [&](QObject*) { events.push_back("change"); };
  combo.OnExit = [&](QObject*) { events.push_back("exit"); };

  testing::Click(combo, {70, 12});
  ASSERT_TRUE(combo.Popup()->isVisible());
  EXPECT_EQ(combo.Popup()->height(), 8 * 13 + 2);
  EXPECT_EQ(combo.Popup()->width(), 144);
  // The pop-up starts at y = 24 in a field 25 pixels high, so it covers the field's bottom row.
  EXPECT_EQ(combo.Popup()->pos(), combo.mapToGlobal(QPoint(0, 24)));
  // The index is -1 while the list is open; choosing or dismissing gives it a value again.
  EXPECT_EQ(combo.ItemIndex(), -1);

  combo.List()->setCurrentRow(5);
  // Setting the current row does not count as a click, so the signal is emitted by hand to make
  // the choice.
  emit combo.List()->itemClicked(combo.List()->item(5));
  EXPECT_FALSE(combo.Popup()->isVisible());
  EXPECT_EQ(combo.Text(), "Item 5");
  EXPECT_EQ(combo.ItemIndex(), 5);
  EXPECT_EQ(events, (std::vector<std::string>{"change", "exit"}));
}

// Closing without a choice still fires change and exit once each, so a handler cannot take a
// change event as proof of a different item.
TEST_F(AquaDropDownTest, DismissedPopupKeepsTheChoiceAndStillReports) {
  TQyAquaComboList combo;
  combo.SetItems(Numbers(3));
  combo.SetItemIndex(1);
  int changes = 0, exits = 0;
  combo.OnChange = [&](QObject*) { ++changes; };
  combo.OnExit = [&](QObject*) { ++exits; };
  combo.DropDown();
  ASSERT_TRUE(combo.Popup()->isVisible());
  combo.Popup()->close();  // a click elsewhere
  EXPECT_EQ(combo.Text(), "Item 1");
  EXPECT_EQ(combo.ItemIndex(), 1) << "the old index comes back instead of -1";
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(exits, 1);
  std::string stored;
  ASSERT_TRUE(GetPropertyText(combo, "ItemIndex", stored));
  EXPECT_EQ(stored, "1");

  combo.SetItemIndex(99);
  EXPECT_EQ(combo.Text(), "Item 1") << "an index past the items leaves the text";

  TQyAquaComboList empty;
  empty.DropDown();
  EXPECT_FALSE(empty.Popup()->isVisible()) << "no items, no pop-up";
  // The refused drop-down leaves the index at 0 and not at the -1 of an open list.
  EXPECT_EQ(empty.ItemIndex(), 0);
}

// Calls TrackHot with a y position directly, so the result does not depend on where the real
// pointer is.
TEST_F(AquaDropDownTest, ComboListHotTrackingLightsTheRowUnderThePointer) {
  TQyAquaComboList combo;
  combo.SetItems(Numbers(5));
  combo.DropDown();
  EXPECT_EQ(combo.HotRow(), -1);
  combo.TrackHot(30);  // 30 div 13 = row 2
  EXPECT_EQ(combo.HotRow(), 2);
  combo.List()->repaint();
  const QImage list = combo.List()->viewport()->grab().toImage();
  // Row 2 covers y 26 to 38, so y = 32 lies inside it, and x = 100 is to the right of the short
  // item text. Row 1 is sampled too, to show that only the hot row is lit.
  EXPECT_EQ(PixelOf(list, 100, 2 * 13 + 6), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(PixelOf(list, 100, 1 * 13 + 6), GetSysColor(COLOR_WINDOW));
  combo.Popup()->close();
}

// The check list shows at most 6 rows. Unlike the combo list it opens even without items, as a
// frame 2 pixels high, and it sits directly below the field at y = 25.
TEST_F(AquaDropDownTest, CheckListRowsTicksAndEvents) {
  struct Case {
    int items, rows;
  } cases[] = {{20, 6}, {7, 6}, {6, 6}, {2, 2}, {0, 0}};
  for (const Case& c : cases) {
    TQyAquaCheckList list;
    list.SetItems(Numbers(c.items));
    list.DropDown();
    ASSERT_TRUE(list.Popup()->isVisible()) << c.items;
    EXPECT_EQ(list.Popup()->height(), c.rows * 13 + 2) << c.items;
    EXPECT_EQ(list.Popup()->pos(), list.mapToGlobal(QPoint(0, 25)));
    list.Popup()->close();
  }

  TQyAquaCheckList list;
  EXPECT_EQ(list.Caption(), "AquaCheckList");
  list.SetItems({"Bold", "Italic"});
  std::vector<std::string> events;
  list.OnChange = [&](QObject*) { events.push_back("change"); };
  list.OnExit = [&](QObject*) { events.push_back("exit"); };
  list.DropDown();
  // Each tick reports a change at once, while exit waits until the pop-up closes.
  list.List()->item(1)->setCheckState(Qt::Checked);
  EXPECT_EQ(events, (std::vector<std::string>{"change"}));
  list.Popup()->close();
  EXPECT_EQ(events, (std::vector<std::string>{"change", "exit"}));
  EXPECT_FALSE(list.GetChecked(0));
  EXPECT_TRUE(list.GetChecked(1));
  // Indexes outside the two items, above or below, read as unchecked.
  EXPECT_FALSE(list.GetChecked(2));
  EXPECT_FALSE(list.GetChecked(-1));
}

// The combo fills itself with the screen fonts and selects the first, so the text is set before
// anything is opened.
TEST_F(AquaDropDownTest, FontComboOffersTheScreenFonts) {
  TQyAquaFontCombo combo;
  const QStringList fonts = TQyAquaFontList::ScreenFonts();
  ASSERT_FALSE(fonts.isEmpty());
  EXPECT_EQ(combo.Items(), fonts);
  EXPECT_EQ(combo.ItemIndex(), 0);
  EXPECT_EQ(combo.Text(), fonts.first());
  EXPECT_EQ(combo.FontList()->count(), fonts.size());
  // The DejaVu families Debian installs are scalable: marked as TrueType.
  EXPECT_TRUE(TQyAquaFontList::IsTrueType("DejaVu Sans"));
  const QFont before = combo.ListFont();
  QFont big = before;
  big.setPointSize(30);
  combo.SetListFont(big);
  // Only the size is compared: asking for 30 points does not change the size the list uses.
  EXPECT_EQ(combo.ListFont().pointSize(), before.pointSize());

  combo.DropDown();
  ASSERT_TRUE(combo.Popup()->isVisible());
  EXPECT_EQ(combo.Popup()->width(), 288);
  // The last font is chosen because it differs from the preselected first one whenever there are
  // two or more.
  const int last = fonts.size() - 1;
  combo.FontList()->setCurrentRow(last);
  emit combo.FontList()->itemClicked(combo.FontList()->item(last));
  EXPECT_EQ(combo.Text(), fonts[last]);
  EXPECT_EQ(combo.ItemIndex(), last);
}

TEST_F(AquaDropDownTest, ItemsAndChoiceThroughTheBridge) {
  TQyAquaComboList combo;
  // Items go in before the index, since an index past the items would leave the text unchanged.
  ASSERT_TRUE(SetPropertyStrings(combo, "Items", {"Store", "Fast", "Best"}));
  ASSERT_TRUE(SetPropertyText(combo, "ItemIndex", "2"));
  EXPECT_EQ(combo.Text(), "Best");
  EXPECT_EQ(combo.List()->count(), 3);
  // Text that is not a number is refused and the earlier choice stays.
  EXPECT_FALSE(SetPropertyText(combo, "ItemIndex", "two"));
  EXPECT_EQ(combo.ItemIndex(), 2);
}

}  // namespace
}  // namespace quarno
