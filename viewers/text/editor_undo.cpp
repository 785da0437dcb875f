// Undo and redo. Items that share a change number go as one step. Inserted
// text is recorded as the region that holds it plus the text it replaced (empty
// for plain typing), so undoing and redoing an insert are one operation with
// the lists exchanged; deleted text is recorded with the text itself.
#include <algorithm>

#include "viewers/text/editor_model.hpp"

namespace quarno {
namespace {

// Kinds recorded as a region and the text it replaced; indents keep the
// lines they changed with their old text.
bool IsInsertKind(TCodeChangeReason r) {
  return r == crInsert || r == crPaste || r == crDragDropInsert || r == crIndent || r == crUnindent;
}
bool IsDeleteKind(TCodeChangeReason r) {
  return r == crDeleteAfterCursor || r == crDelete || r == crSilentDelete || r == crSilentDeleteAfterCursor;
}

}  // namespace

void TCodeEditorModel::ForgetUndo() {
  undo_list_.Clear();
  redo_list_.Clear();
}

void TCodeEditorModel::Undo() {
  if (!undo_list_.CanUndo()) return;
  LockPaint();
  const std::uint32_t number = undo_list_.PeekItem()->ChangeNumber;
  const std::uint32_t saved = redo_list_.BlockChangeNumber();
  redo_list_.SetBlockChangeNumber(number);
  try {
    do {
      auto item = undo_list_.PopItem();
      UndoItem(*item);
    } while (undo_list_.PeekItem() && undo_list_.PeekItem()->ChangeNumber == number);
  } catch (...) {
    redo_list_.SetBlockChangeNumber(saved);
    UnlockPaint();
    throw;
  }
  redo_list_.SetBlockChangeNumber(saved);
  UnlockPaint();
}

void TCodeEditorModel::Redo() {
  if (!redo_list_.CanUndo()) return;
  LockPaint();
  in_redo_ = true;
  const std::uint32_t number = redo_list_.PeekItem()->ChangeNumber;
  const std::uint32_t saved = undo_list_.BlockChangeNumber();
  undo_list_.SetBlockChangeNumber(number);
  auto restore = [&] {
    undo_list_.SetBlockChangeNumber(saved);
    in_redo_ = false;
    UnlockPaint();
  };
  try {
    do {
      auto item = redo_list_.PopItem();
      RedoItem(*item);
    } while (redo_list_.PeekItem() && redo_list_.PeekItem()->ChangeNumber == number);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Runs `body` in the item's selection mode with the caret free to pass the
// line end and selecting allowed; the editor's own settings come back after.
template <typename Body>
static void WithItemMode(TCodeEditorModel& m, TCodeSelectionMode mode, TCodeEditorOptions& options,
                         TCodeSelectionMode& selection_mode, Body body) {
  const TCodeEditorOptions saved_options = options;
  const TCodeSelectionMode saved_mode = selection_mode;
  // Undo and redo put text back as it was: no trimming on the way.
  options = (options | eoScrollPastEol) & ~(eoNoSelection | eoTrimTrailingSpaces);
  selection_mode = mode;
  try {
    body();
  } catch (...) {
    options = saved_options;
    selection_mode = saved_mode;
    throw;
  }
  options = saved_options;
  selection_mode = saved_mode;
  (void)m;
}

TTextPos TCodeEditorModel::ExchangeRegion(const TCodeEditUndoItem& item, TCodeEditUndoList& target) {
  // The region's text goes, the item's text comes back, and the other list
  // gets the opposite exchange; returns where the region starts.
  sel_anchor_ = sel_end_ = caret_;
  SetSelAnchor(item.ChangeStartPos);
  SetSelEnd(item.ChangeEndPos);
  const QString taken = SelectedText();
  const TTextPos start = SelStartPos();
  caret_ = start;  // an empty region inserts here
  ReplaceSelectionRaw(item.ChangeSelMode, item.ChangeStr);
  // Lines put back in line mode are a normal region up to the caret.
  target.AddChange(item.ChangeReason, start, caret_, taken,
                   item.ChangeSelMode == smLine ? smNormal : item.ChangeSelMode);
  return start;
}

void TCodeEditorModel::UndoItem(TCodeEditUndoItem& item) {
  const TCodeSelectionMode mode = item.ChangeSelMode;
  WithItemMode(*this, mode, options_, selection_mode_, [&] {
    if (IsInsertKind(item.ChangeReason)) {
      const TTextPos start = ExchangeRegion(item, redo_list_);
      MoveCaretTo(start.Column, start.Line);
      sel_anchor_ = sel_end_ = caret_;
    } else if (IsDeleteKind(item.ChangeReason)) {
      TTextPos point = PosBefore(item.ChangeEndPos, item.ChangeStartPos) ? item.ChangeEndPos : item.ChangeStartPos;
      if (mode == smColumn) {
        point = {std::min(item.ChangeStartPos.Column, item.ChangeEndPos.Column),
                 std::min(item.ChangeStartPos.Line, item.ChangeEndPos.Line)};
      }
      while (point.Line > lines_.Count()) lines_.Add(QString());
      sel_anchor_ = sel_end_ = caret_ = point;
      ReplaceSelectionRaw(mode, item.ChangeStr);
      redo_list_.AddChange(item.ChangeReason, item.ChangeStartPos, item.ChangeEndPos, item.ChangeStr, mode);
      if (item.ChangeReason == crDelete || item.ChangeReason == crDeleteAfterCursor) {
        SetCaretAndSelection(item.ChangeEndPos, item.ChangeStartPos, item.ChangeEndPos);
      } else {
        MoveCaretTo(item.ChangeStartPos.Column, item.ChangeStartPos.Line);
        sel_anchor_ = sel_end_ = caret_;
      }
      EnsureCaretVisible();
    } else if (item.ChangeReason == crLineBreak) {
      const TTextPos start = item.ChangeStartPos;
      MoveCaretTo(start.Column, start.Line);
      sel_anchor_ = sel_end_ = caret_;
      redo_list_.AddChange(crLineBreak, item.ChangeStartPos, item.ChangeEndPos, item.ChangeStr, mode);
      LineStoreUpdate update(lines_);
      QString text = lines_.Get(start.Line - 1);
      // The part the break moved down goes back at its column.
      if (!item.ChangeStr.isEmpty() && text.size() < start.Column - 1) text = text.leftJustified(start.Column - 1, u' ');
      lines_.Put(start.Line - 1, text + item.ChangeStr);
      if (start.Line < lines_.Count()) {
        lines_.Delete(start.Line);
        MarksLinesDeleted(start.Line + 1, 1);
      }
      caret_ = {0, 0};
      MoveCaretTo(start.Column, start.Line);
      sel_anchor_ = sel_end_ = caret_;
    }
  });
  desired_col_ = caret_.Column;
}

void TCodeEditorModel::RedoItem(TCodeEditUndoItem& item) {
  const TCodeSelectionMode mode = item.ChangeSelMode;
  if (IsInsertKind(item.ChangeReason)) {
    // The same exchange as its undo, with the lists swapped.
    WithItemMode(*this, mode, options_, selection_mode_, [&] {
      const TTextPos start = ExchangeRegion(item, undo_list_);
      if (item.ChangeReason == crDragDropInsert) SetCaretAndSelection(caret_, start, caret_);
    });
  } else if (IsDeleteKind(item.ChangeReason)) {
    WithItemMode(*this, mode, options_, selection_mode_, [&] {
      sel_anchor_ = sel_end_ = caret_;
      SetSelAnchor(item.ChangeStartPos);
      SetSelEnd(item.ChangeEndPos);
      undo_list_.AddChange(item.ChangeReason, item.ChangeStartPos, item.ChangeEndPos, SelectedText(), mode);
      ReplaceSelectionRaw(mode, QString());
    });
  } else if (item.ChangeReason == crLineBreak) {
    const TCodeEditorOptions saved = options_;
    options_ |= eoScrollPastEol;
    MoveCaretTo(item.ChangeStartPos.Column, item.ChangeStartPos.Line);
    options_ = saved;
    sel_anchor_ = sel_end_ = caret_;
    const bool moves = item.ChangeEndPos.Line > item.ChangeStartPos.Line;
    ProcessCommand(moves ? ecLineBreak : ecInsertLine, QChar(13), nullptr);
  }
  desired_col_ = caret_.Column;
}

}  // namespace quarno
