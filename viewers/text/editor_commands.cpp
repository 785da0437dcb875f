// The command interpreter: caret movement, selection, scrolling, editing,
// bookmarks, clipboard and bracket matching.
#include <algorithm>

#include "viewers/text/editor_model.hpp"
#include "viewers/text/highlighter.hpp"

namespace quarno {
namespace {

// Turns command codes into changes of caret, selection, scroll position, text and undo records.
// ProcessCommand calls the hooks and hands built-in commands to RunCommand, which locks painting
// while RunCommandLocked sorts them: moves, bookmarks, scrolling and modes first, then, unless the
// model is read-only, RunEditCommand. The steps share caret_, the selection ends, options_ and
// undo_list_; positions count from 1 while lines_ is indexed from 0. An undo record has to
// describe the same region as the change in lines_, so old text is collected before it is
// overwritten. kCrLf is the line end used in those records.
const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

// Keeps painting locked for a scope, also when a command raises.
class PaintLock {
 public:
  // Locks nest: MoveCaretAndSelect takes one while RunCommand already holds another, so each
  // LockPaint needs exactly one UnlockPaint.
  explicit PaintLock(TCodeEditorModel& model) : model_(model) { model_.LockPaint(); }
  ~PaintLock() { model_.UnlockPaint(); }
  // A copy would unlock a second time for a single lock.
  PaintLock(const PaintLock&) = delete;
  PaintLock& operator=(const PaintLock&) = delete;

 private:
  TCodeEditorModel& model_;
};

// Pulls a caret past the line end back to where padding blanks would begin, so the undo region
// covers them: column 10 on "abc" gives column 4. A line outside the store counts as empty and
// gives column 1.
TTextPos TCodeEditorModel::InsertionStart(TTextPos pos) const {
  const int length = pos.Line >= 1 && pos.Line <= lines_.Count() ? int(lines_.Get(pos.Line - 1).size()) : 0;
  return {std::min(pos.Column, length + 1), pos.Line};
}

// The highlighter decides if there is one. Without it every non-space character from code 33 up
// belongs to a word, punctuation too, so "a+b" is a single word for the word commands.
bool TCodeEditorModel::IsIdentChar(QChar c) const {
  if (highlighter_) return highlighter_->IsIdentChar(c);
  return c.unicode() >= 33 && !c.isSpace();
}

// Counts characters, not screen columns: a tab is one blank. With eoAutoIndent off the result is
// 0, which by itself turns off both the indent of new lines and the unindenting backspace.
int TCodeEditorModel::LeadingBlanks(const QString& text) const {
  if (!(options_ & eoAutoIndent)) return 0;
  int n = 0;
  while (n < text.size() && text[n].unicode() >= 1 && text[n].unicode() <= 32) ++n;
  return n;
}

// When selecting, the anchor is planted at the old caret only if there is no selection yet, so
// repeated moves extend from the first one: two steps right from column 3 leave the anchor at 3
// and the end at 5. Otherwise the anchor goes along to the target.
void TCodeEditorModel::MoveCaretAndSelect(TTextPos from, TTextPos to, bool selecting) {
  PaintLock lock(*this);
  if (selecting) {
    if (!HasSelection()) SetSelAnchor(from);
    SetSelEnd(to);
  } else {
    SetSelAnchor(to);
  }
  MoveCaretTo(to.Column, to.Line);
}

// The end is set after the anchor, and the caret may be at either of them: block indent uses this
// to keep the caret on the side where it was.
void TCodeEditorModel::SetCaretAndSelection(TTextPos caret, TTextPos anchor, TTextPos end) {
  PaintLock lock(*this);
  MoveCaretTo(caret.Column, caret.Line);
  SetSelAnchor(anchor);
  SetSelEnd(end);
}

// Only a step of exactly one column crosses a line end, and only without eoScrollPastEol: on
// "abc", column 4, one step right gives column 1 of the next line. On the last line the same step
// stays at column 4. Page-wide steps remain in the line.
void TCodeEditorModel::MoveCaretHoriz(int dx, bool selecting) {
  const TTextPos from = caret_;
  TTextPos to = from;
  const QString s = CaretLineText();
  const bool past_eol = options_ & eoScrollPastEol;
  if (!past_eol && dx == -1 && from.Column == 1 && from.Line > 1) {
    to = {int(lines_.Get(from.Line - 2).size()) + 1, from.Line - 1};
  } else if (!past_eol && dx == 1 && from.Column > s.size() && from.Line < lines_.Count()) {
    to = {1, from.Line + 1};
  } else {
    to.Column = std::max(1, from.Column + dx);
    // Only moves to the right are limited. A target left of the caret may still lie past the line
    // end, so such a caret steps back column by column.
    if (dx > 0 && !past_eol) to.Column = std::min(to.Column, int(s.size()) + 1);
  }
  stepped_aside_ = false;
  MoveCaretAndSelect(from, to, selecting);
  // Horizontal moves reset the column that MoveCaretVert aims for.
  desired_col_ = caret_.Column;
}

void TCodeEditorModel::MoveCaretVert(int dy, bool selecting) {
  const TTextPos from = caret_;
  TTextPos to = from;
  to.Line = std::clamp(from.Line + dy, 1, std::max(1, lines_.Count()));
  if (to.Line != from.Line && (options_ & eoKeepCaretX)) to.Column = desired_col_;
  stepped_aside_ = false;
  MoveCaretAndSelect(from, to, selecting);
}

// Leaves the current word, then skips what separates it from the next: in "ab  cd" column 1 leads
// to column 5. Returns the caret unchanged if its line is not in the store, which ecDeleteWord
// takes as nothing to delete.
TTextPos TCodeEditorModel::WordStartAfter() const {
  int c = caret_.Column, l = caret_.Line;
  if (l < 1 || l > lines_.Count()) return caret_;
  const QString s = lines_.Get(l - 1);
  const int length = int(s.size());
  auto white = [this](QChar ch) { return !IsIdentChar(ch); };
  if (length > c) {
    // Positions are 1-based: s[c - 1] is the character right of the caret.
    int p = c;
    if (IsIdentChar(s[p - 1])) {
      while (p <= length && !white(s[p - 1])) ++p;
    }
    while (p <= length && white(s[p - 1])) ++p;
    // With no further word in the line, p has run to length + 1 and the result is the line end,
    // not the next line.
    c = p <= length ? p : length + 1;
  } else if (l < lines_.Count()) {
    const QString next = lines_.Get(l);
    int p = 1;
    while (p <= next.size() && !IsIdentChar(next[p - 1])) ++p;
    ++l;
    // A next line without any word is entered at column 1; "  foo" is entered at column 3.
    c = p <= next.size() ? p : 1;
  }
  return {c, l};
}

// Goes back over separators and then over the word before them: in "ab  cd" column 5 leads to
// column 1. If only separators precede the caret, the result is the end of the previous line, or
// column 1 on the first line.
TTextPos TCodeEditorModel::WordStartBefore() const {
  int c = caret_.Column, l = caret_.Line;
  if (l < 1 || l > lines_.Count()) return caret_;
  const QString s = lines_.Get(l - 1);
  // A caret past the line end is pulled in first, since ident() below indexes s by column and must
  // not reach beyond it.
  c = std::min(c, int(s.size()) + 1);
  auto ident = [&](int p) { return IsIdentChar(s[p - 1]); };
  if (c > 1) {
    int p = c - 1;
    while (p >= 1 && !ident(p)) --p;  // back over white characters
    if (p >= 1) {
      while (p >= 1 && ident(p)) --p;  // to the start of the word
      return {p + 1, l};
    }
    if (l > 1) return {int(lines_.Get(l - 2).size()) + 1, l - 1};
    return {1, l};
  }
  if (l > 1) return {int(lines_.Get(l - 2).size()) + 1, l - 1};
  return {c, l};
}

// The hook for a built-in command runs before the command, and OnCommandProcessed runs last, also
// for user commands and ecNone. If RunCommand throws, as a failed copy does, OnCommandProcessed is
// not called. What data must point to depends on the command: a TTextPos for ecGotoXY and its
// selecting form, a QString for ecImeStr.
void TCodeEditorModel::ProcessCommand(TCodeEditorCommand command, QChar ch, const void* data) {
  if (command >= ecUserFirst) {
    if (OnProcessUserCommand) OnProcessUserCommand(command, ch, data);
  } else if (OnProcessCommand) {
    OnProcessCommand(command, ch, data);
  }
  if (command != ecNone && command < ecUserFirst) RunCommand(command, ch, data);
  if (OnCommandProcessed) OnCommandProcessed(command, ch, data);
}

// Records the selection and then removes it; the order matters because SelectedText reads the text
// that ReplaceSelectionRaw takes out. by_key is set for the two delete keys, so that a selection
// made backwards is recorded as a deletion after the cursor.
void TCodeEditorModel::DeleteSelectionRecorded(bool by_key) {
  if (!HasSelection()) return;
  if (selection_mode_ == smColumn) {
    // A column cut leaves short lines as they were, but its text comes back
    // padded: it is recorded as the whole lines it touched, so undo gives
    // them back exactly.
    const int first = SelStartPos().Line, last = SelStopPos().Line;
    QStringList before;
    for (int l = first; l <= last; ++l) before.append(lines_.Get(l - 1));
    ReplaceSelectionRaw(smColumn, QString());
    // The end column is read after the cut, because the region describes the lines as they are
    // now, while the joined text holds them as they were.
    undo_list_.AddChange(crInsert, {1, first}, {int(lines_.Get(last - 1).size()) + 1, last}, before.join(kCrLf),
                         smNormal);
    return;
  }
  // True when the anchor is not before the end, that is, the selection was extended backwards;
  // sel_end_ is then the start of the region.
  if (by_key && !PosBefore(sel_anchor_, sel_end_)) {
    undo_list_.AddChange(crDeleteAfterCursor, sel_end_, sel_anchor_, SelectedText(), selection_mode_);
  } else {
    undo_list_.AddChange(crDelete, SelStartPos(), SelStopPos(), SelectedText(), selection_mode_);
  }
  ReplaceSelectionRaw(selection_mode_, QString());
}

void TCodeEditorModel::RunCommand(TCodeEditorCommand command, QChar ch, const void* data) {
  {
    // The inner scope releases this lock before UpdateNow is called below; inside it the immediate
    // repaint would meet locked painting.
    PaintLock lock(*this);
    RunCommandLocked(command, ch, data);
  }
  // Vertical moves and scrolls show their result before the next key comes.
  const bool repaint_now = command == ecUp || command == ecDown || command == ecSelUp || command == ecSelDown ||
                           (command >= ecPageUp && command <= ecGotoXY) ||
                           (command >= ecSelPageUp && command <= ecSelGotoXY) ||
                           (command >= ecScrollUp && command <= ecScrollRight);
  // The model can run without a view, so view_ may be null.
  if (repaint_now && view_) view_->UpdateNow();
}

void TCodeEditorModel::RunCommandLocked(TCodeEditorCommand command, QChar ch, const void* data) {
  const bool selecting = command >= ecSelLeft && command <= ecSelGotoXY;
  // A selecting command is its plain move plus ecSelection, so one switch serves both. This needs
  // the ranges ecLeft to ecGotoXY and ecSelLeft to ecSelGotoXY to stay contiguous and in the same
  // order.
  const TCodeEditorCommand move = selecting ? TCodeEditorCommand(command - ecSelection) : command;
  if (move >= ecLeft && move <= ecGotoXY) {
    int page = visible_rows_;
    switch (move) {
      case ecLeft: MoveCaretHoriz(-1, selecting); break;
      case ecRight: MoveCaretHoriz(1, selecting); break;
      case ecUp: MoveCaretVert(-1, selecting); break;
      case ecDown: MoveCaretVert(1, selecting); break;
      case ecWordLeft: MoveCaretAndSelect(caret_, WordStartBefore(), selecting); desired_col_ = caret_.Column; break;
      case ecWordRight: MoveCaretAndSelect(caret_, WordStartAfter(), selecting); desired_col_ = caret_.Column; break;
      case ecLineStart: MoveCaretAndSelect(caret_, {1, caret_.Line}, selecting); desired_col_ = caret_.Column; break;
      case ecLineEnd:
        MoveCaretAndSelect(caret_, {int(CaretLineText().size()) + 1, caret_.Line}, selecting);
        desired_col_ = caret_.Column;
        break;
      case ecPageUp:
      case ecPageDown:
        // The options combine in this order: 41 visible rows are halved to 20, less one is 19, and
        // page up makes it -19.
        if (options_ & eoHalfPageScroll) page >>= 1;
        if (options_ & eoScrollByOneLess) --page;
        if (move == ecPageUp) page = -page;
        // The view and the caret move by the same amount, so the caret keeps its row in the window
        // unless one of them meets the end of the text.
        SetTopRow(top_row_ + page);
        MoveCaretVert(page, selecting);
        break;
      case ecPageLeft: MoveCaretHoriz(-visible_cols_, selecting); break;
      case ecPageRight: MoveCaretHoriz(visible_cols_, selecting); break;
      case ecPageTop: MoveCaretAndSelect(caret_, {caret_.Column, top_row_}, selecting); break;
      case ecPageBottom:
        MoveCaretAndSelect(caret_, {caret_.Column, top_row_ + visible_rows_ - 1}, selecting);
        break;
      case ecEditorTop: MoveCaretAndSelect(caret_, {1, 1}, selecting); break;
      case ecEditorBottom: {
        TTextPos to{1, lines_.Count()};
        if (lines_.Count() > 0) to.Column = int(lines_.Get(lines_.Count() - 1).size()) + 1;
        MoveCaretAndSelect(caret_, to, selecting);
        break;
      }
      case ecGotoXY:
        // Without a position in data the caret stays where it is.
        if (data) MoveCaretAndSelect(caret_, *static_cast<const TTextPos*>(data), selecting);
        desired_col_ = caret_.Column;
        break;
      default: break;
    }
    return;
  }
  if (command >= ecGotoMarker0 && command <= ecGotoMarker9) {
    // The subtraction gives the bookmark number 0 to 9. With the keys disabled the command is
    // still used up here and does not go on to the editing commands.
    if (bookmark_options_.EnableKeys()) JumpToBookmark(command - ecGotoMarker0);
    return;
  }
  if (command >= ecSetMarker0 && command <= ecSetMarker9) {
    if (bookmark_options_.EnableKeys()) ToggleBookmark(command - ecSetMarker0);
    return;
  }
  switch (command) {
    case ecSelectAll: {
      // In an empty store this stays at 1, 1, so anchor and end coincide and nothing is selected.
      TTextPos last{1, 1};
      if (lines_.Count() > 0) last = {int(lines_.Get(lines_.Count() - 1).size()) + 1, lines_.Count()};
      SetCaretAndSelection(last, {1, 1}, last);
      NoteStatusChange(scSelection);
      return;
    }
    case ecCopy: CopySelection(); return;
    case ecScrollUp:
      SetTopRow(top_row_ - 1);
      if (caret_.Line > top_row_ + visible_rows_ - 1) SetCaretLine(top_row_ + visible_rows_ - 1);
      return;
    case ecScrollDown:
      SetTopRow(top_row_ + 1);
      if (caret_.Line < top_row_) SetCaretLine(top_row_);
      return;
    case ecScrollLeft:
      SetLeftCol(left_col_ - 1);
      // The limit is one column beyond the last visible one: with left_col_ now 4 and 80 columns,
      // a caret at 84 stays and one at 85 is moved.
      if (caret_.Column > left_col_ + visible_cols_) SetCaretCol(left_col_ + visible_cols_);
      return;
    case ecScrollRight:
      SetLeftCol(left_col_ + 1);
      if (caret_.Column < left_col_) SetCaretCol(left_col_);
      return;
    case ecInsertMode: SetInsertMode(true); return;
    case ecOverwriteMode: SetInsertMode(false); return;
    case ecToggleMode: SetInsertMode(!insert_mode_); return;
    case ecNormalSelect: SetSelectionMode(smNormal); return;
    case ecColumnSelect: SetSelectionMode(smColumn); return;
    case ecLineSelect: SetSelectionMode(smLine); return;
    case ecMatchBracket: JumpToMatchingBracket(); return;
    default: break;
  }
  // All commands handled above also work on read-only text; whatever changes the text has to come
  // after this test.
  if (read_only_) return;
  RunEditCommand(command, ch, data);
  // An edit leaves no selection behind but the one it made.
  if (!HasSelection()) SetSelAnchor(caret_);
}

// Each case that edits must keep three things in step: the lines, the undo record and the caret.
// Several cases therefore save the old caret before moving it, and some widen options_ for a while
// and put it back before they return.
void TCodeEditorModel::RunEditCommand(TCodeEditorCommand command, QChar ch, const void* data) {
  switch (command) {
    case ecChar: {
      // Control characters are not typed as text; tab and line break have commands of their own.
      if (ch.unicode() < 32 || ch.unicode() == 127) return;
      if (HasSelection()) {
        // One undo block, so that the deleted selection and the character typed over it are undone
        // together.
        undo_list_.BeginBlock();
        DeleteSelectionRecorded(false);
        ReplaceSelectionRaw(smNormal, QString(ch));
        undo_list_.AddChange(crInsert, last_insertion_start_, caret_, QString(), smNormal);
        undo_list_.EndBlock();
        return;
      }
      QString t = CaretLineText();
      // Blanks that pad the line up to the caret belong to the insertion, so
      // undo takes them out too.
      const TTextPos old = InsertionStart(caret_);
      // Inserting pads up to the column before the caret, overwriting up to the caret itself, so
      // that there is a character to replace. On "ab" with the caret at column 5 that makes 4 and
      // 5 characters.
      if (t.size() < caret_.Column) t = t.leftJustified(insert_mode_ ? caret_.Column - 1 : caret_.Column, u' ');
      const TCodeEditorOptions saved = options_;
      // Lets the caret move past the line end: a blank typed there is trimmed from the line, but
      // the caret still has to advance.
      options_ |= eoScrollPastEol;
      if (insert_mode_) {
        // Measured on the stored line, not on the padded t, so the growth includes the padding:
        // "x" typed at column 5 of "ab" gives "ab  x", which grew by 3, and the undo region runs
        // from column 3 to 6.
        const qsizetype before = CaretLineText().size();
        t.insert(caret_.Column - 1, ch);
        TrimmedSetLine(caret_.Line - 1, t);
        MoveCaretTo(caret_.Column + 1, caret_.Line);
        // A blank that trimming took away again inserted nothing.
        const int grown = int(CaretLineText().size() - before);
        if (grown > 0) undo_list_.AddChange(crInsert, old, {old.Column + grown, old.Line}, QString(), smNormal);
      } else {
        // Empty when the caret is past the line end; undo then has only the new text to take out.
        const QString replaced = CaretLineText().mid(caret_.Column - 1, 1);
        t[caret_.Column - 1] = ch;
        // Not trimmed: a blank typed over the last character would make the
        // blanks before it trailing, and undo could not give them back.
        lines_.Put(caret_.Line - 1, t);
        undo_list_.AddChange(crInsert, old, {caret_.Column + 1, caret_.Line}, replaced, smNormal);
        MoveCaretTo(caret_.Column + 1, caret_.Line);
      }
      // Scrolls by up to 25 columns at once instead of one for each key. In a narrow window of 10
      // columns it is 9, which keeps the caret visible.
      if (caret_.Column >= left_col_ + visible_cols_) SetLeftCol(left_col_ + std::min(25, visible_cols_ - 1));
      options_ = saved;
      desired_col_ = caret_.Column;
      return;
    }
    case ecImeStr: {
      if (!data) return;
      const QString text = *static_cast<const QString*>(data);
      if (text.isEmpty()) return;
      // Over a selection, or with line ends in it, the composition replaces
      // the selection as a whole.
      if (HasSelection() || text.contains(u'\r') || text.contains(u'\n')) {
        SetSelectedText(text);
        desired_col_ = caret_.Column;
        return;
      }
      const TTextPos old = InsertionStart(caret_);
      const TCodeEditorOptions saved = options_;
      options_ |= eoScrollPastEol;
      // Overwriting takes as many characters as the composition brings; they
      // go to the undo item so that undo puts them back.
      const QString replaced = insert_mode_ ? QString() : CaretLineText().mid(caret_.Column - 1, text.size());
      QString t = CaretLineText();
      if (t.size() < caret_.Column - 1) t = t.leftJustified(caret_.Column - 1, u' ');
      // In insert mode replaced is empty, so this is a plain insertion. When overwriting near the
      // line end it holds fewer characters than text and the rest extends the line: "xyz" at
      // column 3 of "abcd" replaces "cd" and gives "abxyz".
      t.replace(caret_.Column - 1, replaced.size(), text);
      if (insert_mode_ || caret_.Line > lines_.Count()) {
        TrimmedSetLine(caret_.Line - 1, t);
      } else {
        lines_.Put(caret_.Line - 1, t);  // as ecChar: overwriting trims nothing
      }
      MoveCaretTo(caret_.Column + int(text.size()), caret_.Line);
      // Trimming may have removed blanks at the end of the composition, so the region stops at the
      // real line end. If nothing is left of it, stop equals old and no item is recorded.
      const TTextPos stop{std::min(caret_.Column, int(CaretLineText().size()) + 1), caret_.Line};
      if (!(stop == old)) undo_list_.AddChange(crInsert, old, stop, replaced, smNormal);
      if (caret_.Column >= left_col_ + visible_cols_) SetLeftCol(left_col_ + std::min(25, visible_cols_ - 1));
      options_ = saved;
      desired_col_ = caret_.Column;
      return;
    }
    case ecLineBreak:
    case ecInsertLine: {
      // Both commands insert a line end in the same way; ecInsertLine leaves the caret where it
      // was.
      const bool moves = command == ecLineBreak;
      DeleteSelectionRecorded(false);
      LineStoreUpdate update(lines_);
      const QString t = CaretLineText();
      const bool at_column_1 = caret_.Column == 1;
      const TTextPos old = caret_;
      TTextPos target = caret_;
      int inserted_before = old.Line + 1;  // marks from this line on move down
      // The end says which command it was, so redo makes the same break.
      const TTextPos break_end = moves ? TTextPos{old.Column, old.Line + 1} : old;
      // Four cases follow: an empty line, a caret past the line end, a caret at column 1, and a
      // split inside the text. They differ in where the new line goes, which text the undo item
      // needs and how far the caret is indented.
      if (t.isEmpty()) {
        inserted_before = old.Line;
        // The caret line must exist before another one is inserted, so a break in an empty store
        // leaves two lines.
        if (lines_.Count() == 0) lines_.Add(QString());
        int indent = 0;
        // The indent comes from the nearest line above that is not empty: below "    x" the caret
        // aims for column 5.
        for (int l = caret_.Line - 1; l >= 1; --l) {
          if (!lines_.Get(l - 1).isEmpty()) {
            indent = LeadingBlanks(lines_.Get(l - 1));
            break;
          }
        }
        undo_list_.AddChange(crLineBreak, old, break_end, QString(), smNormal);
        lines_.Insert(caret_.Line - 1, QString());
        if (moves) target = {indent + 1, caret_.Line + 1};
      } else if (caret_.Column > t.size()) {
        undo_list_.AddChange(crLineBreak, old, break_end, QString(), smNormal);
        int indent = 0;
        // The caret line is not empty in this case, so the search already ends there.
        for (int l = caret_.Line; l >= 1; --l) {
          if (!lines_.Get(l - 1).isEmpty()) {
            indent = LeadingBlanks(lines_.Get(l - 1));
            break;
          }
        }
        lines_.Insert(caret_.Line, moves && indent > 0 ? QString(indent, u' ') : QString());
        if (moves) target = {indent + 1, caret_.Line + 1};
      } else if (at_column_1) {
        inserted_before = old.Line;
        undo_list_.AddChange(crLineBreak, old, break_end, t, smNormal);
        lines_.Insert(caret_.Line - 1, QString());
        if (moves) target = {1, caret_.Line + 1};
      } else {
        // The new line repeats the indent of the old one: "  ab cd" split at column 5 leaves "
        // ab", the rest " cd" gets two blanks in front, and the caret goes to column 3.
        const int indent = LeadingBlanks(t);
        const QString right = t.mid(caret_.Column - 1);
        TrimmedSetLine(caret_.Line - 1, t.left(caret_.Column - 1));
        undo_list_.AddChange(crLineBreak, old, break_end, right, smNormal);
        lines_.Insert(caret_.Line, QString(indent, u' ') + right);
        if (moves) target = {indent + 1, caret_.Line + 1};
      }
      MarksLinesInserted(inserted_before, 1);
      // No real position has a 0, so MoveCaretTo starts from a different place even when the
      // target is the old caret, as with ecInsertLine.
      caret_ = {0, 0};
      MoveCaretTo(target.Column, target.Line);
      EnsureCaretVisible();
      desired_col_ = caret_.Column;
      return;
    }
    case ecDeleteLastChar: {
      if (HasSelection()) {
        DeleteSelectionRecorded(true);
        return;
      }
      const QString t = CaretLineText();
      // More than one column past the end there is no character to delete: the caret only steps
      // left, from 6 to 5 on "abc", and nothing is recorded. The option is set meanwhile so that
      // the caret may stay past the end.
      if (caret_.Column > t.size() + 1) {
        const TCodeEditorOptions saved = options_;
        options_ |= eoScrollPastEol;
        MoveCaretTo(caret_.Column - 1, caret_.Line);
        options_ = saved;
        desired_col_ = caret_.Column;
        return;
      }
      if (caret_.Column == 1) {
        if (caret_.Line <= 1) return;
        const TTextPos old = caret_;
        QString previous = lines_.Get(caret_.Line - 2);
        // The joint, taken from the previous line before the texts are merged; the undo region
        // runs from here to the old caret and holds one line end.
        const TTextPos to{int(previous.size()) + 1, caret_.Line - 1};
        LineStoreUpdate update(lines_);
        lines_.Put(caret_.Line - 2, previous + t);
        lines_.Delete(caret_.Line - 1);
        MarksLinesDeleted(old.Line - 1, 1);
        caret_ = {0, 0};
        MoveCaretTo(to.Column, to.Line);
        undo_list_.AddChange(crSilentDelete, to, old, kCrLf, smNormal);
      } else {
        // With auto-indent, backspace in the leading blanks goes back to the
        // indentation of the nearest less indented line above.
        // Inside the blanks, or after a letter, backspace takes one character.
        int remove = 1;
        const int blanks = LeadingBlanks(t);
        if (blanks > 0 && caret_.Column - 1 == blanks && t[caret_.Column - 2].unicode() <= 32) {
          // With the caret at column 7 after six blanks and a line above indented by 2, four
          // characters go and the caret lands at column 3. Lines of blanks alone are passed over,
          // and if no line is indented less, target stays 0 and all the blanks go.
          int target = 0;
          for (int l = caret_.Line - 1; l >= 1; --l) {
            const int b = LeadingBlanks(lines_.Get(l - 1));
            if (b < caret_.Column - 1 && !lines_.Get(l - 1).trimmed().isEmpty()) {
              target = b;
              break;
            }
          }
          remove = caret_.Column - 1 - target;
        }
        const TTextPos old = caret_;
        const TTextPos to{caret_.Column - remove, caret_.Line};
        const QString removed = t.mid(to.Column - 1, remove);
        QString changed = t;
        changed.remove(to.Column - 1, remove);
        lines_.Put(caret_.Line - 1, changed);
        MoveCaretTo(to.Column, to.Line);
        undo_list_.AddChange(crSilentDelete, to, old, removed, smNormal);
      }
      desired_col_ = caret_.Column;
      return;
    }
    case ecDeleteChar: {
      if (HasSelection()) {
        DeleteSelectionRecorded(true);
        return;
      }
      const QString t = CaretLineText();
      TTextPos end = caret_;
      QString removed;
      if (caret_.Column > t.size()) {
        if (caret_.Line >= lines_.Count()) return;
        LineStoreUpdate update(lines_);
        const QString next = lines_.Get(caret_.Line);
        // Joining from past the line end fills the gap with blanks first: "ab" with the caret at
        // column 5 and "cd" below become "ab  cd". On the last line there is nothing to join and
        // the command has already returned.
        QString joined = t.leftJustified(caret_.Column - 1, u' ') + next;
        lines_.Delete(caret_.Line);
        lines_.Put(caret_.Line - 1, joined);  // as recorded, padding included
        MarksLinesDeleted(caret_.Line, 1);
        // What undo puts back: the padding blanks went in, a line end came out.
        removed = kCrLf;
        // The start of the next line as it was before the join, so the region from the caret to
        // here holds just the line end.
        end = {1, caret_.Line + 1};
        if (t.size() < caret_.Column - 1) {
          // The blanks that pad the line up to the caret go in as an insert
          // of their own, so undo takes them out again.
          undo_list_.BeginBlock();
          undo_list_.AddChange(crInsert, {int(t.size()) + 1, caret_.Line}, caret_, QString(), smNormal);
          undo_list_.AddChange(crSilentDeleteAfterCursor, caret_, end, removed, smNormal);
          undo_list_.EndBlock();
          return;
        }
      } else {
        removed = t.mid(caret_.Column - 1, 1);
        QString changed = t;
        changed.remove(caret_.Column - 1, 1);
        lines_.Put(caret_.Line - 1, changed);
        end = {caret_.Column + 1, caret_.Line};
      }
      if (!(end == caret_)) undo_list_.AddChange(crSilentDeleteAfterCursor, caret_, end, removed, smNormal);
      return;
    }
    case ecDeleteWord:
    case ecDeleteEOL: {
      const QString t = CaretLineText();
      TTextPos end{int(t.size()) + 1, caret_.Line};
      if (command == ecDeleteWord) {
        // WordStartAfter reads caret_, so a caret past the line end is pulled in first. From the
        // line end the deletion reaches into the next line: "ab" and "  cd" become "abcd".
        caret_.Column = std::min(caret_.Column, int(t.size()) + 1);
        end = WordStartAfter();
      }
      // Nothing lies ahead, or the caret is past the line end, so that end is before it.
      if (end == caret_ || PosBefore(end, caret_)) return;
      const TCodeSelectionMode mode = selection_mode_;
      const TTextPos old = caret_;
      // Borrows the selection for the deletion: mode and both ends are set directly, so that
      // SelectedText and ReplaceSelectionRaw work on this region. The mode is put back afterwards;
      // a selection that existed before is given up.
      selection_mode_ = smNormal;
      sel_anchor_ = old;
      sel_end_ = end;
      undo_list_.AddChange(crSilentDeleteAfterCursor, old, end, SelectedText(), smNormal);
      ReplaceSelectionRaw(smNormal, QString());
      selection_mode_ = mode;
      MoveCaretTo(old.Column, old.Line);
      return;
    }
    case ecDeleteLastWord:
    case ecDeleteBOL: {
      // At column 1 the word command gets the end of the previous line, so only the line end is
      // removed; deleting to the line start does nothing there.
      const TTextPos start = command == ecDeleteLastWord ? WordStartBefore() : TTextPos{1, caret_.Line};
      const TTextPos old{std::min(caret_.Column, int(CaretLineText().size()) + 1), caret_.Line};
      if (start == old || !PosBefore(start, old)) return;
      const TCodeSelectionMode mode = selection_mode_;
      selection_mode_ = smNormal;
      sel_anchor_ = old;
      sel_end_ = start;
      undo_list_.AddChange(crSilentDelete, start, old, SelectedText(), smNormal);
      ReplaceSelectionRaw(smNormal, QString());
      selection_mode_ = mode;
      MoveCaretTo(start.Column, start.Line);
      return;
    }
    case ecDeleteLine: {
      if (lines_.Count() == 0 || (lines_.Count() == 1 && lines_.Get(0).isEmpty())) return;
      SetSelAnchor(caret_);
      const int line = caret_.Line;
      if (lines_.Count() > 1 && line < lines_.Count()) {
        undo_list_.AddChange(crDeleteAfterCursor, {1, line}, {1, line + 1}, lines_.Get(line - 1) + kCrLf,
                             smNormal);
        lines_.Delete(line - 1);
      } else if (lines_.Count() > 1) {
        // The last line goes with the line end before it, so undo can put
        // it back after the line above.
        const QString above = lines_.Get(line - 2);
        undo_list_.AddChange(crDeleteAfterCursor, {int(above.size()) + 1, line - 1},
                             {int(lines_.Get(line - 1).size()) + 1, line}, kCrLf + lines_.Get(line - 1), smNormal);
        lines_.Delete(line - 1);
      } else {
        undo_list_.AddChange(crDeleteAfterCursor, {1, line}, {int(lines_.Get(0).size()) + 1, line},
                             lines_.Get(0), smNormal);
        // The only line is emptied rather than deleted, so the store keeps one line.
        lines_.Put(0, QString());
      }
      MarksLinesDeleted(line, 1);
      caret_ = {0, 0};
      MoveCaretTo(1, line);
      return;
    }
    case ecClearAll: lines_.Clear(); return;
    case ecTab: {
      int n = 0;
      if ((options_ & eoSmartTabs) && caret_.Line >= 2 && caret_.Line <= lines_.Count()) {
        for (int l = caret_.Line - 1; l >= 1; --l) {
          const QString above = lines_.Get(l - 1);
          // Lines that do not reach the caret column cannot give a stop, so the search goes on
          // upwards.
          if (above.size() < caret_.Column) continue;
          int p = caret_.Column - 1;
          while (p < above.size() && above[p] != u' ') ++p;
          while (p < above.size() && above[p] == u' ') ++p;
          // The stop is the start of the next word above: under "foo bar" a caret at column 2 gets
          // 3 blanks and lands at column 5, below the "b". A line that is long enough always gives
          // at least 1.
          n = p - (caret_.Column - 1);
          break;
        }
      }
      // No line above gave a stop, so the next fixed one is used: with a tab width of 4, column 6
      // gets 3 blanks and becomes column 9.
      if (n == 0) n = tab_width_ - (caret_.Column - 1) % tab_width_;
      const QString blanks(n, u' ');
      undo_list_.BeginBlock();
      DeleteSelectionRecorded(false);
      const TCodeEditorOptions saved = options_;
      options_ |= eoScrollPastEol;
      ReplaceSelectionRaw(smNormal, blanks);
      options_ = saved;
      undo_list_.AddChange(crInsert, last_insertion_start_, caret_, QString(), smNormal);
      undo_list_.EndBlock();
      EnsureCaretVisible();
      desired_col_ = caret_.Column;
      return;
    }
    case ecBlockIndent:
    case ecBlockUnindent: {
      if (!HasSelection()) return;
      const bool indent = command == ecBlockIndent;
      const TTextPos start = SelStartPos(), end = SelStopPos();
      // A selection that ends at column 1 does not take in that line.
      const int last = end.Column == 1 && end.Line > start.Line ? end.Line - 1 : end.Line;
      QStringList before;
      std::vector<int> amounts;
      for (int l = start.Line; l <= last; ++l) {
        const QString text = lines_.Get(l - 1);
        before.append(text);
        int n = tab_width_;
        if (!indent) {
          // Unindenting takes at most tab_width_ characters, and a tab counts as one: a line with
          // two leading blanks loses 2 when the width is 4.
          n = 0;
          while (n < tab_width_ && n < text.size() && (text[n] == u' ' || text[n] == u'\t')) ++n;
        }
        amounts.push_back(n);
      }
      // Nothing would change, so neither the lines nor the undo list are touched.
      if (std::all_of(amounts.begin(), amounts.end(), [](int n) { return n == 0; })) return;
      {
        LineStoreUpdate update(lines_);
        for (int l = start.Line; l <= last; ++l) {
          const int n = amounts[std::size_t(l - start.Line)];
          const QString text = before[l - start.Line];
          lines_.Put(l - 1, indent ? QString(n, u' ') + text : text.mid(n));
        }
      }
      // Recorded as the lines with their old text, so undo restores tabs too.
      undo_list_.AddChange(indent ? crIndent : crUnindent, {1, start.Line},
                           {int(lines_.Get(last - 1).size()) + 1, last}, before.join(kCrLf), smNormal);
      // The selection moves with its text: indenting by 4 takes a start at column 3 to 7. An end
      // at column 1 stays there, and unindenting never goes below column 1.
      const int sign = indent ? 1 : -1;
      const int first_shift = amounts.front() * sign;
      const int last_shift = end.Line <= last ? amounts.back() * sign : 0;
      const TTextPos anchor{std::max(1, start.Column + first_shift), start.Line};
      const TTextPos stop{end.Column == 1 ? 1 : std::max(1, end.Column + last_shift), end.Line};
      // Compared before the selection is set again, so that the caret returns to the same end of
      // it.
      const bool caret_at_end = caret_ == end;
      SetCaretAndSelection(caret_at_end ? stop : anchor, caret_at_end ? anchor : stop, caret_at_end ? stop : anchor);
      return;
    }
    case ecUndo: Undo(); return;
    case ecRedo: Redo(); return;
    case ecCut: if (HasSelection()) CutSelection(); return;
    case ecPaste: PasteClipboard(); return;
    default: return;
  }
}

void TCodeEditorModel::CopySelection() {
  if (!HasSelection()) return;
  const QString text = SelectedText();
  if (text.isEmpty()) return;
  // A missing or refusing clipboard raises an error instead of returning quietly, and CutSelection
  // depends on that.
  if (!clipboard_ || !clipboard_->SetBlock(text, selection_mode_)) {
    throw ECodeEditError("Clipboard copy operation failed");
  }
}

void TCodeEditorModel::CutSelection() {
  if (!HasSelection()) return;
  // Copying comes first: if it throws, the selection is still in the text.
  CopySelection();
  DeleteSelectionRecorded(false);
}

void TCodeEditorModel::PasteClipboard() {
  if (read_only_ || !clipboard_ || !clipboard_->HasText()) return;
  const auto block = clipboard_->GetBlock();
  // Thrown before the undo block is opened, so a failed paste leaves no open block and no deleted
  // selection.
  if (!block) throw ECodeEditError("Clipboard paste operation failed.");
  undo_list_.BeginBlock();
  DeleteSelectionRecorded(false);
  TTextPos start = caret_;
  // The selection mode travels with the copied text; a block without one is pasted as normal text.
  const TCodeSelectionMode mode = block->mode.value_or(smNormal);
  if (mode == smColumn) {
    // A column block pads short lines and may add lines: the change is
    // recorded as the whole lines it touched, with their old text.
    undo_list_.Lock();
    const int first = caret_.Line;
    const int rows = int(block->text.count(u'\n')) + 1;
    const int old_count = lines_.Count();
    QStringList before;
    for (int l = first; l < first + rows && l <= old_count; ++l) before.append(lines_.Get(l - 1));
    ReplaceSelectionRaw(smColumn, block->text);
    undo_list_.Unlock();
    const int last = first + rows - 1;
    undo_list_.AddChange(crPaste, {1, first}, {int(lines_.Get(last - 1).size()) + 1, last}, before.join(kCrLf),
                         smNormal);
    // The caret goes below the block, at its left edge, ready for the next.
    const int left = std::min(start.Column, caret_.Column);
    MoveCaretTo(left, std::max(start.Line, caret_.Line) + 1);
    desired_col_ = caret_.Column;
  } else {
    // With the undo list locked, the crPaste item added below is the only record of the insertion.
    undo_list_.Lock();
    ReplaceSelectionRaw(mode, block->text);
    undo_list_.Unlock();
    if (mode == smNormal) start = last_insertion_start_;
    if (mode == smLine) {
      // Whole lines went in before the caret line: as a normal region they
      // run from column 1 of the first to the caret, line ends included.
      undo_list_.AddChange(crPaste, {1, start.Line}, caret_, QString(), smNormal);
    } else {
      undo_list_.AddChange(crPaste, start, caret_, QString(), smNormal);
    }
  }
  undo_list_.EndBlock();
  EnsureCaretVisible();
  NoteStatusChange(scSelection);
}

// Compares characters only, so brackets in strings or comments count as well. If the partner is
// not found before the text ends, the caret stays.
void TCodeEditorModel::JumpToMatchingBracket() {
  static const QString brackets = QStringLiteral("()[]{}");
  const QString line = CaretLineText();
  // The caret may stand past the line end: there is no character there.
  if (caret_.Column < 1 || caret_.Column > line.size()) return;
  const QChar bracket = line[caret_.Column - 1];
  const qsizetype at = brackets.indexOf(bracket);
  if (at < 0) return;
  // The pairs stand side by side, opening one first: "}" is at index 5, which is odd, so its
  // partner is "{" at index 4 and the search runs backwards.
  const bool opening = at % 2 == 0;
  const QChar partner = brackets[opening ? at + 1 : at - 1];
  // Counts the bracket at the caret. Only brackets of its own kind change the depth: from column 1
  // of "(a(b)c)" it goes to 2, 1 and 0, and the caret lands at column 7.
  int depth = 1;
  int l = caret_.Line;
  qsizetype p = caret_.Column - 1;
  QString text = line;
  for (;;) {
    p += opening ? 1 : -1;
    // A loop rather than a single test, because an empty line has no valid p in either direction
    // and has to be crossed too.
    while (p < 0 || p >= text.size()) {
      l += opening ? 1 : -1;
      if (l < 1 || l > lines_.Count()) return;
      text = lines_.Get(l - 1);
      p = opening ? 0 : text.size() - 1;
    }
    if (text[p] == bracket) {
      ++depth;
    } else if (text[p] == partner && --depth == 0) {
      MoveCaretTo(int(p) + 1, l);
      EnsureCaretVisible();
      return;
    }
  }
}

}  // namespace quarno
