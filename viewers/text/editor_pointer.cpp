// What the pointer does to the text: hit tests against the selection, word
// selection by double-click, the marks under a gutter click, and the steps of
// autoscroll while the mouse selects outside the text area.
#include <algorithm>

#include "viewers/text/editor_model.hpp"
#include "viewers/text/highlighter.hpp"

namespace quarno {
namespace {

// Word classes for double-click selection without a highlighter: a run of
// characters of one class is a word. Punctuation and symbols belong to no
// class and select nothing.
constexpr int kNoClass = -1;

int WordClass(QChar c) {
  const char16_t u = c.unicode();
  const bool half_width_kana = u >= 0xFF61 && u <= 0xFF9F;
  const bool full_width_form = u >= 0xFF01 && u <= 0xFF5E;
  if (half_width_kana) return 3;
  switch (c.script()) {
    case QChar::Script_Hiragana: return 7;
    case QChar::Script_Katakana: return 6;
    case QChar::Script_Han: return 8;
    default: break;
  }
  if (c.isLetterOrNumber() || c.isMark() || u == u'_') return full_width_form ? 4 : 1;
  if (c.isPunct() || c.isSymbol()) return kNoClass;
  return 0;  // blanks and the rest go together
}

}  // namespace

bool TCodeEditorModel::IsInSelection(TTextPos pos) const {
  if (!HasSelection()) return false;
  const TTextPos start = SelStartPos(), end = SelStopPos();
  if (pos.Line < start.Line || pos.Line > end.Line) return false;
  switch (selection_mode_) {
    case smLine: return true;
    case smColumn: {
      const int c1 = std::min(sel_anchor_.Column, sel_end_.Column);
      const int c2 = std::max(sel_anchor_.Column, sel_end_.Column);
      return pos.Column >= c1 && pos.Column < c2;
    }
    case smNormal:
      if (pos.Line == start.Line && pos.Column < start.Column) return false;
      if (pos.Line < end.Line) return true;
      return pos.Column < end.Column;
  }
  return false;
}

void TCodeEditorModel::SelectWordAt(TTextPos pos) {
  const int line = std::clamp(pos.Line, 1, std::max(1, lines_.Count()));
  const int column = std::clamp(pos.Column, 1, max_left_char_);
  const QString t = lines_.Get(line - 1);
  if (column > t.size()) {
    // Past the text there is no word: only the caret goes there.
    MoveCaretTo(column, line);
    return;
  }
  int start = column, end = column;
  if (highlighter_) {
    while (end <= t.size() && highlighter_->IsIdentChar(t[end - 1])) ++end;
    while (start > 1 && highlighter_->IsIdentChar(t[start - 2])) --start;
  } else {
    const int cls = WordClass(t[column - 1]);
    if (cls != kNoClass) {
      while (end <= t.size() && WordClass(t[end - 1]) == cls) ++end;
      while (start > 1 && WordClass(t[start - 2]) == cls) --start;
    }
  }
  LockPaint();
  MoveCaretTo(end, line);
  SetSelAnchor({start, line});
  SetSelEnd({end, line});
  RepaintLine(line);
  NoteStatusChange(scSelection);
  UnlockPaint();
}

TCodeEditMark* TCodeEditorModel::MarkAtGutterX(int line, int x) const {
  int offset = 0;
  for (TCodeEditMark* mark : marks_.MarksForLine(line)) {
    offset += bookmark_options_.Xoffset();
    if (offset > x) return mark;
  }
  return nullptr;
}

TPoint TCodeEditorModel::AutoScrollDeltas(int x, int y) const {
  // How far, in cells, the pointer lies beyond the text area on each side.
  auto delta = [](int p, int extent, int cell) {
    if (p - extent > 0) return (p - extent + cell) / cell;
    if (p < 0) return (p - cell) / cell;
    return 0;
  };
  return {delta(x - gutter_pixels_, visible_cols_ * cell_width_, cell_width_),
          delta(y, visible_rows_ * row_height_, row_height_)};
}

void TCodeEditorModel::AutoScrollStep(TPoint delta, TTextPos pointer, bool whole_pages) {
  LockPaint();
  if (delta.X != 0) {
    SetLeftCol(left_col_ + delta.X);
    MoveCaretTo(delta.X > 0 ? left_col_ + visible_cols_ : left_col_, pointer.Line);
    SetSelEnd(caret_);
  }
  if (delta.Y != 0) {
    SetTopRow(top_row_ + (whole_pages ? delta.Y * visible_rows_ : delta.Y));
    MoveCaretTo(pointer.Column, delta.Y > 0 ? top_row_ + visible_rows_ - 1 : top_row_);
    SetSelEnd(caret_);
  }
  UnlockPaint();
}

}  // namespace quarno
