// The editor without its window: lines, caret, selection, scroll state,
// commands, undo and redo, marks and the attached highlighter's ranges. The
// window (code_edit.hpp) and the clipboard come in through editor_view.hpp;
// without a view the model keeps every change and only skips repainting.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "platform/base/exceptions.hpp"
#include "viewers/text/editor_view.hpp"
#include "viewers/text/key_commands.hpp"
#include "viewers/text/marks.hpp"
#include "viewers/text/option_classes.hpp"
#include "viewers/text/search.hpp"
#include "viewers/text/text_buffer.hpp"
#include "viewers/text/text_drawer.hpp"
#include "viewers/text/text_position.hpp"
#include "viewers/text/undo_list.hpp"

namespace quarno {

QUARNO_EXCEPTION(ECodeEditError, Exception);

class TCodeCustomHighlighter;

enum TCodeEditorOption : unsigned {
  eoAltSetsColumnMode = 1u << 0,
  eoAutoIndent = 1u << 1,
  eoDragDropEditing = 1u << 2,
  eoDropFiles = 1u << 3,
  eoHalfPageScroll = 1u << 4,
  eoKeepCaretX = 1u << 5,
  eoNoCaret = 1u << 6,
  eoNoSelection = 1u << 7,
  eoScrollByOneLess = 1u << 8,
  eoScrollPastEof = 1u << 9,
  eoScrollPastEol = 1u << 10,
  eoShowScrollHint = 1u << 11,
  eoSmartTabs = 1u << 12,
  eoTabsToSpaces = 1u << 13,
  eoTrimTrailingSpaces = 1u << 14,
};
using TCodeEditorOptions = unsigned;
inline constexpr TCodeEditorOptions kDefaultEditorOptions = eoAutoIndent | eoDragDropEditing | eoScrollPastEol |
                                                            eoShowScrollHint | eoSmartTabs | eoTabsToSpaces |
                                                            eoTrimTrailingSpaces;

// Status changes reported to OnStatusChange.
enum TCodeStatusChange : unsigned {
  scAll = 1, scCaretX = 2, scCaretY = 4, scLeftChar = 8, scTopLine = 16, scInsertMode = 32,
  scModified = 64, scSelection = 128, scReadOnly = 256,
};
using TCodeStatusChanges = unsigned;

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

enum TCodeEditCaretType { ctVerticalLine, ctHorizontalLine, ctHalfBlock, ctBlock };

// The caret's size and where it sits relative to its cell's top-left corner.
struct TCodeCaretShape {
  int Width = 2;
  int Height = 1;
  TPoint Offset{};
  bool operator==(const TCodeCaretShape&) const = default;
};

class TCodeEditorModel {
 public:
  TCodeEditorModel();
  virtual ~TCodeEditorModel();
  TCodeEditorModel(const TCodeEditorModel&) = delete;
  TCodeEditorModel& operator=(const TCodeEditorModel&) = delete;

  // --- attached services -----------------------------------------------------------
  void SetView(TCodeEditView* view);
  TCodeEditView* View() const { return view_; }
  void SetClipboard(TCodeEditClipboard* clipboard) { clipboard_ = clipboard; }
  // Replaces the drawer (tests give a recording one); the cell is measured again.
  void SetTextDrawer(std::unique_ptr<TheTextDrawer> drawer);
  TheTextDrawer& TextDrawer() { return *drawer_; }

  // --- text ------------------------------------------------------------------------
  TCodeEditStringList& Lines() { return lines_; }
  const TCodeEditStringList& Lines() const { return lines_; }
  // Copies the lines in, whether or not a window exists yet.
  void SetLines(const QStringList& lines);
  void SetText(const QString& text) { lines_.SetText(text); }
  QString CaretLineText() const;
  void SetCaretLineText(const QString& text);

  // --- caret, selection, scrolling -----------------------------------------------------
  TTextPos CaretPos() const { return caret_; }
  void SetCaretPos(TTextPos pos) { MoveCaretTo(pos.Column, pos.Line); }
  void SetCaretCol(int column);
  void SetCaretLine(int line);
  int DesiredCol() const { return desired_col_; }
  virtual void MoveCaretTo(int column, int line);
  TTextPos SelAnchor() const { return sel_anchor_; }
  TTextPos SelEnd() const { return sel_end_; }
  void SetSelAnchor(TTextPos value);
  void SetSelEnd(TTextPos value);
  TTextPos SelStartPos() const { return PosBefore(sel_end_, sel_anchor_) ? sel_end_ : sel_anchor_; }
  TTextPos SelStopPos() const { return PosBefore(sel_end_, sel_anchor_) ? sel_anchor_ : sel_end_; }
  bool HasSelection() const;
  QString SelectedText() const;
  void SetSelectedText(const QString& text);
  TCodeSelectionMode SelectionMode() const { return selection_mode_; }
  void SetSelectionMode(TCodeSelectionMode mode);

  int TopRow() const { return top_row_; }
  void SetTopRow(int value);
  int LeftCol() const { return left_col_; }
  void SetLeftCol(int value);
  int VisibleCols() const { return visible_cols_; }
  int VisibleRows() const { return visible_rows_; }
  int CellWidth() const { return cell_width_; }
  int RowHeight() const { return row_height_; }
  int GutterPixels() const { return gutter_pixels_; }
  int TextLeft() const { return text_left_; }
  void EnsureCaretVisible();
  void SyncScrollBars();
  void PlaceSystemCaret();
  void LockPaint() { ++paint_lock_; }
  void UnlockPaint();

  // Display columns: tabs reach the next multiple of TabWidth.
  int LogicalToDisplay(TTextPos pos) const;
  TTextPos PixelsToPos(int x, int y) const;
  TPoint PosToPixels(int column, int line) const;

  // --- options and properties --------------------------------------------------------
  TCodeEditorOptions Options() const { return options_; }
  void SetOptions(TCodeEditorOptions options);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value);
  bool Modified() const { return modified_; }
  bool InsertMode() const { return insert_mode_; }
  void SetInsertMode(bool value);
  TCodeEditCaretType InsertCaret() const { return insert_caret_; }
  void SetInsertCaret(TCodeEditCaretType value);
  TCodeEditCaretType OverwriteCaret() const { return overwrite_caret_; }
  void SetOverwriteCaret(TCodeEditCaretType value);
  // The shape of the current mode's caret for the current cell.
  TCodeCaretShape CaretShape() const;
  int TabWidth() const { return tab_width_; }
  void SetTabWidth(int value);
  int MaxLeftChar() const { return max_left_char_; }
  void SetMaxLeftChar(int value);
  int MaxUndo() const { return undo_list_.MaxUndoActions(); }
  void SetMaxUndo(int value);
  int RightEdge() const { return right_edge_; }
  void SetRightEdge(int value);
  TColor RightEdgeColor() const { return right_edge_color_; }
  void SetRightEdgeColor(TColor value);
  int ExtraLineSpacing() const { return extra_line_spacing_; }
  void SetExtraLineSpacing(int value);
  bool HideSelection() const { return hide_selection_; }
  void SetHideSelection(bool value);
  TScrollStyle ScrollBars() const { return scroll_bars_; }
  void SetScrollBars(TScrollStyle value);
  bool WantTabs = false;
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  const TFont& Font() const { return font_; }
  // A font whose characters differ in width becomes "Courier New" in fixed
  // pitch with the font's size, style and colour.
  void SetFont(const TFont& font);

  TCodeGutter& Gutter() { return gutter_; }
  TCodeSelectedColor& SelectedColor() { return selected_color_; }
  TCodeBookMarkOpt& BookMarkOptions() { return bookmark_options_; }
  TCodeEditKeyStrokes& Keystrokes() { return keystrokes_; }
  TCodeEditSearch& Search() { return search_; }
  TCodeEditUndoList& UndoList() { return undo_list_; }
  TCodeEditUndoList& RedoList() { return redo_list_; }

  TCodeCustomHighlighter* Highlighter() const { return highlighter_; }
  // Rescans the ranges of every line. The highlighter must outlive the model
  // or be detached first (SetHighlighter(nullptr)); a QObject highlighter is
  // detached by itself when it is destroyed.
  void SetHighlighter(TCodeCustomHighlighter* highlighter);

  // --- commands ---------------------------------------------------------------------
  void ProcessCommand(TCodeEditorCommand command, QChar ch = {}, const void* data = nullptr);
  virtual void RunCommand(TCodeEditorCommand command, QChar ch, const void* data);
  void ClearText() { RunCommand(ecClearAll, {}, nullptr); }
  void SelectAllText() { RunCommand(ecSelectAll, {}, nullptr); }
  void CopySelection();
  void CutSelection();
  void PasteClipboard();
  bool CanPaste() const { return clipboard_ && clipboard_->HasText(); }
  void Undo();
  void Redo();
  void ForgetUndo();
  void JumpToMatchingBracket();
  // Finds the search's pattern from the caret (or the selection's start when
  // searching backwards) and selects the match; false when there is none.
  bool SearchNext();

  // --- pointer and drops ----------------------------------------------------------
  // Whether the position lies in the selection, by the selection's mode.
  bool IsInSelection(TTextPos pos) const;
  // Selects the word at the position (by the highlighter's identifier
  // characters, else by character classes); past the text only the caret moves.
  void SelectWordAt(TTextPos pos);
  // The mark of the line drawn under gutter pixel x, or none.
  TCodeEditMark* MarkAtGutterX(int line, int x) const;
  // Columns and lines the pointer at (x, y) lies beyond the text area
  // (negative left and above), as autoscroll steps them.
  TPoint AutoScrollDeltas(int x, int y) const;
  // One autoscroll tick: scrolls by the deltas (whole windows vertically when
  // asked) and extends the selection to the new edge at the pointer's text
  // position.
  void AutoScrollStep(TPoint delta, TTextPos pointer, bool whole_pages);
  // Drops the source's selection at `drop`, moving it when asked; within one
  // editor a drop inside the selection does nothing. The inserted text is
  // selected. False when nothing was dropped.
  bool DropText(TCodeEditorModel& source, TTextPos drop, bool move);

  // --- marks ------------------------------------------------------------------------
  TCodeEditMarkList& Marks() { return marks_; }
  TCodeEditMark* Bookmark(int number) const;
  void PlaceBookmark(int number, int column, int line);
  void RemoveBookmark(int number);
  void JumpToBookmark(int number);
  // Marks below deleted or inserted lines move with their lines.
  void MarksLinesDeleted(int first_line, int count);
  void MarksLinesInserted(int first_line, int count);

  // --- repainting -------------------------------------------------------------------
  void RepaintLines(int first, int last);
  void RepaintGutterLines(int first, int last);
  void RepaintLine(int line);
  void RepaintAll();
  // Font metrics and window size: cell from the drawer, rows and columns from
  // the view.
  void MeasureCharCell();
  void ApplyWindowMetrics(bool font_changed);
  void ApplyGutterChange();

  // --- events -------------------------------------------------------------------------
  std::function<void()> OnChange;
  std::function<void(TCodeStatusChanges)> OnStatusChange;
  std::function<void(TCodeEditorCommand&, QChar&, const void*)> OnProcessCommand;
  std::function<void(TCodeEditorCommand&, QChar&, const void*)> OnProcessUserCommand;
  std::function<void(TCodeEditorCommand&, QChar&, const void*)> OnCommandProcessed;
  std::function<void(int line, bool& special, TColor& fg, TColor& bg)> OnSpecialLineColors;
  // May replace the mark (returning another) or drop it (returning none).
  std::function<void(TCodeEditMark*& mark)> OnPlaceBookmark;
  std::function<void(TCodeEditMark*& mark)> OnClearBookmark;

 protected:
  void NoteStatusChange(TCodeStatusChanges changes);
  void FireOnStatusChange();
  bool HasView() const { return view_ != nullptr; }

 private:
  friend class TCodeEditCommands;

  void BindLineEvents();
  void RescanAllRanges();
  int RescanFrom(int index);
  void LinesAddedOrDeleted(int index, bool inserted);
  void LinesPut(int index);
  void LinesCleared();
  void LinesChanged();
  void UndoListChanged(TCodeEditUndoList& sender);
  void AttributesChanged();
  void InvalidateTextRows(int first, int last, int left);
  void Invalidate(const TRect& rect);
  int MaxScrollTop() const;
  void TrimmedSetLine(int index, QString text);
  int LeadingBlanks(const QString& text) const;
  bool IsIdentChar(QChar c) const;
  TTextPos WordStartAfter() const;
  TTextPos WordStartBefore() const;
  void MoveCaretAndSelect(TTextPos from, TTextPos to, bool selecting);
  void SetCaretAndSelection(TTextPos caret, TTextPos anchor, TTextPos end);
  void MoveCaretHoriz(int dx, bool selecting);
  void MoveCaretVert(int dy, bool selecting);
  void ReplaceSelectionRaw(TCodeSelectionMode mode, const QString& text);
  void DeleteSelectionRaw();
  void InsertTextRaw(TCodeSelectionMode mode, const QString& text);
  // Records the selection's deletion for undo and deletes it; by a key, a
  // selection made backwards is recorded as deleted after the caret.
  void DeleteSelectionRecorded(bool by_key);
  // Where an insertion at `pos` really starts: the line end when the line is
  // padded with blanks up to `pos`.
  TTextPos InsertionStart(TTextPos pos) const;
  void RunCommandLocked(TCodeEditorCommand command, QChar ch, const void* data);
  void RunEditCommand(TCodeEditorCommand command, QChar ch, const void* data);
  void ToggleBookmark(int number);
  TTextPos ExchangeRegion(const TCodeEditUndoItem& item, TCodeEditUndoList& target);
  void UndoItem(TCodeEditUndoItem& item);
  void RedoItem(TCodeEditUndoItem& item);
  int DisplayToLogical(int line, int display_column) const;

  TCodeEditStringList lines_;
  TCodeEditUndoList undo_list_;
  TCodeEditUndoList redo_list_;
  TCodeSelectedColor selected_color_;
  TCodeBookMarkOpt bookmark_options_;
  TCodeGutter gutter_;
  std::unique_ptr<TheTextDrawer> drawer_;
  TCodeEditKeyStrokes keystrokes_;
  TCodeEditMarkList marks_;
  TCodeEditSearch search_;
  std::array<TCodeEditMark*, 10> bookmarks_{};

  TCodeEditView* view_ = nullptr;
  TCodeEditClipboard* clipboard_ = nullptr;
  TCodeCustomHighlighter* highlighter_ = nullptr;
  std::function<void()> forget_highlighter_;

  TFont font_;
  TTextPos caret_;
  int desired_col_ = 1;
  TTextPos sel_anchor_;
  TTextPos sel_end_;
  TCodeSelectionMode selection_mode_ = smNormal;
  int top_row_ = 1;
  int left_col_ = 1;
  int visible_cols_ = 0;
  int visible_rows_ = 0;
  int cell_width_ = 1;
  int row_height_ = 1;
  int gutter_pixels_ = 0;
  int text_left_ = 2;
  int paint_lock_ = 0;
  bool caret_changed_ = false;
  bool scroll_bars_changed_ = false;
  bool lines_changing_ = false;
  bool in_redo_ = false;
  TCodeStatusChanges status_changes_ = 0;
  TRect invalid_rect_{};
  bool read_only_ = false;
  bool modified_ = false;
  bool insert_mode_ = true;
  TCodeEditCaretType insert_caret_ = ctVerticalLine;
  TCodeEditCaretType overwrite_caret_ = ctBlock;
  TCodeEditorOptions options_ = kDefaultEditorOptions;
  int tab_width_ = 8;
  int max_left_char_ = 1024;
  int right_edge_ = 80;
  TColor right_edge_color_ = clSilver;
  int extra_line_spacing_ = 0;
  bool hide_selection_ = false;
  TScrollStyle scroll_bars_ = ssBoth;
  TColor color_ = clWindow;
  bool stepped_aside_ = false;
  TTextPos last_insertion_start_;  // where ReplaceSelectionRaw last began to insert
};

}  // namespace quarno
