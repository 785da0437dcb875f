// Painting through a recording drawer: runs of tokens, the selection split,
// the right edge, the gutter of an empty store and the editor background.
#include <QImage>
#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/viewers/text/editor_fakes.hpp"
#include "tests/viewers/text/sample_highlighter.hpp"
#include "viewers/text/editor_model.hpp"
#include "viewers/text/editor_painter.hpp"

namespace quarno {
namespace {

using testing::RecordingTextDrawer;

class EditorPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto drawer = std::make_unique<RecordingTextDrawer>(8, 16);
    drawer_ = drawer.get();
    model_.SetTextDrawer(std::move(drawer));
    model_.Gutter().SetVisible(false);
    model_.SetView(&view_);
  }
  // The text calls of one paint of the whole window.
  std::vector<std::string> PaintTexts() {
    drawer_->calls.clear();
    QImage image(view_.ClientWidth(), view_.ClientHeight(), QImage::Format_RGB32);
    QPainter painter(&image);
    TCodeEditPainter(model_, painter, view_.focused).Paint({0, 0, image.width(), image.height()});
    std::vector<std::string> texts;
    for (const auto& c : drawer_->calls) {
      if (c.rfind("text", 0) == 0) texts.push_back(c);
    }
    image_ = image;
    return texts;
  }
  ScopedGuiServices services_;
  testing::FakeEditView view_{800, 64};
  TCodeEditorModel model_;
  RecordingTextDrawer* drawer_ = nullptr;
  QImage image_;
};

TEST_F(EditorPainterTest, BlankTokensJoinRunsAndStylesSplitThem) {
  testing::TCodeSampleHighlighter h;
  model_.SetHighlighter(&h);
  model_.SetLines({"begin   end x"});
  // Two keywords of one style and the blanks between them are one run; the
  // blank before the identifier joins too, as blanks join any run.
  EXPECT_EQ(PaintTexts(), (std::vector<std::string>{"text 2,0 'begin   end '", "text 98,0 'x'"}));
  model_.SetHighlighter(nullptr);
}

TEST_F(EditorPainterTest, SelectionSplitsARunIntoThreePieces) {
  model_.SetLines({"abcdefgh"});
  model_.SetSelAnchor({3, 1});
  model_.SetSelEnd({6, 1});
  EXPECT_EQ(PaintTexts(), (std::vector<std::string>{"text 2,0 'ab'", "text 18,0 'cde'", "text 42,0 'fgh'"}));
  // Hidden while another control has the focus.
  model_.SetHideSelection(true);
  view_.focused = false;
  EXPECT_EQ(PaintTexts(), (std::vector<std::string>{"text 2,0 'abcdefgh'"}));
  view_.focused = true;
  EXPECT_EQ(PaintTexts().size(), 3u);
}

TEST_F(EditorPainterTest, RightEdgeAndBackgroundFollowTheirSettings) {
  model_.SetLines({"x"});
  model_.SetColor(clYellow);
  PaintTexts();
  // 80 columns of 8 pixels right of the 2-pixel margin.
  EXPECT_EQ(image_.pixelColor(642, 40), ToQColor(clSilver));
  EXPECT_EQ(image_.pixelColor(641, 40), ToQColor(clYellow));
  testing::TCodeSampleHighlighter h;
  h.DefaultAttribute(daWhitespace)->SetBackground(clAqua);
  model_.SetHighlighter(&h);
  PaintTexts();
  EXPECT_EQ(image_.pixelColor(700, 40), ToQColor(clAqua));
  h.DefaultAttribute(daWhitespace)->SetBackground(clNone);
  PaintTexts();
  EXPECT_EQ(image_.pixelColor(700, 40), ToQColor(clYellow));
  model_.SetHighlighter(nullptr);
}

TEST_F(EditorPainterTest, EmptyStoreShowsLineOneInTheGutterAndZerosAsMarks) {
  model_.Gutter().SetVisible(true);
  model_.Gutter().SetShowLineNumbers(true);
  EXPECT_EQ(PaintTexts(), (std::vector<std::string>{"text 16,0 '   1'"}));
  model_.Gutter().SetShowLineNumbers(false);
  model_.SetLines({QString("a") + QChar(0) + "b"});
  EXPECT_EQ(PaintTexts(), (std::vector<std::string>{"text 32,0 '" + std::string("a\0b", 3) + "'"}));
}

}  // namespace
}  // namespace quarno

namespace quarno {
namespace {

TEST_F(EditorPainterTest, LongLinesOutputOnlyTheVisibleColumns) {
  // A 100,000-character line of bytes that are not UTF-8: every character
  // is kept, and a paint writes no more than the window shows.
  std::string bytes(100000, 'a');
  bytes[50000] = '\xE9';
  bytes[99999] = '\0';
  model_.Lines().LoadFromBytes(bytes);
  ASSERT_EQ(model_.Lines().Get(0).size(), 100000);
  EXPECT_EQ(model_.Lines().Get(0)[50000], QChar(0xE9));
  for (TTextPos at : {TTextPos{1, 1}, TTextPos{50001, 1}, TTextPos{100001, 1}}) {
    model_.SetCaretPos(at);
    const auto texts = PaintTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_LE(texts[0].size(), std::size_t(model_.VisibleCols() + 20)) << at.Column;
  }
}

}  // namespace
}  // namespace quarno
