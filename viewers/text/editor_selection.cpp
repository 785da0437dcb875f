// Reading, deleting and inserting text at the selection in its three modes.
#include <algorithm>

#include "viewers/text/editor_model.hpp"

namespace quarno {
namespace {

// Line breaks leave here as CR LF whatever they came in as, since SplitPieces drops the
// separators.
const QString kCrLf = QStringLiteral("\r\n");

// Pieces of a text split at CR, LF or CR LF.
QStringList SplitPieces(const QString& text) {
  // There is at least one piece, and a trailing break gives an empty last one: "a\r\nb\n" becomes
  // "a", "b" and "". InsertTextRaw relies on this when it takes pieces[n - 1].
  QStringList pieces;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      pieces.append(text.mid(start, i - start));
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  pieces.append(text.mid(start));
  return pieces;
}

QString Padded(QString text, int length) {
  if (text.size() < length) text += QString(length - text.size(), u' ');
  return text;
}

}  // namespace

QString TCodeEditorModel::SelectedText() const {
  if (!HasSelection()) return {};
  const TTextPos start = SelStartPos(), end = SelStopPos();
  switch (selection_mode_) {
    case smNormal: {
      if (start.Line == end.Line) {
        // Positions count from 1 and the stop column is exclusive: columns 3 to 6 of "abcdefg"
        // give mid(2, 3), which is "cde".
        return lines_.Get(start.Line - 1).mid(start.Column - 1, end.Column - start.Column);
      }
      QString text = lines_.Get(start.Line - 1).mid(start.Column - 1);
      for (int l = start.Line + 1; l < end.Line; ++l) text += kCrLf + lines_.Get(l - 1);
      return text + kCrLf + lines_.Get(end.Line - 1).left(end.Column - 1);
    }
    case smLine: {
      QStringList rows;
      for (int l = start.Line; l <= end.Line; ++l) rows.append(lines_.Get(l - 1));
      QString text = rows.join(kCrLf);
      // The closing break is added only when a line follows. Inserted again in line mode, it
      // splits into an empty last piece, so whole lines go back in and the caret line is not
      // touched.
      if (end.Line < lines_.Count()) text += kCrLf;
      return text;
    }
    case smColumn: {
      // The block's edges are display columns, which each line turns into its own logical ones. An
      // anchor at the upper right with the end at the lower left gives c1 > c2, so columns are
      // ordered apart from the lines.
      int c1 = LogicalToDisplay(sel_anchor_), c2 = LogicalToDisplay(sel_end_);
      if (c1 > c2) std::swap(c1, c2);
      QStringList rows;
      for (int l = start.Line; l <= end.Line; ++l) {
        const QString expanded = lines_.Get(l - 1);
        const int l1 = DisplayToLogical(l, c1), l2 = DisplayToLogical(l, c2);
        // Rows keep the block's width even where the line is short: "abc" cut from column 3 to 6
        // gives "c" and two blanks.
        rows.append(Padded(expanded.mid(l1 - 1, l2 - l1), l2 - l1));
      }
      return rows.join(kCrLf);
    }
  }
  return {};
}

static qsizetype TrailingBlanks(const QString& text) {
  qsizetype n = 0;
  while (n < text.size() && text[text.size() - 1 - n] == u' ') ++n;
  return n;
}

// `index` counts from 0, and an index at or past the count appends one line. Text equal to the
// stored line is not written at all.
void TCodeEditorModel::TrimmedSetLine(int index, QString text) {
  if (options_ & eoTrimTrailingSpaces) {
    // Only the blanks this write adds at the end go: blanks the line already
    // had stay, so undo can give the line back exactly.
    const qsizetype had = index < lines_.Count() ? TrailingBlanks(lines_.Get(index)) : 0;
    // A line that had two blanks at its end and now comes with five loses three. If the write adds
    // none, `extra` is zero or negative and nothing is cut.
    const qsizetype extra = TrailingBlanks(text) - had;
    if (extra > 0) text.chop(extra);
  }
  if (index >= lines_.Count()) {
    lines_.Add(text);
  } else if (lines_.Get(index) != text) {
    lines_.Put(index, text);
  }
}

// Records nothing for undo. The caret ends where the text was removed, and the selection collapses
// onto it.
void TCodeEditorModel::DeleteSelectionRaw() {
  const TTextPos start = SelStartPos(), end = SelStopPos();
  switch (selection_mode_) {
    case smNormal: {
      // Both halves are read before either line changes: "abcd" cut from column 3 up to column 2
      // of "xyz" leaves "abyz".
      QString joined = lines_.Get(start.Line - 1).left(start.Column - 1) + lines_.Get(end.Line - 1).mid(end.Column - 1);
      // The joined line keeps its blanks: they were all there before.
      if (lines_.Count() > 0) lines_.Put(start.Line - 1, joined);
      if (end.Line > start.Line) {
        lines_.DeleteLines(start.Line, end.Line - start.Line);
        MarksLinesDeleted(start.Line, end.Line - start.Line);
      }
      MoveCaretTo(start.Column, start.Line);
      break;
    }
    case smColumn: {
      int c1 = LogicalToDisplay(sel_anchor_), c2 = LogicalToDisplay(sel_end_);
      if (c1 > c2) std::swap(c1, c2);
      for (int l = start.Line; l <= end.Line; ++l) {
        const int l1 = DisplayToLogical(l, c1), l2 = DisplayToLogical(l, c2);
        QString text = lines_.Get(l - 1);
        // A line that ends left of the block passes through unchanged, and TrimmedSetLine then
        // writes nothing.
        if (l1 - 1 < text.size()) text.remove(l1 - 1, l2 - l1);
        TrimmedSetLine(l - 1, text);
      }
      MoveCaretTo(DisplayToLogical(end.Line, c1), end.Line);
      break;
    }
    case smLine: {
      if (end.Line >= lines_.Count()) {
        if (end.Line > start.Line) lines_.DeleteLines(start.Line - 1, end.Line - start.Line);
        if (lines_.Count() > 0) lines_.Put(start.Line - 1, QString());
        MarksLinesDeleted(start.Line, end.Line - start.Line);
      } else {
        lines_.DeleteLines(start.Line - 1, end.Line - start.Line + 1);
        MarksLinesDeleted(start.Line, end.Line - start.Line + 1);
      }
      MoveCaretTo(1, start.Line);
      break;
    }
  }
  sel_anchor_ = sel_end_ = caret_;
}

// Inserts at the caret and sets caret_ directly to the end of the new text; ReplaceSelectionRaw
// passes that place through MoveCaretTo afterwards.
void TCodeEditorModel::InsertTextRaw(TCodeSelectionMode mode, const QString& text) {
  const QStringList pieces = SplitPieces(text);
  const int n = int(pieces.size());
  int line = caret_.Line;
  if (lines_.Count() == 0) lines_.Add(QString());
  switch (mode) {
    case smNormal: {
      const QString current = lines_.Get(line - 1);
      // A caret past the line end is filled up to with blanks: column 6 on "abc" makes `left`
      // "abc" plus two blanks.
      const QString left = Padded(current.left(caret_.Column - 1), caret_.Column - 1);
      const QString right = current.mid(caret_.Column - 1);
      if (n == 1) {
        lines_.Put(line - 1, left + pieces[0] + right);
        caret_.Column = int(left.size() + pieces[0].size()) + 1;
        break;
      }
      lines_.Put(line - 1, left + pieces[0]);
      lines_.InsertLines(line, n - 1);
      for (int i = 1; i < n - 1; ++i) TrimmedSetLine(line - 1 + i, pieces[i]);
      // The rest of the old line keeps its own blanks.
      if (right.isEmpty()) {
        TrimmedSetLine(line + n - 2, pieces[n - 1]);
      } else {
        lines_.Put(line + n - 2, pieces[n - 1] + right);
      }
      MarksLinesInserted(line + 1, n - 1);
      caret_ = {int(pieces[n - 1].size()) + 1, line + n - 1};
      break;
    }
    case smColumn: {
      // Taken once, before any line changes, so that the pieces line up in one display column.
      const int display = LogicalToDisplay(caret_);
      for (int i = 0; i < n; ++i) {
        const int l = line + i;
        if (l > lines_.Count()) {
          lines_.Add(QString(display - 1, u' ') + pieces[i]);
          continue;
        }
        const int at = DisplayToLogical(l, display);
        QString t = Padded(lines_.Get(l - 1), at - 1);
        t.insert(at - 1, pieces[i]);
        TrimmedSetLine(l - 1, t);
      }
      caret_ = {DisplayToLogical(line + n - 1, display) + int(pieces[n - 1].size()), line + n - 1};
      break;
    }
    case smLine: {
      // Whole lines go in before the caret line; nothing already there is
      // overwritten.
      caret_.Column = 1;
      for (int i = 0; i < n - 1; ++i) {
        lines_.Insert(line - 1 + i, pieces[i]);
      }
      MarksLinesInserted(line, n - 1);
      line += n - 1;
      if (!pieces[n - 1].isEmpty()) {
        if (line > lines_.Count()) {
          lines_.Add(pieces[n - 1]);
        } else {
          lines_.Put(line - 1, pieces[n - 1] + lines_.Get(line - 1));
        }
      }
      caret_ = {int(pieces[n - 1].size()) + 1, line};
      break;
    }
  }
  NoteStatusChange(scCaretX | scCaretY);
}

void TCodeEditorModel::ReplaceSelectionRaw(TCodeSelectionMode mode, const QString& text) {
  LockPaint();
  {
    LineStoreUpdate update(lines_);
    if (HasSelection()) DeleteSelectionRaw();
    // Read between the deletion and the insertion, while the caret still stands where the new text
    // will begin.
    last_insertion_start_ = InsertionStart(caret_);
    if (!text.isEmpty()) InsertTextRaw(mode, text);
    const TTextPos target = caret_;
    caret_ = {0, 0};  // so that MoveCaretTo confirms and clamps the new place
    MoveCaretTo(target.Column, std::max(1, target.Line));
    desired_col_ = caret_.Column;
    sel_anchor_ = sel_end_ = caret_;
  }
  UnlockPaint();
}

void TCodeEditorModel::SetSelectedText(const QString& text) {
  undo_list_.BeginBlock();
  DeleteSelectionRecorded(false);
  undo_list_.Lock();
  ReplaceSelectionRaw(smNormal, text);
  undo_list_.Unlock();
  // The insert is stored as a region without its text; ExchangeRegion reads the text back from the
  // lines on undo. The block around it makes the deletion and the insertion one step.
  undo_list_.AddChange(crInsert, last_insertion_start_, caret_, QString(), smNormal);
  undo_list_.EndBlock();
}

}  // namespace quarno
