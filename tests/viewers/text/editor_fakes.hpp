// Stand-ins for the editor's window and clipboard, and a drawer with a fixed
// cell that records what is drawn.
#pragma once

#include <string>
#include <vector>

#include "viewers/text/editor_view.hpp"
#include "viewers/text/text_drawer.hpp"

namespace quarno::testing {

// Records what the editor model sends to its window, clipboard and drawer, so that tests can drive
// the model and then read public fields. Drawing calls, invalidated rectangles and scroll
// distances are appended to lists, repaints are counted, and scroll ranges, caret and clipboard
// block hold just the latest call. The lists and the counter are never cleared here, so a test
// that checks one step has to reset them first. Focus and clipboard failure work the other way: a
// test sets them and the next call answers by them.
class FakeEditView : public TCodeEditView {
 public:
  FakeEditView(int width = 400, int height = 160) : width_(width), height_(height) {}
  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }
  bool Focused() const override { return focused; }
  void InvalidateRect(const TRect& rect) override { invalidated.push_back(rect); }
  void ScrollPixels(int dy) override { scrolled.push_back(dy); }
  void UpdateNow() override { ++updates_now; }
  void SetScrollBars(const std::optional<TCodeScrollInfo>& h, const std::optional<TCodeScrollInfo>& v) override {
    horizontal = h;
    vertical = v;
  }
  void PlaceCaret(int x, int y, bool shown) override {
    caret_x = x;
    caret_y = y;
    caret_shown = shown;
  }

  bool focused = true;
  int updates_now = 0;
  std::vector<TRect> invalidated;
  std::vector<int> scrolled;
  std::optional<TCodeScrollInfo> horizontal, vertical;
  int caret_x = 0, caret_y = 0;
  bool caret_shown = false;

 private:
  int width_, height_;
};

class FakeClipboard : public TCodeEditClipboard {
 public:
  bool SetBlock(const QString& text, TCodeSelectionMode mode) override {
    // A refused block leaves the one from an earlier copy in place.
    if (fail) return false;
    block = Block{text, mode};
    return true;
  }
  bool HasText() const override { return block.has_value(); }
  std::optional<Block> GetBlock() override { return block; }

  std::optional<Block> block;
  bool fail = false;
};

// Every output call, as text: "style 1", "fg 255", "bg 0", "text 10,0 'abc'".
class RecordingTextDrawer : public TheTextDrawer {
 public:
  RecordingTextDrawer(int char_width = 8, int char_height = 16) : TheTextDrawer(char_width, char_height) {}
  void BeginDrawing(QPainter*) override { calls.push_back("begin"); }
  void EndDrawing() override { calls.push_back("end"); }
  void ExtTextOut(int x, int y, bool, const TRect&, const QString& text) override {
    // The string keeps its full length here, so a zero character inside the drawn text is recorded
    // too.
    calls.push_back("text " + std::to_string(x) + "," + std::to_string(y) + " '" + text.toStdString() + "'");
  }
  // The base font is ignored, so the cell keeps the size given to the constructor.
  void SetBaseFont(const TFont*) override {}
  void SetBaseStyle(TFontStyles) override {}
  void SetStyle(TFontStyles style) override { calls.push_back("style " + std::to_string(style)); }
  void SetForeColor(TColor color) override { calls.push_back("fg " + std::to_string(color)); }
  void SetBackColor(TColor color) override { calls.push_back("bg " + std::to_string(color)); }

  std::vector<std::string> calls;
};

}  // namespace quarno::testing
