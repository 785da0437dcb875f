#include "platform/gui/canvas.hpp"

#include <set>

#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"
#include "tests/support/qt_test_app.hpp"

namespace quarno {
namespace {

class CanvasTest : public ::testing::Test {
 protected:
  CanvasTest() : image_(64, 64, QImage::Format_RGB32) { image_.fill(Qt::white); }

  TColor At(int x, int y) const { return FromQColor(image_.pixelColor(x, y)); }

  // Columns of row y (or rows of column x) that hold `color`, as [first, last].
  std::pair<int, int> RunInRow(int y, TColor color) const {
    int first = -1, last = -1;
    for (int x = 0; x < image_.width(); ++x) {
      if (At(x, y) == color) {
        if (first < 0) first = x;
        last = x;
      }
    }
    return {first, last};
  }
  std::pair<int, int> RunInColumn(int x, TColor color) const {
    int first = -1, last = -1;
    for (int y = 0; y < image_.height(); ++y) {
      if (At(x, y) == color) {
        if (first < 0) first = y;
        last = y;
      }
    }
    return {first, last};
  }

  ScopedGuiServices services_;
  QImage image_;
};

TEST_F(CanvasTest, RectangleLeavesOutRightAndBottomEdges) {
  {
    TCanvas canvas(image_);
    canvas.Pen.Color = clRed;
    canvas.Brush.Color = clBlue;
    canvas.Rectangle(10, 10, 20, 30);
  }
  // Outline on columns 10 and 19, rows 10 and 29; fill inside.
  EXPECT_EQ(RunInRow(10, clRed), std::make_pair(10, 19));
  EXPECT_EQ(RunInRow(29, clRed), std::make_pair(10, 19));
  EXPECT_EQ(RunInColumn(10, clRed), std::make_pair(10, 29));
  EXPECT_EQ(RunInColumn(19, clRed), std::make_pair(10, 29));
  EXPECT_EQ(RunInRow(20, clBlue), std::make_pair(11, 18));
  EXPECT_EQ(At(20, 20), clWhite);
  EXPECT_EQ(At(15, 30), clWhite);
}

TEST_F(CanvasTest, RectangleWithoutPenIsOnePixelSmaller) {
  {
    TCanvas canvas(image_);
    canvas.Pen.Style = psClear;
    canvas.Brush.Color = clGreen;
    canvas.Rectangle(10, 10, 20, 20);
  }
  EXPECT_EQ(RunInRow(10, clGreen), std::make_pair(10, 18));
  EXPECT_EQ(RunInColumn(10, clGreen), std::make_pair(10, 18));
}

TEST_F(CanvasTest, FillRectAndFrameRectCoverTheRectangleOnly) {
  {
    TCanvas canvas(image_);
    canvas.Brush.Color = clBtnFace;
    canvas.FillRect(Rect(5, 5, 15, 8));
    canvas.Brush.Color = clNavy;
    canvas.FrameRect(Rect(30, 30, 40, 36));
  }
  const TColor face = RGB(212, 208, 200);
  EXPECT_EQ(RunInRow(5, face), std::make_pair(5, 14));
  EXPECT_EQ(RunInColumn(5, face), std::make_pair(5, 7));
  EXPECT_EQ(RunInRow(30, clNavy), std::make_pair(30, 39));
  {
    TCanvas canvas(image_);
    canvas.Brush.Color = clRed;
    canvas.FillRect(Rect(50, 50, 45, 60));  // inverted: nothing
    canvas.FrameRect(Rect(50, 50, 50, 60));
  }
  EXPECT_EQ(RunInRow(55, clRed), std::make_pair(-1, -1));
  EXPECT_EQ(RunInColumn(39, clNavy), std::make_pair(30, 35));
  EXPECT_EQ(At(35, 33), clWhite);  // a frame has no inside
}

TEST_F(CanvasTest, LinesLeaveOutTheirLastPixel) {
  struct Case {
    TPoint from, to;
    TPoint first_drawn, last_drawn, left_out;
  };
  const Case cases[] = {
      {{5, 5}, {15, 5}, {5, 5}, {14, 5}, {15, 5}},      // right
      {{15, 8}, {5, 8}, {15, 8}, {6, 8}, {5, 8}},       // left
      {{20, 2}, {20, 12}, {20, 2}, {20, 11}, {20, 12}}, // down
      {{30, 30}, {40, 40}, {30, 30}, {39, 39}, {40, 40}},  // diagonal
  };
  for (const Case& c : cases) {
    image_.fill(Qt::white);
    {
      TCanvas canvas(image_);
      canvas.MoveTo(c.from.X, c.from.Y);
      canvas.LineTo(c.to.X, c.to.Y);
      EXPECT_EQ(canvas.PenPos, c.to);
    }
    EXPECT_EQ(At(c.first_drawn.X, c.first_drawn.Y), clBlack) << c.to.X << "," << c.to.Y;
    EXPECT_EQ(At(c.last_drawn.X, c.last_drawn.Y), clBlack) << c.to.X << "," << c.to.Y;
    EXPECT_EQ(At(c.left_out.X, c.left_out.Y), clWhite) << c.to.X << "," << c.to.Y;
  }
}

TEST_F(CanvasTest, PolylineJoinsAndLeavesOutOnlyTheFinalPoint) {
  {
    TCanvas canvas(image_);
    canvas.Pen.Color = clMaroon;
    canvas.Polyline({Point(10, 10), Point(20, 10), Point(20, 20)});
  }
  EXPECT_EQ(RunInRow(10, clMaroon), std::make_pair(10, 20));  // the corner is drawn
  EXPECT_EQ(RunInColumn(20, clMaroon), std::make_pair(10, 19));
}

TEST_F(CanvasTest, DottedPenSkipsPixels) {
  {
    TCanvas canvas(image_);
    canvas.Pen.Style = psDot;
    canvas.MoveTo(0, 5);
    canvas.LineTo(12, 5);
  }
  EXPECT_EQ(At(0, 5), clBlack);
  EXPECT_EQ(At(2, 5), clBlack);
  EXPECT_EQ(At(3, 5), clWhite);
  EXPECT_EQ(At(6, 5), clBlack);
}

TEST_F(CanvasTest, EllipseStaysInsideItsRectangle) {
  {
    TCanvas canvas(image_);
    canvas.Pen.Color = clRed;
    canvas.Brush.Color = clYellow;
    canvas.Ellipse(10, 10, 31, 31);
  }
  // Widest at the middle row, touching columns 10 and 30 but not 31.
  EXPECT_EQ(RunInRow(20, clRed), std::make_pair(10, 30));
  EXPECT_EQ(RunInColumn(20, clRed), std::make_pair(10, 30));
  EXPECT_EQ(At(31, 20), clWhite);
  EXPECT_EQ(At(20, 31), clWhite);
  EXPECT_EQ(At(10, 10), clWhite);  // corners stay clear
  EXPECT_EQ(At(20, 20), clYellow);
}

TEST_F(CanvasTest, RoundRectRoundsItsCornersOnly) {
  {
    TCanvas canvas(image_);
    canvas.Pen.Color = clBlue;
    canvas.Brush.Color = clSilver;
    canvas.RoundRect(10, 10, 41, 31, 10, 10);
  }
  EXPECT_EQ(At(10, 10), clWhite);
  EXPECT_EQ(At(40, 30), clWhite);
  EXPECT_EQ(At(25, 10), clBlue);  // straight part of the top edge
  EXPECT_EQ(At(10, 20), clBlue);
  EXPECT_EQ(At(25, 20), clSilver);
  EXPECT_EQ(At(41, 20), clWhite);
}

TEST_F(CanvasTest, PolygonFillsByWinding) {
  // A five-pointed star drawn in one stroke: its middle has winding number 2,
  // which alternate filling would leave empty.
  {
    TCanvas canvas(image_);
    canvas.Pen.Style = psClear;
    canvas.Brush.Color = clGreen;
    canvas.Polygon({Point(32, 2), Point(50, 60), Point(2, 22), Point(62, 22), Point(14, 60)});
  }
  EXPECT_EQ(At(32, 36), clGreen);
  EXPECT_EQ(At(32, 10), clGreen);
  EXPECT_EQ(At(2, 60), clWhite);
}

TEST_F(CanvasTest, PolygonEdgesFollowThePlatformRules) {
  {
    TCanvas canvas(image_);
    canvas.Pen.Style = psClear;
    canvas.Brush.Color = clTeal;
    canvas.Polygon({Point(10, 10), Point(20, 10), Point(20, 20), Point(10, 20)});
  }
  EXPECT_EQ(RunInRow(15, clTeal), std::make_pair(10, 19));
  EXPECT_EQ(RunInColumn(15, clTeal), std::make_pair(10, 19));
}

TEST_F(CanvasTest, PixelsReadAndWrite) {
  TCanvas canvas(image_);
  canvas.SetPixel(3, 4, clFuchsia);
  EXPECT_EQ(canvas.Pixel(3, 4), clFuchsia);
  EXPECT_EQ(canvas.Pixel(4, 4), clWhite);
  EXPECT_EQ(canvas.Pixel(-1, 4), clNone);
  EXPECT_EQ(canvas.Pixel(64, 0), clNone);
}

TEST_F(CanvasTest, TextOutPutsTheCellTopAtY) {
  // The fixed measurer makes a cell 6 pixels per character and 13 high.
  {
    TCanvas canvas(image_);
    canvas.Brush.Color = clAqua;
    canvas.Font.Color = clAqua;  // glyphs in the same colour: only the cell shows
    canvas.TextOut(5, 7, "abc");
    EXPECT_EQ(canvas.PenPos, Point(23, 7));
  }
  EXPECT_EQ(RunInRow(7, clAqua), std::make_pair(5, 22));
  EXPECT_EQ(RunInColumn(5, clAqua), std::make_pair(7, 19));
}

TEST_F(CanvasTest, TextWithClearBrushLeavesTheBackground) {
  {
    TCanvas canvas(image_);
    canvas.Brush.Style = bsClear;
    canvas.Font.Color = clRed;
    canvas.TextOut(5, 5, "_");
  }
  EXPECT_EQ(At(5, 5), clWhite);  // the cell's top-left corner is no glyph
}

TEST_F(CanvasTest, DrawTextAlignsItsCell) {
  struct Case {
    unsigned format;
    int left, top;  // where the 3-character cell (18 x 13) must land in 10,10,50,50
  };
  const Case cases[] = {
      {DT_SINGLELINE, 10, 10},
      {DT_SINGLELINE | DT_CENTER, 21, 10},
      {DT_SINGLELINE | DT_RIGHT, 32, 10},
      {DT_SINGLELINE | DT_VCENTER | DT_CENTER, 21, 23},
      {DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, 32, 37},
      {DT_VCENTER, 10, 10},  // centring needs a single line
  };
  for (const Case& c : cases) {
    image_.fill(Qt::white);
    {
      TCanvas canvas(image_);
      canvas.Brush.Color = clLime;
      canvas.Font.Color = clLime;
      TRect r = Rect(10, 10, 50, 50);
      canvas.DrawText("a&bc", r, c.format);
    }
    EXPECT_EQ(RunInRow(c.top + 1, clLime), std::make_pair(c.left, c.left + 17)) << c.format;
    EXPECT_EQ(RunInColumn(c.left + 1, clLime), std::make_pair(c.top, c.top + 12)) << c.format;
  }
}

TEST_F(CanvasTest, DrawTextMeasuresWrapsAndShortens) {
  TCanvas canvas(image_);
  TRect r = Rect(0, 0, 100, 0);
  EXPECT_EQ(canvas.DrawText("one\r\ntwo three", r, DT_CALCRECT), 26);
  EXPECT_EQ(r, Rect(0, 0, 54, 26));

  r = Rect(0, 0, 30, 0);  // five characters a line
  EXPECT_EQ(canvas.DrawText("aa bb cc dd", r, DT_CALCRECT | DT_WORDBREAK), 26);
  EXPECT_EQ(r.Right, 30);

  r = Rect(0, 0, 100, 0);
  canvas.DrawText("&File && more", r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(RectWidth(r), 11 * 6);  // "File & more"
  r = Rect(0, 0, 100, 0);
  canvas.DrawText("&File", r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(RectWidth(r), 5 * 6);

  r = Rect(0, 0, 60, 13);  // ten characters
  canvas.DrawText("abcdefghijklmnop", r, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_EQ(RectWidth(r), 60);  // "abcdefg..."
  r = Rect(0, 0, 84, 13);       // fourteen characters
  canvas.DrawText("/home/user/docs/file.zip", r,
                  DT_CALCRECT | DT_SINGLELINE | DT_PATH_ELLIPSIS);
  EXPECT_EQ(RectWidth(r), 84);  // "/h.../file.zip"
}

// "&" marks the next character with a line one pixel below the base line
// (ascent 11 of the fixed 13-pixel cell: row 12); "&&" is a plain "&".
TEST_F(CanvasTest, DrawTextPrefixesTabsAndHiddenMarks) {
  struct Case {
    const char* text;
    unsigned format;
    int underline_from, underline_to;  // -1 when no character is marked
    int cell_width;
  };
  const Case cases[] = {
      {"a&bc", DT_SINGLELINE, 16, 21, 18},
      {"&abc", DT_SINGLELINE, 10, 15, 18},
      {"a&bc", DT_SINGLELINE | DT_HIDEPREFIX, -1, -1, 18},
      {"a&&bc", DT_SINGLELINE, -1, -1, 24},
      {"a&bc", DT_SINGLELINE | DT_NOPREFIX, -1, -1, 24},
      {"a\tb", DT_SINGLELINE | DT_EXPANDTABS, -1, -1, 54},  // tab to column 8
      {"ab\t&c", DT_SINGLELINE | DT_EXPANDTABS, 58, 63, 54},
  };
  for (const Case& c : cases) {
    image_.fill(Qt::white);
    TRect measured = Rect(10, 10, 60, 40);
    {
      TCanvas canvas(image_);
      canvas.Brush.Style = bsClear;
      canvas.Font.Color = clRed;
      TRect r = measured;
      canvas.DrawText(c.text, measured, c.format | DT_CALCRECT);
      canvas.DrawText(c.text, r, c.format | DT_NOCLIP);
    }
    EXPECT_EQ(RectWidth(measured), c.cell_width) << c.text << " " << c.format;
    const std::pair<int, int> line = RunInRow(22, clRed);
    EXPECT_EQ(line, std::make_pair(c.underline_from, c.underline_to)) << c.text << " " << c.format;
  }
}

// Right-to-left reading order moves a closing neutral character to the left
// end of the line; the glyphs themselves, and the mark under the "&"
// character, are the same as in that order read left to right.
TEST_F(CanvasTest, DrawTextReadsRightToLeftWhenAsked) {
  ScopedGuiServices real_text(GuiServices{.text = std::make_shared<QtTextMeasurer>()});
  auto render = [](const std::string& text, unsigned format) {
    QImage image(120, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(image);
    canvas.Brush.Style = bsClear;
    canvas.Font.Size = 14;
    TRect r = Rect(2, 2, 118, 28);
    canvas.DrawText(text, r, DT_SINGLELINE | format);
    return image;
  };
  const QImage plain = render("ab!", 0);
  const QImage rtl = render("ab!", DT_RTLREADING);
  EXPECT_NE(plain, rtl);
  EXPECT_EQ(rtl, render("!ab", 0));
  EXPECT_EQ(render("a&b!", DT_RTLREADING), render("!a&b", 0));
  EXPECT_EQ(render("&ab!", DT_RTLREADING), render("!&ab", 0));
  EXPECT_EQ(render("ab&!", DT_RTLREADING), render("&!ab", 0));
  EXPECT_NE(render("a&b!", DT_RTLREADING), render("!ab", 0));  // the mark is drawn
  EXPECT_EQ(render("abc", DT_RTLREADING), render("abc", 0));  // nothing to reorder
}

// No drawing blends colours: every pixel is the background, the pen or the
// brush, even through a painter that had antialiasing switched on.
TEST_F(CanvasTest, NothingIsAntialiased) {
  QPainter painter(&image_);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  {
    TCanvas canvas(painter);
    canvas.Pen.Color = clRed;
    canvas.Brush.Color = clYellow;
    canvas.Ellipse(3, 3, 30, 22);
    canvas.RoundRect(33, 3, 61, 25, 12, 9);
    canvas.Polygon({Point(5, 60), Point(20, 28), Point(30, 61)});
    canvas.Pen.Width = 3;
    canvas.MoveTo(34, 30);
    canvas.LineTo(61, 45);
    canvas.Ellipse(35, 48, 60, 62);
    canvas.Pen.Width = 1;
    canvas.Brush.Style = bsClear;
    canvas.Font.Color = clRed;
    canvas.Font.Size = 12;
    canvas.TextOut(2, 24, "Wo");
  }
  painter.end();
  std::set<TColor> colours;
  for (int y = 0; y < image_.height(); ++y) {
    for (int x = 0; x < image_.width(); ++x) colours.insert(At(x, y));
  }
  EXPECT_EQ(colours, (std::set<TColor>{clWhite, clRed, clYellow}));
}

TEST_F(CanvasTest, DrawEdgeUsesTheSystemColours) {
  TRect r = Rect(10, 10, 30, 30);
  {
    TCanvas canvas(image_);
    canvas.DrawEdge(r, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE);
  }
  EXPECT_EQ(r, Rect(12, 12, 28, 28));
  EXPECT_EQ(At(15, 10), RGB(212, 208, 200));  // outer top: 3D light
  EXPECT_EQ(At(15, 11), clWhite);             // inner top: button highlight
  EXPECT_EQ(At(15, 29), RGB(64, 64, 64));     // outer bottom: 3D dark shadow
  EXPECT_EQ(At(15, 28), RGB(128, 128, 128));  // inner bottom: button shadow
  EXPECT_EQ(At(29, 10), RGB(64, 64, 64));     // the far corner takes the dark colour
  EXPECT_EQ(At(30, 15), clWhite);             // nothing past the right edge
  EXPECT_EQ(At(20, 20), RGB(212, 208, 200));  // middle: button face

  image_.fill(Qt::white);
  r = Rect(10, 10, 30, 30);
  {
    TCanvas canvas(image_);
    canvas.DrawEdge(r, EDGE_SUNKEN, BF_RECT);
  }
  EXPECT_EQ(At(15, 10), RGB(128, 128, 128));
  EXPECT_EQ(At(15, 11), RGB(64, 64, 64));
  EXPECT_EQ(At(15, 29), clWhite);
  EXPECT_EQ(r, Rect(10, 10, 30, 30));  // not adjusted
}

TEST_F(CanvasTest, Frame3DDrawsTwoColoursAndShrinks) {
  TRect r = Rect(10, 10, 20, 20);
  {
    TCanvas canvas(image_);
    Frame3D(canvas, r, clRed, clBlue, 2);
  }
  EXPECT_EQ(r, Rect(12, 12, 18, 18));
  EXPECT_EQ(At(15, 10), clRed);
  EXPECT_EQ(At(10, 15), clRed);
  EXPECT_EQ(At(15, 19), clBlue);
  EXPECT_EQ(At(19, 15), clBlue);
  EXPECT_EQ(At(19, 10), clBlue);  // top-right corner belongs to the bottom colour
  EXPECT_EQ(At(10, 19), clBlue);
  EXPECT_EQ(At(15, 11), clRed);   // second ring
  EXPECT_EQ(At(15, 15), clWhite);
  EXPECT_EQ(At(20, 15), clWhite);
}

TEST_F(CanvasTest, CanvasOnAPainterKeepsItsState) {
  QPainter painter(&image_);
  painter.setRenderHint(QPainter::Antialiasing, true);
  {
    TCanvas canvas(painter);
    canvas.Brush.Color = clRed;
    canvas.FillRect(Rect(0, 0, 4, 4));
    EXPECT_EQ(canvas.Pixel(3, 3), clRed);
  }
  EXPECT_TRUE(painter.testRenderHint(QPainter::Antialiasing));
}

}  // namespace
}  // namespace quarno
