// The drawn main menu: the pixel layout of items in the five styles, checked
// items, separators and the shortcut column, and the style on a real menu bar.
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include "controls/menus/flat_main_menu.hpp"
#include "platform/gui/gui_environment.hpp"
#include "tests/controls/furniture/widget_fixture.hpp"
#include "tests/support/icon_files.hpp"
#include "tests/support/widget_pixels.hpp"

namespace quarno {
namespace {

using testing::PixelOf;

// A TColor keeps red in its lowest byte and blue in its third, so 0x0000FF matches qRgb(255, 0,
// 0).
constexpr TColor kRed = 0x0000FF;
constexpr TColor kTextArea = 0xE1E1E1;

// A 16 x 16 picture: red with a white (transparent) bottom-left pixel.
QImage RedImage() {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 0));
  image.setPixel(0, 15, qRgb(255, 255, 255));
  return image;
}

// Fields other than the caption keep their defaults; tests switch on what they need.
FlatMenuItem Item(const std::string& caption) {
  FlatMenuItem item;
  item.Caption = caption;
  return item;
}

struct Painted {
  QImage image;
  // The first column, right of `from`, that holds a pixel of `color` in the
  // text rows; -1 for none.
  int FirstColumn(int from, TColor color) const {
    // Columns form the outer loop, so the leftmost match wins whatever its row. Only rows 4 to 15
    // of the 20 are searched, which keeps frame lines along the top and bottom edges out of the
    // result.
    for (int x = from; x < image.width(); ++x) {
      for (int y = 4; y < 16; ++y) {
        if (PixelOf(image, x, y) == color) return x;
      }
    }
    return -1;
  }
};

Painted Paint(const FlatMenuSettings& s, FlatMenuItem item, unsigned state) {
  // QImage leaves new pixels uninitialised, so a probe has a defined colour only where
  // PaintFlatMenuItem has drawn.
  Painted p{QImage(200, 20, QImage::Format_RGB32)};
  TCanvas c(p.image);
  PaintFlatMenuItem(c, s, item, Rect(0, 0, 200, 20), state);
  return p;
}

// Check marks are off and the image column is 16 x 16, which fixes the offsets expected in the
// tests. Tests change settings_ freely because GoogleTest builds a new fixture for each one.
class FlatMenuTest : public ::testing::Test {
 protected:
  FlatMenuTest() {
    settings_.ShowCheckMarks = false;
    settings_.ImageWidth = 16;
    settings_.ImageHeight = 16;
  }
  testing::AppGuard app_;
  ScopedGuiServices services_;
  FlatMenuSettings settings_;
};

TEST_F(FlatMenuTest, ImageAndCaptionOffsets) {
  // 13 x 0.3 = 3.9, which rounds to 4.
  EXPECT_EQ(MenuCheckMargin(MenuMetrics{}), 4) << "13 x 0.3, half to even";
  // The caption starts 21 pixels after the image's left edge: 5 + 21 = 26 in a drop-down and 7 +
  // 21 = 28 in the bar. Without an image a drop-down caption stays at 26, so captions line up,
  // while a bar caption moves left to 6. An image_x of -1 means no image is expected.
  struct Case {
    bool bar;
    bool image;
    int image_x;
    int caption_x;
  } cases[] = {{false, true, 5, 26}, {true, true, 7, 28}, {false, false, -1, 26}, {true, false, -1, 6}};
  for (const Case& c : cases) {
    FlatMenuItem item = Item("&Open");
    item.Bar = c.bar;
    if (c.image) item.Image = RedImage();
    const Painted p = Paint(settings_, item, 0);
    if (c.image_x >= 0) {
      EXPECT_EQ(p.FirstColumn(0, kRed), c.image_x) << c.bar;
      // A 16-pixel image in a 20-pixel row starts at (20 - 16) div 2 = 2.
      EXPECT_EQ(PixelOf(p.image, c.image_x, 2), kRed) << "vertically centred";
    }
    // The search starts past the image, so only the caption's ink can be found.
    const int caption = p.FirstColumn(c.image ? c.image_x + 16 : 0, clBlack);
    EXPECT_GE(caption, c.caption_x) << c.bar << c.image;
    // Two pixels of slack allow for the blank space a font leaves before the first letter's ink.
    EXPECT_LE(caption, c.caption_x + 2) << c.bar << c.image;
    EXPECT_EQ(PixelOf(p.image, 1, 1), ColorToRGB(clBtnFace)) << "the strip";
    EXPECT_EQ(PixelOf(p.image, 190, 1), kTextArea) << "the text area";
  }
}

TEST_F(FlatMenuTest, SelectionInEachStyle) {
  FlatMenuItem item = Item("Test");
  item.Image = RedImage();
  struct Probe {
    int x, y;
    TColor color;
  };
  // Lowered fills the text area and frames it but leaves the strip alone. Raised draws a yellow
  // and green edge and shifts the image from 5 to 6. XP swaps the colours of strip and text area,
  // and standard leaves both as they were. A disabled item keeps its unselected colours even when
  // selected; its -1 skips the image check, because a greyed image holds no red to search for.
  struct Case {
    TFlatMenuStyle style;
    unsigned state;
    std::vector<Probe> probes;
    int image_x;
  } cases[] = {
      {msBtnLowered, ODS_MENU_SELECTED, {{100, 10, 0xFFCFCF}, {100, 0, 0x800000}, {1, 10, ColorToRGB(clBtnFace)}}, 5},
      {msBtnRaised, ODS_MENU_SELECTED, {{0, 0, clYellow}, {199, 19, clGreen}, {100, 10, kTextArea}}, 6},
      {msXP, ODS_MENU_SELECTED, {{1, 10, kTextArea}, {100, 10, ColorToRGB(clBtnFace)}}, 5},
      {msStandard, ODS_MENU_SELECTED, {{1, 10, ColorToRGB(clBtnFace)}, {100, 10, kTextArea}}, 5},
      {msBtnLowered, ODS_MENU_SELECTED | ODS_MENU_DISABLED, {{100, 10, kTextArea}, {100, 0, kTextArea}}, -1},
      {msXP, ODS_MENU_SELECTED | ODS_MENU_DISABLED, {{1, 10, ColorToRGB(clBtnFace)}}, -1},
  };
  for (const Case& c : cases) {
    settings_.Style = c.style;
    const Painted p = Paint(settings_, item, c.state);
    for (const Probe& probe : c.probes) {
      EXPECT_EQ(PixelOf(p.image, probe.x, probe.y), probe.color)
          << "style " << c.style << " at " << probe.x << "," << probe.y;
    }
    if (c.image_x >= 0) {
      EXPECT_EQ(p.FirstColumn(0, kRed), c.image_x) << "style " << c.style;
    }
  }
  // The second search looks for the colour of a selected caption, which a disabled item must not
  // take even under the selection.
  settings_.Style = msBtnLowered;
  const Painted grey = Paint(settings_, Item("Off"), ODS_MENU_SELECTED | ODS_MENU_DISABLED);
  EXPECT_GE(grey.FirstColumn(20, 0x808080), 26) << "a disabled caption is grey";
  EXPECT_EQ(grey.FirstColumn(20, 0x800000), -1);
}

TEST_F(FlatMenuTest, CheckedItemsSeparatorsAndShortcuts) {
  FlatMenuItem item = Item("Wrap");
  item.Image = RedImage();
  // The lambda changes the fixture's style and adds the checked flag to the given state, so each
  // call paints the same item with only style and selection differing.
  const auto checker = [&](TFlatMenuStyle style, unsigned state) {
    settings_.Style = style;
    return Paint(settings_, item, state | ODS_MENU_CHECKED);
  };
  // The box spans x 3..22 under the 16-pixel image at 5..20.
  Painted xp = checker(msXP, 0);
  // Column 21 is inside the box but just right of the image, so the box's own background shows
  // there. Two neighbouring rows with different colours prove the checkerboard.
  EXPECT_EQ(PixelOf(xp.image, 21, 10), ColorToRGB(clMenu));
  EXPECT_EQ(PixelOf(xp.image, 21, 11), ColorToRGB(clBtnHighlight)) << "checkerboard while not selected";
  EXPECT_EQ(PixelOf(xp.image, 3, 10), ColorToRGB(clBtnShadow)) << "sunken frame";
  Painted xp_selected = checker(msXP, ODS_MENU_SELECTED);
  EXPECT_EQ(PixelOf(xp_selected.image, 21, 11), ColorToRGB(clMenu)) << "plain when selected";
  // In these two styles an item with an image gives no sign of its checked state at this spot: the
  // strip's colour shows through.
  for (TFlatMenuStyle style : {msBtnLowered, msBtnRaised}) {
    Painted plain = checker(style, 0);
    EXPECT_EQ(PixelOf(plain.image, 21, 11), ColorToRGB(clBtnFace)) << "no checked box in style " << style;
  }

  // A caption of a single dash makes a separator. Its line runs at mid-height, so y = 10 is on it
  // and y = 4 is still plain text area.
  const Painted separator = Paint(settings_, Item("-"), 0);
  EXPECT_EQ(PixelOf(separator.image, 100, 10), ColorToRGB(clBtnFace)) << "across the text area";
  EXPECT_EQ(PixelOf(separator.image, 100, 4), kTextArea);

  settings_.Style = msBtnLowered;
  for (const char* caption : {"A", "Longer one"}) {
    FlatMenuItem with_key = Item(caption);
    with_key.ShortCut = "Ctrl+O";
    // The column is counted from the caption's start at 26, so the shortcut begins at 26 + 124 =
    // 150.
    with_key.ShortCutColumn = 150 - 26;
    const Painted p = Paint(settings_, with_key, 0);
    // Starting at 148 skips the caption, which is also black; even the longer one has to end
    // before that.
    const int key = p.FirstColumn(148, clBlack);
    EXPECT_GE(key, 150) << caption;
    EXPECT_LE(key, 152) << "shortcuts line up whatever the caption: " << caption;
  }
}

// An item that opens a sub-menu shows an arrow at its far end, pointing away
// from the caption, in the caption's colour; bar items never do.
TEST_F(FlatMenuTest, SubMenuItemsShowTheirArrow) {
  settings_.Style = msBtnLowered;
  // With a margin of 4 the tip is at 200 - 4 - 1 = 195, or at 4 when the item runs right to left.
  const int m = MenuCheckMargin(settings_.Metrics);
  struct Case {
    const char* what;
    bool bar, right_to_left;
    unsigned state;
    int tip_x;        // the one-pixel tip of the arrow, at mid-height
    TColor colour;    // there and on the arrow's base three columns further in
  } cases[] = {
      {"plain", false, false, 0, 200 - m - 1, clBlack},
      {"selected", false, false, ODS_MENU_SELECTED, 200 - m - 1, 0x800000},
      {"disabled", false, false, ODS_MENU_DISABLED, 200 - m - 1, 0x808080},
      {"right to left", false, true, 0, m, clBlack},
  };
  for (const Case& c : cases) {
    FlatMenuItem item = Item("Reopen");
    item.HasSubItems = true;
    item.RightToLeft = c.right_to_left;
    item.Bar = c.bar;
    const Painted p = Paint(settings_, item, c.state);
    // The base lies towards the caption: left of the tip normally, right of it in a right-to-left
    // item. For a tip at 195 it is column 192, coloured from row 7 to row 13.
    const int inward = c.right_to_left ? 3 : -3;
    EXPECT_EQ(PixelOf(p.image, c.tip_x, 10), c.colour) << c.what;
    EXPECT_NE(PixelOf(p.image, c.tip_x, 9), c.colour) << c.what << ": the tip is one pixel";
    EXPECT_EQ(PixelOf(p.image, c.tip_x + inward, 7), c.colour) << c.what << ": the base";
    EXPECT_EQ(PixelOf(p.image, c.tip_x + inward, 13), c.colour) << c.what << ": the base";
  }
  // HasSubItems is set here too, so it is the Bar flag alone that suppresses the arrow.
  FlatMenuItem bar = Item("File");
  bar.Bar = true;
  bar.HasSubItems = true;
  const Painted p = Paint(settings_, bar, 0);
  EXPECT_EQ(PixelOf(p.image, 200 - m - 1, 10), kTextArea) << "a bar item has no arrow";
}

TEST_F(FlatMenuTest, MultiGlyphGraphicsAndGreyedImages) {
  // With no image size set, the item's own Graphic determines the space it takes.
  settings_.ImageWidth = settings_.ImageHeight = 0;
  // Two 8 x 8 glyphs side by side, red then blue, white in the bottom-left corner.
  QImage strip(16, 8, QImage::Format_RGB32);
  for (int x = 0; x < 16; ++x) {
    for (int y = 0; y < 8; ++y) strip.setPixel(x, y, x < 8 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
  }
  // Each glyph gets its own white corner, since each is a separate picture with its own
  // bottom-left pixel.
  strip.setPixel(0, 7, qRgb(255, 255, 255));
  strip.setPixel(8, 7, qRgb(255, 255, 255));
  constexpr TColor kBlue = 0xFF0000;
  // Pixel 6 lies in the first glyph drawn, and pixel 14 would lie in the second if the whole strip
  // were painted. Two glyphs in 16 pixels give 8 x 8 pictures: the first for normal, checked and
  // selected items, the second for disabled ones.
  struct Case {
    int glyphs;
    unsigned state;
    TColor at6, at14;
  } cases[] = {
      {2, 0, kRed, kTextArea},
      {2, ODS_MENU_CHECKED, kRed, kTextArea},
      {2, ODS_MENU_SELECTED, kRed, kTextArea},
      {2, ODS_MENU_DISABLED, kBlue, kTextArea},  // the disabled glyph, not greyed
      {6, 0, kRed, kBlue},                        // not a glyph strip: drawn whole
  };
  for (const Case& c : cases) {
    FlatMenuItem item = Item("Glyphs");
    item.Graphic = strip;
    item.NumGlyphs = c.glyphs;
    const Painted p = Paint(settings_, item, c.state);
    // An 8-pixel glyph is centred from (20 - 8) div 2 = 6, so row 7 is its second row and clear of
    // the white corner.
    EXPECT_EQ(PixelOf(p.image, 6, 7), c.at6) << c.glyphs << " state " << c.state;
    // Here kTextArea only marks a case without a second probe; that colour itself is not checked.
    if (c.at14 != kTextArea) {
      EXPECT_EQ(PixelOf(p.image, 14, 7), c.at14) << c.glyphs;
    }
  }

  settings_.ImageWidth = settings_.ImageHeight = 16;
  FlatMenuItem item = Item("Off");
  item.Image = RedImage();
  // The light copy appears only in the lowered style with the new shell. XP, or the old shell,
  // gives a flat grey image.
  struct Grey {
    TFlatMenuStyle style;
    bool new_shell;
    bool embossed;
  } greys[] = {{msBtnLowered, true, true}, {msXP, true, false}, {msBtnLowered, false, false}};
  for (const Grey& g : greys) {
    settings_.Style = g.style;
    settings_.Metrics.NewStyleShell = g.new_shell;
    const Painted p = Paint(settings_, item, ODS_MENU_SELECTED | ODS_MENU_DISABLED);
    // The image spans 5..20 x 2..17; its embossed copy lies one pixel down and right.
    EXPECT_EQ(PixelOf(p.image, 6, 3), ColorToRGB(clBtnShadow)) << "style " << g.style;
    // The copy spans 6..21 x 3..18, so its corner at 21, 18 is the one spot checked where the grey
    // image cannot cover it.
    EXPECT_EQ(PixelOf(p.image, 21, 18) == ColorToRGB(clBtnHighlight), g.embossed)
        << "style " << g.style << " new shell " << g.new_shell;
  }
}

TEST_F(FlatMenuTest, IconGraphicsAreDrawnWholeAtTheirOwnSize) {
  TFlatMainMenu menu;
  // Turned off as in the fixture, so that the icon starts at x = 5 like the images in the other
  // tests.
  menu.SetShowCheckMarks(false);
  std::string icon = testing::IconFile({{0, testing::Image24(0, 128, 0)}});
  // The handler reads icon by reference when ItemFor runs, so assigning a new string below changes
  // what the next call receives.
  menu.OnGetItemParams = [&](QObject*, QAction*, unsigned, TFont&, TColor&, TMenuGraphic& graphic, int& glyphs) {
    graphic.IconFile = icon;
    glyphs = 2;  // means nothing for an icon
  };
  const FlatMenuItem item = menu.ItemFor(nullptr, "Icon", false, 0, nullptr);
  ASSERT_TRUE(item.GraphicIsIcon);
  EXPECT_EQ(item.Graphic.size(), QSize(32, 32)) << "the standard icon size";
  // Painted with the menu's own settings, not the fixture's, because the item was built by that
  // menu.
  const Painted p = Paint(menu.Settings(), item, 0);
  // Column 34 wide from x = 4: the icon spans 5..36 and -6..25; its top-left
  // quarter is masked out.
  EXPECT_EQ(PixelOf(p.image, 30, 15), 0x008000);
  EXPECT_EQ(PixelOf(p.image, 8, 2), ColorToRGB(clBtnFace));
  // The caption keeps the same distance as for small images: 5 + 32 + 5 = 42, just as 5 + 16 + 5 =
  // 26.
  EXPECT_GE(p.FirstColumn(37, clBlack), 42) << "the caption after the icon's column";

  icon = "not an icon";
  EXPECT_TRUE(menu.ItemFor(nullptr, "Icon", false, 0, nullptr).Graphic.isNull()) << "a damaged icon shows nothing";
}

TEST_F(FlatMenuTest, DrawsTheMenuBarThroughItsStyle) {
  QMenuBar bar;
  QMenu* file = bar.addMenu("&File");
  QAction* open = file->addAction("&Open");
  open->setShortcut(QKeySequence("Ctrl+O"));
  file->addSeparator();
  file->addAction("E&xit");
  TFlatMainMenu menu;
  // Attaching also turns the native menu bar off: a bar drawn by the desktop would never reach the
  // style.
  menu.Attach(&bar);
  EXPECT_FALSE(bar.isNativeMenuBar());
  EXPECT_NE(dynamic_cast<TFlatMenuProxyStyle*>(file->style()), nullptr) << "drop-downs draw through it too";
  // Index 0 refers to the picture that is added to the list below.
  TFlatMainMenu::SetImageIndex(open, 0);
  TImageList images;
  menu.SetImages(&images);
  images.Add(RedImage());
  // The list was empty when first handed over; it is given again now that it holds the picture.
  menu.SetImages(&images);
  bar.resize(200, 24);
  const QImage picture = testing::Rendered(bar);
  EXPECT_EQ(PixelOf(picture, 2, picture.height() / 2), ColorToRGB(clBtnFace));
  // Shown before it is rendered, so that the drop-down has its real size and row positions.
  file->popup(QPoint(0, 0));
  const QImage drop = testing::Rendered(*file);
  // With check marks shown the image sits past the check-mark column.
  bool red = false;
  // The row's position depends on the font, so every row of column 30 is searched instead of one
  // fixed pixel.
  for (int y = 0; y < drop.height() && !red; ++y) red = PixelOf(drop, 30, y) == kRed;
  EXPECT_TRUE(red) << "the item's image from the image list";

  // A sub-menu added once the menu draws (a recent-files list adds its own)
  // is drawn the same way, and its item in the parent shows the arrow.
  file->hide();
  QMenu* reopen = new QMenu("Reopen", file);
  file->insertMenu(open, reopen);
  reopen->addAction("a.zip");
  EXPECT_NE(dynamic_cast<TFlatMenuProxyStyle*>(reopen->style()), nullptr) << "added later, drawn too";
  // Shown again so that the geometry asked for next includes the inserted row.
  file->popup(QPoint(0, 0));
  const QRect row = file->actionGeometry(reopen->menuAction());
  const QImage with_sub = testing::Rendered(*file);
  const int m = MenuCheckMargin(menu.Settings().Metrics);
  // QRect::right() is already left + width - 1, so taking off m alone gives the same column as 200
  // - m - 1 in the painted rows.
  EXPECT_EQ(PixelOf(with_sub, row.right() - m, row.top() + row.height() / 2), clBlack) << "the arrow's tip";
  file->hide();

  // The list is a local that is destroyed before the menu, so it is taken back first. It also has
  // to be gone for OwnerDraw to turn false, since images alone would call for drawing.
  menu.SetImages(nullptr);
  menu.SetStyle(msStandard);
  EXPECT_FALSE(menu.OwnerDraw()) << "standard without images: the desktop draws";
}

}  // namespace
}  // namespace quarno
