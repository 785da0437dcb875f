/*
 * Keeps an editor's caret, selection, scroll position, cell metrics and bookmarks in step with its
 * line store, and tells the attached view what to redraw. Edits reach the model as line store
 * events, which rescan highlighter state and mark rows for repainting. While a paint lock is held,
 * scroll bar updates and status events wait for the outermost unlock. Metrics build on one
 * another: the character cell first, then the gutter width, then the count of visible rows and
 * columns. Without a view, text, caret and selection still work and the drawing steps return
 * early.
 */
#include "viewers/text/editor_model.hpp"

#include <algorithm>
#include <cmath>

#include <QObject>

#include "platform/gui/gui_environment.hpp"
#include "viewers/text/highlighter.hpp"

namespace quarno {
namespace {

TFont DefaultEditorFont() {
  TFont font;
  font.Name = "Courier New";
  font.Size = 10;
  font.Pitch = fpFixed;
  return font;
}

// The connection that detaches a destroyed highlighter, per model.
struct HighlighterWatch {
  // Shared with the callback that disconnects it, so it lasts as long as that callback is kept.
  QMetaObject::Connection connection;
};

}  // namespace

// The drawer has to exist before MeasureCharCell, which uses it at once, and the gutter width is
// worked out last because it needs the measured cell width.
TCodeEditorModel::TCodeEditorModel() : font_(DefaultEditorFont()) {
  BindLineEvents();
  undo_list_.OnAddedUndo = [this](TCodeEditUndoList& list) { UndoListChanged(list); };
  redo_list_.OnAddedUndo = [this](TCodeEditUndoList& list) { UndoListChanged(list); };
  selected_color_.OnChange = [this] { RepaintAll(); };
  bookmark_options_.OnChange = [this] { RepaintGutterLines(-1, -1); };
  gutter_.OnChange = [this] { ApplyGutterChange(); };
  drawer_ = std::make_unique<TheTextDrawer>(fsBold, &font_);
  keystrokes_.ResetDefaults();
  marks_.OnChange = [this] { RepaintGutterLines(-1, -1); };
  MeasureCharCell();
  ApplyGutterChange();
}

// SetHighlighter opens one more line store update, so it runs before the store's callbacks are
// cleared. It also drops the attribute hook and the destroyed connection, both of which capture
// this model.
TCodeEditorModel::~TCodeEditorModel() {
  SetHighlighter(nullptr);
  lines_.OnChange = nullptr;
  lines_.OnChanging = nullptr;
  marks_.OnChange = nullptr;
}

void TCodeEditorModel::BindLineEvents() {
  // From here until OnChange, Invalidate gathers its rectangles into one instead of passing each
  // to the view.
  lines_.OnChanging = [this](void*) { lines_changing_ = true; };
  lines_.OnChange = [this](void*) { LinesChanged(); };
  lines_.OnAdded = [this](int index) { LinesAddedOrDeleted(index, false); };
  lines_.OnDeleted = [this](int index) {
    // A deletion that empties the store leaves no line to rescan, so it is not passed on.
    if (lines_.Count() > 0) LinesAddedOrDeleted(index, false);
  };
  lines_.OnInserted = [this](int index) { LinesAddedOrDeleted(index, true); };
  lines_.OnPutted = [this](int index) { LinesPut(index); };
  lines_.OnCleared = [this](void*) { LinesCleared(); };
}

// A null view detaches the model: the cell and gutter are still measured, and ApplyWindowMetrics
// then returns at once.
void TCodeEditorModel::SetView(TCodeEditView* view) {
  view_ = view;
  MeasureCharCell();
  ApplyGutterChange();
  ApplyWindowMetrics(true);
}

void TCodeEditorModel::SetTextDrawer(std::unique_ptr<TheTextDrawer> drawer) {
  drawer_ = std::move(drawer);
  // The new drawer gets its font and style only here, so it must not be null.
  MeasureCharCell();
  ApplyWindowMetrics(true);
}

void TCodeEditorModel::SetLines(const QStringList& lines) {
  // One update spans both steps. The clear is routed to LinesCleared, which empties both undo
  // lists, so the old text cannot be brought back by undo.
  LineStoreUpdate update(lines_);
  lines_.Clear();
  lines_.AddStrings(lines);
}

QString TCodeEditorModel::CaretLineText() const { return lines_.Get(caret_.Line - 1); }

void TCodeEditorModel::SetCaretLineText(const QString& text) {
  if (caret_.Line >= 1 && caret_.Line <= std::max(1, lines_.Count())) lines_.Put(caret_.Line - 1, text);
}

// --- status and painting bookkeeping ------------------------------------------------

void TCodeEditorModel::NoteStatusChange(TCodeStatusChanges changes) {
  status_changes_ |= changes;
  // Under a lock the flags only pile up, and UnlockPaint reports them together in one event.
  if (paint_lock_ == 0) FireOnStatusChange();
}

void TCodeEditorModel::FireOnStatusChange() {
  if (!OnStatusChange || status_changes_ == 0) return;
  // Taken and reset before the call, so a change the handler itself makes is recorded afresh
  // rather than wiped afterwards. With no handler set, the flags stay pending.
  const TCodeStatusChanges changes = status_changes_;
  status_changes_ = 0;
  OnStatusChange(changes);
}

void TCodeEditorModel::UnlockPaint() {
  // The count must reach zero before the work below, as SyncScrollBars only puts itself off again
  // while a lock is held. An unmatched unlock leaves the count at 0 rather than below it.
  if (paint_lock_ > 0) --paint_lock_;
  if (paint_lock_ != 0) return;
  if (view_) {
    if (scroll_bars_changed_) SyncScrollBars();
    if (caret_changed_) PlaceSystemCaret();
  }
  if (status_changes_) FireOnStatusChange();
}

void TCodeEditorModel::Invalidate(const TRect& rect) {
  if (!view_ || rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
  if (lines_changing_) {
    if (invalid_rect_.Right <= invalid_rect_.Left) {
      invalid_rect_ = rect;
    } else {
      // The union also covers what lies between: rows at 0 to 16 and 32 to 48 become one area from
      // 0 to 48.
      invalid_rect_ = {std::min(invalid_rect_.Left, rect.Left), std::min(invalid_rect_.Top, rect.Top),
                       std::max(invalid_rect_.Right, rect.Right), std::max(invalid_rect_.Bottom, rect.Bottom)};
    }
    return;
  }
  view_->InvalidateRect(rect);
}

void TCodeEditorModel::InvalidateTextRows(int first, int last, int left) {
  if (!view_) return;
  const int width = view_->ClientWidth();
  // The pair -1, -1 stands for the full height, whatever rows are in view.
  if (first == -1 && last == -1) {
    Invalidate({left, 0, left == 0 ? gutter_pixels_ : width, view_->ClientHeight()});
    return;
  }
  if (first > last) std::swap(first, last);
  first = std::max(first, top_row_);
  // One row beyond the full ones is included, since the window may show part of it. With top row
  // 10, 20 visible rows and 16 pixel rows, a request for 5 to 100 shrinks to 10 to 30 and covers y
  // from 0 to 336.
  last = std::min(last, top_row_ + visible_rows_);
  if (last < first) return;
  Invalidate({left, (first - top_row_) * row_height_, left == 0 ? gutter_pixels_ : width,
              (last - top_row_ + 1) * row_height_});
}

void TCodeEditorModel::RepaintLines(int first, int last) { InvalidateTextRows(first, last, gutter_pixels_); }
void TCodeEditorModel::RepaintGutterLines(int first, int last) { InvalidateTextRows(first, last, 0); }

void TCodeEditorModel::RepaintLine(int line) {
  if (!view_ || line < top_row_ || line > top_row_ + visible_rows_ || line > lines_.Count()) return;
  Invalidate({0, (line - top_row_) * row_height_, view_->ClientWidth(), (line - top_row_ + 1) * row_height_});
}

void TCodeEditorModel::RepaintAll() {
  if (view_) Invalidate({0, 0, view_->ClientWidth(), view_->ClientHeight()});
}

// --- metrics --------------------------------------------------------------------------

void TCodeEditorModel::MeasureCharCell() {
  drawer_->SetBaseFont(&font_);
  auto style_used = [this](TFontStyles style) {
    // With a highlighter set, its attributes decide which styles count, and the font's own style
    // is not looked at.
    if (!highlighter_) return (font_.Style & style) != 0;
    for (int i = 0; i < highlighter_->AttributeCount(); ++i) {
      if (highlighter_->AttributeAt(i)->Style() & style) return true;
    }
    return false;
  };
  // Height is measured in italic and width in bold if those styles are in use. Both results are
  // kept at 1 or more because ApplyWindowMetrics and PixelsToPos divide by them.
  drawer_->SetBaseStyle(style_used(fsItalic) ? fsItalic : 0);
  row_height_ = std::max(1, drawer_->GetCharHeight() + extra_line_spacing_);
  drawer_->SetBaseStyle(style_used(fsBold) ? fsBold : 0);
  cell_width_ = std::max(1, drawer_->GetCharWidth());
  // The x of display column 1, which goes negative once scrolled far enough. With a 30 pixel
  // gutter, 8 pixel cells and left column 11 it is 32 - 80 = -48, which puts column 11 at 32, just
  // right of the gutter.
  text_left_ = gutter_pixels_ + 2 - (left_col_ - 1) * cell_width_;
}

void TCodeEditorModel::ApplyWindowMetrics(bool font_changed) {
  if (!view_) return;
  // Only whole cells count: a width of 800 with a 30 pixel gutter and 8 pixel cells gives 768 / 8
  // = 96 columns.
  visible_cols_ = std::max(0, (view_->ClientWidth() - gutter_pixels_ - 2) / cell_width_);
  visible_rows_ = std::max(0, view_->ClientHeight() / row_height_);
  if (font_changed) {
    if (gutter_.ShowLineNumbers()) {
      ApplyGutterChange();
    } else {
      SyncScrollBars();
    }
    caret_changed_ = false;
    PlaceSystemCaret();
    RepaintAll();
  } else {
    SyncScrollBars();
  }
  scroll_bars_changed_ = false;
  // Setting the same value again looks pointless but clamps it anew: a larger window may have made
  // the present scroll position too far right or too far down.
  if (!(options_ & eoScrollPastEol)) SetLeftCol(left_col_);
  if (!(options_ & eoScrollPastEof)) SetTopRow(top_row_);
}

void TCodeEditorModel::ApplyGutterChange() {
  // The digit count feeds into the gutter width, so it is settled before the width is read.
  if (gutter_.ShowLineNumbers() && gutter_.AutoSize()) gutter_.AutoSizeDigitCount(lines_.Count());
  const int width = std::max(0, gutter_.RealGutterWidth(cell_width_));
  // With an unchanged width the text stays where it is, and only the gutter needs redrawing.
  if (width == gutter_pixels_) {
    RepaintGutterLines(-1, -1);
    return;
  }
  gutter_pixels_ = width;
  text_left_ = width + 2 - (left_col_ - 1) * cell_width_;
  if (view_) {
    visible_cols_ = std::max(0, (view_->ClientWidth() - width - 2) / cell_width_);
    SyncScrollBars();
    RepaintAll();
  }
}

void TCodeEditorModel::SetFont(const TFont& font) {
  const TextMeasurer& measure = TextMeasure();
  // Average against widest: a proportional font draws "i" narrower than "W".
  if (measure.TextWidth(font, "i") != measure.TextWidth(font, "W")) {
    // Columns are placed by multiplying one cell width, which a proportional font would not fit.
    // Such a font is replaced by the default one, keeping the requested colour, size and style.
    TFont fixed = DefaultEditorFont();
    fixed.Color = font.Color;
    fixed.Size = font.Size;
    fixed.Style = font.Style;
    font_ = fixed;
  } else {
    font_ = font;
  }
  MeasureCharCell();
  ApplyWindowMetrics(true);
  if (gutter_.ShowLineNumbers()) ApplyGutterChange();
}

// --- positions ------------------------------------------------------------------------

int TCodeEditorModel::LogicalToDisplay(TTextPos pos) const {
  // A line outside the store has no tabs to expand, so the column stands for itself.
  if (pos.Line < 1 || pos.Line > lines_.Count()) return pos.Column;
  const QString s = lines_.Get(pos.Line - 1);
  // Past the line end every column counts one, so only the text is walked.
  const qsizetype walk = std::min<qsizetype>(pos.Column - 1, s.size());
  int x = 0;
  // A tab runs to the next multiple of the tab width. With width 8 and the text a, tab, b, column
  // 3 gives x = 1, then 8, and so display column 9. Column 6 lies two past the end and gives 9 + 2
  // + 1 = 12.
  for (qsizetype i = 0; i < walk; ++i) x += s[i] == u'\t' ? tab_width_ - x % tab_width_ : 1;
  return x + int(std::max<qsizetype>(0, pos.Column - 1 - walk)) + 1;
}

// Reverses LogicalToDisplay. A display column inside a tab yields the character after it: with tab
// width 8 and the text a, tab, b, display column 5 gives logical column 3. Past the line end each
// column counts one.
int TCodeEditorModel::DisplayToLogical(int line, int display_column) const {
  if (line < 1 || line > lines_.Count()) return display_column;
  const QString s = lines_.Get(line - 1);
  int x = 0, column = 1;
  while (x < display_column - 1) {
    const qsizetype i = column - 1;
    x += i < s.size() && s[i] == u'\t' ? tab_width_ - x % tab_width_ : 1;
    ++column;
  }
  return column;
}

TTextPos TCodeEditorModel::PixelsToPos(int x, int y) const {
  const double f = double(x + (left_col_ - 1) * cell_width_ - gutter_pixels_ - 2) / cell_width_;
  // Rounding picks the nearer cell edge, so a click on the right half of a character lands after
  // it. With a 30 pixel gutter, 8 pixel cells and no scrolling, x = 34 gives column 1 and x = 37
  // gives column 2.
  const int d = int(std::lround(f));
  // A point below the last whole row counts as being on that row: with 20 rows of 16 pixels, y =
  // 330 becomes 319, row 19 from the top.
  if (y >= visible_rows_ * row_height_) y = std::max(0, visible_rows_ * row_height_ - 1);
  // Integer division would turn a small negative y into row 0, so a point above the window is made
  // the line before the top row explicitly.
  const int line = (y < 0 ? -1 : y / row_height_) + top_row_;
  if (line >= 1 && line <= lines_.Count()) return {DisplayToLogical(line, std::max(0, d) + 1), line};
  return {std::max(0, d) + 1, lines_.Count() == 0 ? 1 : std::max(1, line)};
}

// Takes a display column, not a logical one; tabs must already be expanded with LogicalToDisplay.
TPoint TCodeEditorModel::PosToPixels(int column, int line) const {
  return {(column - 1) * cell_width_ + text_left_, (line - top_row_) * row_height_ + 1};
}

// --- caret and selection --------------------------------------------------------------

void TCodeEditorModel::MoveCaretTo(int column, int line) {
  int max_col = max_left_char_;
  line = std::min(line, lines_.Count());
  if (line >= 1) {
    if (!(options_ & eoScrollPastEol)) max_col = int(lines_.Get(line - 1).size()) + 1;
  } else {
    line = 1;
    if (!(options_ & eoScrollPastEol)) max_col = 1;
  }
  column = std::max(std::min(column, max_col), 1);
  if (column == caret_.Column && line == caret_.Line) return;
  // Holds the column and line notices together, so a diagonal move fires one status event unless
  // an outer lock delays it further.
  LockPaint();
  if (column != caret_.Column) {
    caret_.Column = column;
    NoteStatusChange(scCaretX);
  }
  if (line != caret_.Line) {
    caret_.Line = line;
    NoteStatusChange(scCaretY);
  }
  EnsureCaretVisible();
  caret_changed_ = true;
  scroll_bars_changed_ = true;
  UnlockPaint();
}

void TCodeEditorModel::SetCaretCol(int column) {
  MoveCaretTo(column, caret_.Line);
  // Stores the column after clamping, as the one that later vertical moves aim for.
  desired_col_ = caret_.Column;
}

void TCodeEditorModel::SetCaretLine(int line) {
  // With eoKeepCaretX the wanted column outlives short lines: from column 40 the caret may drop to
  // 11 on a ten character line and return to 40 on a longer one. Without it, each line change
  // starts from the present column.
  if (!(options_ & eoKeepCaretX)) desired_col_ = caret_.Column;
  MoveCaretTo(desired_col_, line);
}

bool TCodeEditorModel::HasSelection() const {
  // A column block of zero width is empty however many lines it spans; in the other modes both
  // ends must also share a line.
  return !(sel_anchor_.Column == sel_end_.Column &&
           (sel_anchor_.Line == sel_end_.Line || selection_mode_ == smColumn));
}

// In normal mode a point may go no further than just after the last character. Other modes may
// reach up to the largest column, so a block can extend past short lines.
static TTextPos ClampSelectionPoint(const TCodeEditorModel& m, TTextPos value) {
  value.Column = std::clamp(value.Column, 1, m.MaxLeftChar());
  value.Line = std::clamp(value.Line, 1, std::max(1, m.Lines().Count()));
  if (m.SelectionMode() == smNormal) {
    const int length = value.Line <= m.Lines().Count() ? int(m.Lines().Get(value.Line - 1).size()) : 0;
    value.Column = std::min(value.Column, length + 1);
  }
  return value;
}

// Moves both ends, so any selection collapses to the point. A new selection therefore needs the
// anchor set first and the end after it.
void TCodeEditorModel::SetSelAnchor(TTextPos value) {
  value = ClampSelectionPoint(*this, value);
  if (HasSelection()) {
    // The old ends are still needed here to cover the rows that lose their highlight.
    RepaintLines(std::min({value.Line, sel_anchor_.Line, sel_end_.Line}),
                 std::max({value.Line, sel_anchor_.Line, sel_end_.Line}));
    sel_anchor_ = sel_end_ = value;
    NoteStatusChange(scSelection);
  } else {
    const bool changed = !(sel_anchor_ == value && sel_end_ == value);
    sel_anchor_ = sel_end_ = value;
    if (changed) NoteStatusChange(scSelection);
  }
}

void TCodeEditorModel::SetSelEnd(TTextPos value) {
  if (options_ & eoNoSelection) return;
  value = ClampSelectionPoint(*this, value);
  if (value == sel_end_) return;
  // Changing the width of a column block alters every row in it, so the whole span is redrawn.
  // Otherwise only the rows between the old and new end differ, and a block that stays at zero
  // width shows nothing to redraw.
  if (selection_mode_ == smColumn && value.Column != sel_end_.Column) {
    RepaintLines(std::min({sel_anchor_.Line, sel_end_.Line, value.Line}),
                 std::max({sel_anchor_.Line, sel_end_.Line, value.Line}));
  } else if (!(selection_mode_ == smColumn && sel_anchor_.Column == sel_end_.Column)) {
    RepaintLines(sel_end_.Line, value.Line);
  }
  sel_end_ = value;
  NoteStatusChange(scSelection);
}

void TCodeEditorModel::SetSelectionMode(TCodeSelectionMode mode) {
  if (mode == selection_mode_) return;
  // Must be set before the clamping below, which reads the mode from the model.
  selection_mode_ = mode;
  // Column ends may lie past their lines; in normal mode they may not.
  if (mode == smNormal) {
    sel_anchor_ = ClampSelectionPoint(*this, sel_anchor_);
    sel_end_ = ClampSelectionPoint(*this, sel_end_);
  }
  if (HasSelection()) RepaintAll();
  NoteStatusChange(scSelection);
}

// --- scrolling ------------------------------------------------------------------------

int TCodeEditorModel::MaxScrollTop() const {
  // With 100 lines and 20 rows the last top row is 81, or 100 with eoScrollPastEof. A short text
  // gives 0 or less, which SetTopRow raises to 1.
  return (options_ & eoScrollPastEof) ? lines_.Count() : lines_.Count() + 1 - visible_rows_;
}

void TCodeEditorModel::SetTopRow(int value) {
  value = std::max(std::min(value, MaxScrollTop()), 1);
  if (value == top_row_) return;
  const int distance = top_row_ - value;
  top_row_ = value;
  SyncScrollBars();
  if (view_) {
    // Rows that stay in view are shifted: going from top row 10 to 7 with 16 pixel rows scrolls by
    // 48. A jump of a full page or more leaves none to keep.
    if (std::abs(distance) < visible_rows_) {
      view_->ScrollPixels(distance * row_height_);
    } else {
      RepaintAll();
    }
  }
  NoteStatusChange(scTopLine);
}

void TCodeEditorModel::SetLeftCol(int value) {
  const int max = (options_ & eoScrollPastEol) ? max_left_char_ : lines_.LengthOfLongestLine();
  // Stops with the last column at the right edge: a longest line of 200 with 96 visible columns
  // allows 105 at most.
  value = std::max(std::min(value, max - visible_cols_ + 1), 1);
  if (value == left_col_) return;
  left_col_ = value;
  text_left_ = gutter_pixels_ + 2 - (left_col_ - 1) * cell_width_;
  SyncScrollBars();
  RepaintLines(-1, -1);
  NoteStatusChange(scLeftChar);
}

void TCodeEditorModel::EnsureCaretVisible() {
  if (!view_) return;  // nothing is shown yet, so nothing scrolls
  LockPaint();
  // Scrolling counts cells on screen, so tabs before the caret have to be expanded first.
  const int column = LogicalToDisplay(caret_);
  if (column < left_col_) {
    SetLeftCol(column);
  } else if (column >= left_col_ + visible_cols_) {
    // Puts the caret in the last visible column: display column 120 with 96 columns scrolls to 25,
    // showing 25 to 120.
    SetLeftCol(column - visible_cols_ + 1);
  } else {
    // Already in view, but the limit may have changed since the last scroll, so the position is
    // clamped again.
    SetLeftCol(left_col_);
  }
  if (caret_.Line < top_row_) {
    SetTopRow(caret_.Line);
  } else if (caret_.Line > top_row_ + std::max(1, visible_rows_) - 1) {
    SetTopRow(caret_.Line - (visible_rows_ - 1));
  } else {
    SetTopRow(top_row_);
  }
  UnlockPaint();
}

void TCodeEditorModel::SyncScrollBars() {
  if (!view_ || paint_lock_ > 0) {
    // Remembered for UnlockPaint, which calls again once the last lock is gone.
    scroll_bars_changed_ = true;
    return;
  }
  scroll_bars_changed_ = false;
  if (scroll_bars_ == ssNone) {
    view_->SetScrollBars(std::nullopt, std::nullopt);
    return;
  }
  std::optional<TCodeScrollInfo> horizontal, vertical;
  if (scroll_bars_ == ssHorizontal || scroll_bars_ == ssBoth) {
    const int max = (options_ & eoScrollPastEol) ? max_left_char_ : lines_.LengthOfLongestLine();
    horizontal = TCodeScrollInfo{1, std::max(1, max), visible_cols_, left_col_};
  }
  if (scroll_bars_ == ssVertical || scroll_bars_ == ssBoth) {
    long long n = lines_.Count();
    if (options_ & eoScrollPastEof) n += visible_rows_ - 1;
    // Longer ranges are scaled to end at 32767. With n = 65534 everything is halved: top row 20000
    // is shown at 10000, and a page of 40 rows as 20.
    if (n > 32767) {
      vertical = TCodeScrollInfo{0, 32767, int(std::llround(32767.0 * visible_rows_ / double(n))),
                                 int(std::llround(32767.0 * top_row_ / double(n)))};
    } else {
      vertical = TCodeScrollInfo{1, int(std::max<long long>(1, n)), visible_rows_, top_row_};
    }
  }
  view_->SetScrollBars(horizontal, vertical);
}

void TCodeEditorModel::PlaceSystemCaret() {
  caret_changed_ = false;
  if (!view_) return;
  const TPoint p = PosToPixels(LogicalToDisplay(caret_), caret_.Line);
  // A caret scrolled out of view must be hidden, also when it has gone left beneath the gutter,
  // which the x test catches.
  const bool shown = !(options_ & eoNoCaret) && caret_.Line >= top_row_ &&
                     caret_.Line < top_row_ + std::max(1, visible_rows_) && p.X >= gutter_pixels_ + 2;
  const TPoint offset = CaretShape().Offset;
  // Takes back the one pixel that PosToPixels adds to y, so the offsets in CaretShape count from
  // the top of the row.
  view_->PlaceCaret(p.X + offset.X, p.Y - 1 + offset.Y, shown);
}

// For a 16 pixel row the body is 14: the half block is 7 high and starts 7 down, while the
// horizontal line is 2 high and starts at 14, along the bottom.
TCodeCaretShape TCodeEditorModel::CaretShape() const {
  const int body = std::max(1, row_height_ - 2);
  switch (insert_mode_ ? insert_caret_ : overwrite_caret_) {
    case ctVerticalLine: return {2, body, {-1, 0}};
    case ctHorizontalLine: return {cell_width_, 2, {0, row_height_ - 2}};
    case ctHalfBlock: return {cell_width_, std::max(1, body / 2), {0, body / 2}};
    case ctBlock: return {cell_width_, body, {0, 0}};
  }
  return {};
}

void TCodeEditorModel::SetInsertCaret(TCodeEditCaretType value) {
  if (value == insert_caret_) return;
  insert_caret_ = value;
  PlaceSystemCaret();
}

void TCodeEditorModel::SetOverwriteCaret(TCodeEditCaretType value) {
  if (value == overwrite_caret_) return;
  overwrite_caret_ = value;
  PlaceSystemCaret();
}

// --- properties -----------------------------------------------------------------------

void TCodeEditorModel::SetOptions(TCodeEditorOptions options) {
  if (options == options_) return;
  options_ = options;
  // Without eoScrollPastEol the caret may not stay beyond its line, so it is set again to be
  // pulled back to the end.
  if (!(options_ & eoScrollPastEol)) SetCaretCol(caret_.Column);
  if (view_) SyncScrollBars();  // the bars' page step depends on the options
}

void TCodeEditorModel::SetReadOnly(bool value) {
  if (value == read_only_) return;
  read_only_ = value;
  NoteStatusChange(scReadOnly);
}

void TCodeEditorModel::SetInsertMode(bool value) {
  if (value == insert_mode_) return;
  insert_mode_ = value;
  caret_changed_ = true;
  PlaceSystemCaret();
  NoteStatusChange(scInsertMode);
}

void TCodeEditorModel::SetTabWidth(int value) {
  // At least 1, because the tab stop arithmetic takes remainders by this value.
  value = std::clamp(value, 1, 256);
  if (value == tab_width_) return;
  tab_width_ = value;
  lines_.SetTabWidth(value);
  RepaintAll();
}

void TCodeEditorModel::SetMaxLeftChar(int value) {
  value = std::clamp(value, 1, 32767);
  if (value == max_left_char_) return;
  max_left_char_ = value;
  RepaintAll();
}

void TCodeEditorModel::SetMaxUndo(int value) {
  if (value < 0) return;
  undo_list_.SetMaxUndoActions(value);
  redo_list_.SetMaxUndoActions(value);
}

void TCodeEditorModel::SetRightEdge(int value) {
  if (value == right_edge_) return;
  right_edge_ = value;
  RepaintAll();
}

void TCodeEditorModel::SetRightEdgeColor(TColor value) {
  if (value == right_edge_color_) return;
  right_edge_color_ = value;
  // The edge is a thin line, so a strip three pixels wide is enough: edge 80 with 8 pixel cells
  // and text starting at 32 gives x = 672 and repaints 671 to 674.
  const int x = right_edge_ * cell_width_ + text_left_;
  if (view_) Invalidate({x - 1, 0, x + 2, view_->ClientHeight()});
}

void TCodeEditorModel::SetExtraLineSpacing(int value) {
  extra_line_spacing_ = value;
  MeasureCharCell();
  ApplyWindowMetrics(true);
}

void TCodeEditorModel::SetHideSelection(bool value) {
  if (value == hide_selection_) return;
  hide_selection_ = value;
  RepaintAll();
}

void TCodeEditorModel::SetScrollBars(TScrollStyle value) {
  if (value == scroll_bars_) return;
  scroll_bars_ = value;
  SyncScrollBars();
  RepaintAll();
}

void TCodeEditorModel::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  RepaintAll();
}

// --- highlighter and line store events --------------------------------------------------

void TCodeEditorModel::SetHighlighter(TCodeCustomHighlighter* highlighter) {
  if (highlighter == highlighter_) return;
  // Built anew on each call, so the lambda differs between hooking and unhooking; the model and
  // the number beside it stay the same.
  const TCodeMethod handler{this, 1, [this](void*) { AttributesChanged(); }};
  if (highlighter_) {
    highlighter_->UnhookAttributeChange(handler);
    // If the old connection stayed, destroying the former highlighter later would clear the
    // pointer to the new one.
    if (forget_highlighter_) forget_highlighter_();
    forget_highlighter_ = nullptr;
  }
  highlighter_ = highlighter;
  if (highlighter_) {
    highlighter_->HookAttributeChange(handler);
    auto watch = std::make_shared<HighlighterWatch>();
    watch->connection = QObject::connect(highlighter_, &QObject::destroyed, [this] {
      // No unhooking here, as the highlighter is already being destroyed. The pointer is cleared
      // before MeasureCharCell, which would otherwise read attributes from it.
      forget_highlighter_ = nullptr;
      highlighter_ = nullptr;
      MeasureCharCell();
      ApplyWindowMetrics(true);
    });
    forget_highlighter_ = [watch] { QObject::disconnect(watch->connection); };
  }
  MeasureCharCell();
  {
    LineStoreUpdate update(lines_);
    RescanAllRanges();
  }
  ApplyWindowMetrics(true);
}

void TCodeEditorModel::AttributesChanged() {
  MeasureCharCell();
  ApplyWindowMetrics(true);
  RepaintAll();
}

void TCodeEditorModel::RescanAllRanges() {
  if (!highlighter_ || lines_.Count() == 0) return;
  highlighter_->ClearRange();
  for (int i = 0; i < lines_.Count(); ++i) {
    // Each line stores the state in force at its start, so it is saved before the line itself is
    // scanned.
    lines_.PutRange(i, highlighter_->RangeState());
    highlighter_->StartLine(lines_.Get(i), i);
    highlighter_->NextToLineEnd();
  }
}

// Expects a highlighter already restored to the state at the start of the line at index. Returns
// the last index scanned, which callers can use to limit repainting.
int TCodeEditorModel::RescanFrom(int index) {
  const int count = lines_.Count();
  if (index >= count - 1) {
    if (index >= 0 && index < count) {
      highlighter_->StartLine(lines_.Get(index), index);
      highlighter_->NextToLineEnd();
    }
    return index;
  }
  highlighter_->StartLine(lines_.Get(index), index);
  highlighter_->NextToLineEnd();
  int i = index + 1;
  while (i < count) {
    if (highlighter_->RangeState() == lines_.GetRange(i)) break;
    lines_.PutRange(i, highlighter_->RangeState());
    highlighter_->StartLine(lines_.Get(i), i);
    highlighter_->NextToLineEnd();
    ++i;
  }
  return i - 1;
}

void TCodeEditorModel::LinesAddedOrDeleted(int index, bool inserted) {
  int from = index;
  if (highlighter_ && lines_.Count() > 0) {
    if (index < 1) {
      highlighter_->ClearRange();
      lines_.PutRange(0, highlighter_->RangeState());
      if (lines_.Count() > 1) RescanFrom(0);
    } else {
      // Starts one line earlier, whose stored start state still holds, to work out the state for
      // the changed line. The minimum covers a deleted last line: index 9 with 9 lines left
      // restarts at 8.
      highlighter_->RestoreRange(lines_.GetRange(std::min(index, lines_.Count()) - 1));
      RescanFrom(std::min(index, lines_.Count()) - 1);
      from = index - 1;
    }
  }
  const int last = inserted ? top_row_ + visible_rows_ : top_row_ + visible_rows_ + 1;
  RepaintLines(from + 1, last);
  RepaintGutterLines(from + 1, last);
}

void TCodeEditorModel::LinesPut(int index) {
  if (highlighter_) {
    // Changing a line's text leaves the state at its own start as it was, so only this line and
    // those after it need scanning.
    highlighter_->RestoreRange(lines_.GetRange(index));
    const int last = RescanFrom(index);
    RepaintLines(index + 1, last + 1);
  } else {
    RepaintLines(index + 1, index + 1);
  }
}

void TCodeEditorModel::LinesCleared() {
  // Recorded changes refer to positions in text that no longer exists.
  undo_list_.Clear();
  redo_list_.Clear();
  invalid_rect_ = {};
  RepaintAll();
  // The fields are set directly, not through the setters, and a single scAll notice covers them
  // together.
  sel_anchor_ = sel_end_ = {1, 1};
  caret_ = {1, 1};
  desired_col_ = 1;
  top_row_ = 1;
  left_col_ = 1;
  text_left_ = gutter_pixels_ + 2;
  NoteStatusChange(scAll);
}

void TCodeEditorModel::LinesChanged() {
  // Reset first, so the repaints requested below go straight to the view instead of into the
  // gathered rectangle.
  lines_changing_ = false;
  if (!view_) {
    sel_anchor_ = sel_end_ = caret_;
    return;
  }
  SyncScrollBars();
  // Every finished change collapses the selection to the caret. Code that wants text selected
  // after an edit has to select it once the update has ended.
  SetSelAnchor(caret_);
  if (invalid_rect_.Right > invalid_rect_.Left) view_->InvalidateRect(invalid_rect_);
  invalid_rect_ = {};
  if (gutter_.ShowLineNumbers() && gutter_.AutoSize()) ApplyGutterChange();
  // Removed lines may have left the top row beyond the new limit.
  if (!(options_ & eoScrollPastEof)) SetTopRow(top_row_);
}

void TCodeEditorModel::UndoListChanged(TCodeEditUndoList& sender) {
  // An empty undo list does not prove the text unchanged: when full undo is impossible, the text
  // still counts as modified.
  const bool modified = undo_list_.CanUndo() || undo_list_.FullUndoImpossible();
  if (modified != modified_) {
    modified_ = modified;
    NoteStatusChange(scModified);
  }
  // A fresh edit makes the undone steps obsolete. During a redo the undo list grows as well, and
  // clearing then would throw away the steps still to be redone.
  if (&sender == &undo_list_ && !in_redo_) redo_list_.Clear();
  if (OnChange) OnChange();
}

// --- marks and bookmarks ----------------------------------------------------------------

TCodeEditMark* TCodeEditorModel::Bookmark(int number) const {
  return number >= 0 && number <= 9 ? bookmarks_[std::size_t(number)] : nullptr;
}

void TCodeEditorModel::PlaceBookmark(int number, int column, int line) {
  if (number < 0 || number > 9 || line < 1 || line > std::max(1, lines_.Count())) return;
  auto owned = std::make_unique<TCodeEditMark>(this);
  TCodeEditMark* mark = owned.get();
  mark->SetLine(line);
  mark->SetColumn(column);
  mark->SetImageIndex(number);
  mark->BookmarkNumber = number;
  mark->SetVisible(true);
  mark->SetInternalImage(!bookmark_options_.BookmarkImages());
  if (OnPlaceBookmark) OnPlaceBookmark(mark);
  // The handler may give another mark: ours is dropped, a new one is taken
  // over, and one the list already holds stays the list's.
  if (mark != owned.get()) {
    owned.reset();
    if (mark && !marks_.Contains(mark)) owned.reset(mark);
  }
  // The handler may have refused the mark by leaving none, or changed its number, so the number is
  // checked again before it is used as an index.
  if (!mark || mark->BookmarkNumber < 0 || mark->BookmarkNumber > 9) return;
  // A line carries at most one numbered bookmark, so others on the same line make way.
  for (int i = 0; i < 10; ++i) {
    TCodeEditMark* other = bookmarks_[std::size_t(i)];
    if (other && other != mark && other->Line() == mark->Line()) RemoveBookmark(i);
  }
  // Taking the place of another bookmark of that number: the old one goes,
  // but never the very mark being stored.
  if (TCodeEditMark* old = bookmarks_[std::size_t(mark->BookmarkNumber)]; old && old != mark) {
    RemoveBookmark(mark->BookmarkNumber);
  }
  bookmarks_[std::size_t(mark->BookmarkNumber)] = mark;
  // The array only points to the mark; the list owns it.
  if (!marks_.Contains(mark)) marks_.Add(std::move(owned));
}

void TCodeEditorModel::RemoveBookmark(int number) {
  if (number < 0 || number > 9 || !bookmarks_[std::size_t(number)]) return;
  TCodeEditMark* mark = bookmarks_[std::size_t(number)];
  // Called while the mark is still in place, so the handler can read it. The slot is then emptied
  // before the list lets the mark go.
  if (OnClearBookmark) OnClearBookmark(mark);
  bookmarks_[std::size_t(number)] = nullptr;
  marks_.Remove(mark);
}

void TCodeEditorModel::JumpToBookmark(int number) {
  TCodeEditMark* mark = Bookmark(number);
  if (!mark || mark->Line() > lines_.Count()) return;
  MoveCaretTo(mark->Column(), mark->Line());
  EnsureCaretVisible();
}

void TCodeEditorModel::ToggleBookmark(int number) {
  if (TCodeEditMark* mark = Bookmark(number)) {
    // Read before the removal, after which the mark may no longer exist. A bookmark on the caret's
    // line is switched off; one elsewhere moves to the caret.
    const bool other_line = mark->Line() != caret_.Line;
    RemoveBookmark(number);
    if (other_line) PlaceBookmark(number, caret_.Column, caret_.Line);
  } else {
    PlaceBookmark(number, caret_.Column, caret_.Line);
  }
}

void TCodeEditorModel::MarksLinesDeleted(int first_line, int count) {
  for (int i = 0; i < marks_.Count(); ++i) {
    TCodeEditMark* m = marks_[i];
    if (m->Line() >= first_line + count) {
      m->SetLine(m->Line() - count);
    } else if (m->Line() > first_line) {
      m->SetLine(first_line);
    }
  }
}

void TCodeEditorModel::MarksLinesInserted(int first_line, int count) {
  for (int i = 0; i < marks_.Count(); ++i) {
    TCodeEditMark* m = marks_[i];
    if (m->Line() >= first_line) m->SetLine(m->Line() + count);
  }
}

bool TCodeEditorModel::SearchNext() {
  const bool backwards = search_.Options() & ssoBackwards;
  // Starts at the far side of the selection in the search direction, so the match just selected is
  // not found again.
  const TTextPos from = backwards ? SelStartPos() : (HasSelection() ? SelStopPos() : caret_);
  const auto match = search_.FindNext(lines_, from, sel_anchor_, sel_end_);
  if (!match) return false;
  // The match becomes the selection, with the caret at its end even when searching backwards; the
  // next call continues from there.
  SetCaretAndSelection(match->End, match->Start, match->End);
  return true;
}

}  // namespace quarno
