/*
 * Checks how credit lines with inline tags are split into styled pieces, and how a panel scrolls
 * and aligns such lines. The markup tests call the parsing functions directly, and a
 * CreditTextState handed from call to call carries open tags between lines. The panel tests call
 * TimerTick by hand, so the number of frames follows from the calls and not from elapsed time. The
 * expected pixel numbers rest on a 100 x 50 panel and on the fixed text measures in force while
 * ScopedGuiServices lives.
 */
#include <gtest/gtest.h>

#include "controls/dialog/credit_markup.hpp"
#include "controls/dialog/credit_panel.hpp"
#include "platform/gui/gui_environment.hpp"
#include "platform/gui/property_bridge.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/widget_pixels.hpp"

namespace quarno {
namespace {

constexpr TColor kFont = RGB(1, 2, 3);

struct Expected {
  const char* text;
  TFontStyles style;
  TColor color;
};

// The state is taken by value, so whatever the tags of one line leave open is gone before the next
// call, and a case starts from plain style and the font colour unless it passes its own state.
void ExpectPieces(const std::string& line, std::initializer_list<Expected> expected,
                  CreditTextState state = {0, kFont}) {
  const std::vector<CreditPiece> pieces = ParseCreditLine(line, state, kFont);
  // A wrong count returns from this helper before the loop can index past the pieces; the calling
  // test still goes on to its next line.
  ASSERT_EQ(pieces.size(), expected.size()) << line;
  size_t i = 0;
  for (const Expected& e : expected) {
    EXPECT_EQ(pieces[i].text, e.text) << line;
    EXPECT_EQ(pieces[i].style, e.style) << line << " piece " << i;
    EXPECT_EQ(pieces[i].color, e.color) << line << " piece " << i;
    ++i;
  }
}

TEST(CreditMarkup, TagsSetStyleAndColour) {
  // The digits run blue, green, red: 0000FF is red here, and FF0000 in the state test is blue.
  ExpectPieces("<c0000FF>Red</c>text", {{"Red", 0, clRed}, {"text", 0, kFont}});
  ExpectPieces("<nred>Red</n>text", {{"Red", 0, clRed}, {"text", 0, kFont}});
  ExpectPieces("<NRed>Red</N>", {{"Red", 0, clRed}});
  ExpectPieces("<c0068FF><b>[ Team ]</b></c>", {{"[ Team ]", fsBold, 0x0068FF}});
  ExpectPieces("<B>a<I>b</i></b><u>c", {{"a", fsBold, kFont},
                                         {"b", fsBold | fsItalic, kFont},
                                         {"c", fsUnderline, kFont}});
  // The first two < give one literal character, and the third opens the bold tag.
  ExpectPieces("1<<<b>2", {{"1<", 0, kFont}, {"2", fsBold, kFont}});
  // An unknown tag letter loses its < but stays in the same piece; an unknown colour name, as in
  // the next case, drops the whole tag and keeps the colour.
  ExpectPieces("1<x2", {{"1x2", 0, kFont}});
  ExpectPieces("<nplaid>same", {{"same", 0, kFont}});
}

TEST(CreditMarkup, MalformedColourTagsAreLeftOut) {
  // A colour tag without six hexadecimal digits changes nothing and never
  // reads past the end of the line.
  ExpectPieces("<cZZ0000>hi", {{"hi", 0, kFont}});
  ExpectPieces("<c12>hi", {{"hi", 0, kFont}});
  // Without a closing > the tag changes no colour, and its letters come back as text in a piece of
  // their own.
  ExpectPieces("ab<c12", {{"ab", 0, kFont}, {"c12", 0, kFont}});
  ExpectPieces("ab<c", {{"ab", 0, kFont}, {"c", 0, kFont}});
  ExpectPieces("<nred", {{"nred", 0, kFont}});
  ExpectPieces("<", {});
}

TEST(CreditMarkup, StateCarriesToTheNextLine) {
  CreditTextState state{0, kFont};
  // The parser writes the open style and colour back into state, and the next call starts from
  // them.
  ParseCreditLine("<b><cFF0000>open", state, kFont);
  EXPECT_EQ(state.style, fsBold);
  EXPECT_EQ(state.color, clBlue);
  const std::vector<CreditPiece> next = ParseCreditLine("next", state, kFont);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].style, fsBold);
  EXPECT_EQ(next[0].color, clBlue);
  EXPECT_FALSE(next[0].color_tagged) << "the tag was opened on another line";
}

TEST(CreditMarkup, StrippedTextAndGradient) {
  EXPECT_EQ(StripCreditTags("<c0068FF><b>[ Team ]</b></c>"), "[ Team ]");
  EXPECT_EQ(StripCreditTags("a<b"), "a<b");
  EXPECT_EQ(CreditGradientColor(RGB(10, 20, 30), RGB(110, 20, 0), 0, 10), RGB(10, 20, 30));
  // Halfway, red is 10 + 100 * 5 / 10 = 60 and blue is 30 - 30 * 5 / 10 = 15.
  EXPECT_EQ(CreditGradientColor(RGB(10, 20, 30), RGB(110, 20, 0), 5, 10), RGB(60, 20, 15));
  // (0 - 255) div 2 = -127; 255 + 3 * -127 wraps to 130.
  EXPECT_EQ(CreditGradientColor(RGB(255, 0, 0), RGB(0, 0, 0), 3, 2), RGB(130, 0, 0));
}

class CreditPanelTest : public ::testing::Test {
 protected:
  CreditPanelTest() {
    panel.resize(100, 50);
    panel.show();
  }
  // Declared before the panel, so the services exist when it is built and are still there when it
  // is destroyed.
  ScopedGuiServices services;  // lines 13 pixels high
  TCRPanel panel;
};

TEST_F(CreditPanelTest, LinesEnterFromBelowAndStartAgain) {
  panel.SetStrings({"one", "two", "three"});
  EXPECT_EQ(panel.LineHeight(), 13);
  EXPECT_EQ(panel.RowCount(), 50 / 16 + 5);
  panel.SetActive(true);
  EXPECT_TRUE(panel.Timer().isActive());
  EXPECT_EQ(panel.Offset(), 49) << "the first frame stood just below the panel";
  panel.TimerTick();
  EXPECT_EQ(panel.Offset(), 48);
  int ticks = 0;
  while (panel.FirstLine() == 0 && ticks < 1000) {
    panel.TimerTick();
    ++ticks;
  }
  // From offset 48, 48 ticks reach 0, 13 more move the line's full height past the top, and one
  // more makes the second line the first: 62 ticks.
  EXPECT_EQ(ticks, 48 + 13 + 1);
  EXPECT_EQ(panel.FirstLine(), 1);
  EXPECT_EQ(panel.Offset(), 0);
  // The count runs on from the loop above, so the cap of 1000 bounds both loops together and a
  // panel that does not wrap cannot hang the test.
  while (panel.FirstLine() != 0 && ticks < 1000) {
    panel.TimerTick();
    ++ticks;
  }
  EXPECT_EQ(panel.Offset(), 50) << "after the last line, the credits begin again below";
  panel.SetActive(false);
  EXPECT_FALSE(panel.Timer().isActive());
}

TEST_F(CreditPanelTest, EmptyOrInactiveShowsOnlyTheColour) {
  panel.SetColor(RGB(0, 90, 0));
  panel.SetActive(true);
  EXPECT_EQ(testing::PixelOf(testing::Rendered(panel), 50, 25), RGB(0, 90, 0));
  panel.SetStrings({"<cFFFFFF>all white"});
  panel.SetActive(false);
  EXPECT_EQ(testing::PixelOf(testing::Rendered(panel), 50, 25), RGB(0, 90, 0));
}

TEST_F(CreditPanelTest, CentringCountsOnlyTheVisibleText) {
  // Two visible characters of 6 pixels are 12 wide, so the line starts 6 left of the centre at 50;
  // counting the tags would move it further left.
  EXPECT_EQ(panel.LineLeft("<c0068FF><b>ab</b></c>"), 50 - 6);
  panel.SetAlignment(TCRPanel::taRightJustify);
  EXPECT_EQ(panel.LineLeft("<nred>abcd</n>"), 100 - 24);
  panel.SetAlignment(TCRPanel::taLeftJustify);
  EXPECT_EQ(panel.LineLeft("abcd"), 0);
}

TEST_F(CreditPanelTest, StoredProperties) {
  ASSERT_TRUE(SetPropertyText(panel, "GlyphDrawType", "dgTile"));
  EXPECT_EQ(panel.GlyphDrawType(), TCRPanel::dgTile);
  ASSERT_TRUE(SetPropertyStrings(panel, "Strings", {"<b>Credits</b>", "", "Team"}));
  EXPECT_EQ(panel.Strings().size(), 3);
  // Text that is not a number is refused, and the interval keeps the value it had.
  EXPECT_FALSE(SetPropertyText(panel, "Interval", "soon"));
  EXPECT_EQ(panel.Interval(), 1);
}

}  // namespace
}  // namespace quarno
