// The editor keeps the range each line starts in, and an edit rescans only
// until a later line's stored range matches again.
#include <gtest/gtest.h>

#include "platform/gui/gui_environment.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/viewers/text/editor_fakes.hpp"
#include "tests/viewers/text/sample_highlighter.hpp"
#include "viewers/text/editor_model.hpp"

namespace quarno {
namespace {

class CountingHighlighter : public testing::TCodeSampleHighlighter {
 public:
  void StartLine(const QString& text, int line) override {
    ++lines_scanned;
    TCodeSampleHighlighter::StartLine(text, line);
  }
  int lines_scanned = 0;
};

TEST(EditorRanges, AttachStoresEveryRangeAndEditsRescanOnlyWhatChanged) {
  ScopedGuiServices services;
  testing::FakeEditView view;
  TCodeEditorModel model;
  model.SetTextDrawer(std::make_unique<testing::RecordingTextDrawer>());
  model.SetView(&view);
  QStringList lines;
  for (int i = 0; i < 1000; ++i) lines.append(i == 10 ? "x { open" : i == 20 ? "close } y" : "begin end");
  model.SetLines(lines);
  CountingHighlighter h;
  model.SetHighlighter(&h);
  EXPECT_EQ(h.lines_scanned, 1000);
  for (int i = 0; i < 1000; ++i) {
    const TCodeRange want = i >= 11 && i <= 20 ? testing::TCodeSampleHighlighter::rsComment : 0;
    ASSERT_EQ(model.Lines().GetRange(i), want) << i;
  }
  // Closing the comment on line 11 changes the ranges of lines 12..21 only.
  h.lines_scanned = 0;
  model.Lines().Put(10, "x { shut }");
  EXPECT_EQ(model.Lines().GetRange(15), 0);
  EXPECT_EQ(model.Lines().GetRange(20), 0);
  EXPECT_LE(h.lines_scanned, 12);
  // An edit inside the unchanged part scans its own line alone.
  h.lines_scanned = 0;
  model.Lines().Put(500, "end begin");
  EXPECT_EQ(h.lines_scanned, 1);
  model.SetHighlighter(nullptr);
}

TEST(EditorRanges, ADestroyedHighlighterIsForgotten) {
  ScopedGuiServices services;
  TCodeEditorModel model;
  model.SetLines({"begin"});
  auto* h = new testing::TCodeSampleHighlighter;
  model.SetHighlighter(h);
  delete h;
  EXPECT_EQ(model.Highlighter(), nullptr);
  model.Lines().Put(0, "end");  // no scan through a dangling highlighter
}

}  // namespace
}  // namespace quarno

namespace quarno {
namespace {

TEST(EditorRanges, AttributeChangesRepaintAndDetachStopsListening) {
  ScopedGuiServices services;
  testing::FakeEditView view;
  TCodeEditorModel model;
  model.SetView(&view);
  model.SetLines({"begin end"});
  testing::TCodeSampleHighlighter h;
  model.SetHighlighter(&h);
  view.invalidated.clear();
  h.AttributeByName("Reserved word")->SetForeground(clRed);
  EXPECT_FALSE(view.invalidated.empty());
  model.SetHighlighter(nullptr);
  view.invalidated.clear();
  h.AttributeByName("Reserved word")->SetForeground(clBlue);
  EXPECT_TRUE(view.invalidated.empty());
}

}  // namespace
}  // namespace quarno
