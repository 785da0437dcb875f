// Text dragged from an editor's selection and dropped into an editor: moved
// or copied, within one editor or between two, as one undo step in each.
#include "viewers/text/editor_model.hpp"

namespace quarno {

bool TCodeEditorModel::DropText(TCodeEditorModel& source, TTextPos drop, bool move) {
  if (read_only_ || !source.HasSelection()) return false;
  const bool same = &source == this;
  const TTextPos start = source.SelStartPos(), stop = source.SelStopPos();
  // Dropped onto itself the text would land inside what it replaces.
  if (same && !PosBefore(drop, start) && !PosBefore(stop, drop)) return false;
  if (!same && move && source.read_only_) move = false;
  // Only a normal selection moves within its editor (the only kind a press
  // can drag): a line or column block is copied, as the drop point cannot
  // follow its removal.
  if (same && selection_mode_ != smNormal) move = false;
  LockPaint();
  undo_list_.BeginBlock();
  const QString text = source.SelectedText();
  if (same && move) {
    undo_list_.AddChange(crDelete, start, stop, text, selection_mode_);
    undo_list_.Lock();
    ReplaceSelectionRaw(selection_mode_, QString());
    undo_list_.Unlock();
    if (PosBefore(stop, drop)) {
      // The text before the drop point is gone: the point moves with it.
      if (drop.Line == stop.Line) drop.Column = start.Column + (drop.Column - stop.Column);
      drop.Line -= stop.Line - start.Line;
    }
  } else if (move) {
    source.undo_list_.BeginBlock();
    source.DeleteSelectionRecorded(false);
    source.undo_list_.EndBlock();
  }
  const TCodeEditorOptions saved = options_;
  options_ |= eoScrollPastEol;
  sel_anchor_ = sel_end_ = caret_;
  MoveCaretTo(drop.Column, drop.Line);
  drop = caret_;
  sel_anchor_ = sel_end_ = caret_;
  undo_list_.Lock();
  ReplaceSelectionRaw(smNormal, text);
  undo_list_.Unlock();
  undo_list_.AddChange(same ? crDragDropInsert : crInsert, last_insertion_start_, caret_, QString(), smNormal);
  SetCaretAndSelection(caret_, drop, caret_);
  options_ = saved;
  undo_list_.EndBlock();
  NoteStatusChange(scSelection);
  UnlockPaint();
  return true;
}

}  // namespace quarno
