/*
 * Repaints the part of the editor that a clip rectangle exposes, reading the model and changing
 * none of its text. Paint turns pixels into line and column bounds, then hands the gutter and the
 * text area to separate methods. In the text area each line gets its own LinePainter, which takes
 * tokens from left to right, merges those that look alike, splits them at the selection's edges
 * and sends them to the model's shared drawer. A line is complete only after its last run is
 * flushed and the space behind its text is filled. The right edge goes on top, because the fills
 * would cover it.
 */
#include "viewers/text/editor_painter.hpp"

#include <algorithm>

#include "platform/gui/canvas.hpp"
#include "viewers/text/bookmark_glyphs.hpp"
#include "viewers/text/editor_model.hpp"
#include "viewers/text/highlighter.hpp"

namespace quarno {
namespace {

// An empty text counts as blank too.
bool IsBlank(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

// Callers may pass empty or inverted rectangles, as FillRest does when the selection lies outside
// the rest of the row; those paint nothing.
void Fill(QPainter& painter, const TRect& r, TColor color) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  painter.fillRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), ToQColor(color));
}

// Consecutive tokens that can be drawn in one call, and how to draw them.
struct LinePainter {
  TCodeEditorModel& model;
  TheTextDrawer& drawer;
  QPainter& painter;
  TRect row;
  int first_col, last_col;  // visible display columns
  bool special;
  TColor line_fg, line_bg, sel_fg, sel_bg;
  bool part_selected, all_selected;
  int sel_from, sel_to;  // selected display columns [from, to)

  QString run;
  int run_col = 0;
  TColor run_fg = 0, run_bg = 0;
  TFontStyles run_style = 0;

  // Column 1 starts at TextLeft. Horizontal scrolling is not applied here, so TextLeft must
  // already include it.
  int ColumnX(int column) const { return (column - 1) * model.CellWidth() + model.TextLeft(); }

  // Draws display columns [from, to) of the run, cut to the visible ones. With a run "abcdef" at
  // column 5 and first_col 7, from becomes 7 and the text drawn is "cdef". Empty ranges are
  // dropped here, so Flush need not test its pieces.
  void Piece(int from, int to, TColor fg, TColor bg) {
    from = std::max(from, first_col);
    to = std::min(to, last_col + 1);
    if (to <= from) return;
    drawer.SetStyle(run_style);
    drawer.SetForeColor(fg);
    drawer.SetBackColor(bg);
    const TRect clip{std::max(row.Left, ColumnX(from)), row.Top, std::min(row.Right, ColumnX(to)), row.Bottom};
    drawer.ExtTextOut(ColumnX(from), row.Top, true, clip, run.mid(from - run_col, to - from));
  }

  // Splits the pending run at the selection's edges. A run over columns [3, 13) with [5, 8)
  // selected gives [3, 5) and [8, 13) in normal colours and [5, 8) in selection colours. A special
  // line's colours replace the token's own.
  void Flush() {
    if (run.isEmpty()) return;
    const TColor fg = special ? line_fg : run_fg, bg = special ? line_bg : run_bg;
    const int end = run_col + int(run.size());
    if (all_selected) {
      Piece(run_col, end, sel_fg, sel_bg);
    } else if (part_selected) {
      Piece(run_col, std::min(end, sel_from), fg, bg);
      Piece(std::max(run_col, sel_from), std::min(end, sel_to), sel_fg, sel_bg);
      Piece(std::max(run_col, sel_to), end, fg, bg);
    } else {
      Piece(run_col, end, fg, bg);
    }
    run.clear();
  }

  // Tokens must arrive in order and without gaps: a joined token is appended without looking at
  // its column, so a gap would shift everything after it.
  void Add(const QString& text, int column, TColor fg, TColor bg, TFontStyles style) {
    if (fg == clNone) fg = line_fg;
    if (bg == clNone) bg = line_bg;
    if (!run.isEmpty()) {
      const bool blank = IsBlank(text);
      // Blanks show no glyph, so a differing style matters only if one side is underlined.
      bool joins = style == run_style || (!(style & fsUnderline) && !(run_style & fsUnderline) && blank);
      // On special or fully selected lines Flush ignores the token colours, so they need not
      // match. Elsewhere the backgrounds must, while the text colour is irrelevant for blanks.
      if (joins && !(special || all_selected)) joins = bg == run_bg && (fg == run_fg || blank);
      if (joins) {
        run += text;
        return;
      }
      Flush();
    }
    run = text;
    run_col = column;
    run_fg = fg;
    run_bg = bg;
    run_style = style;
  }

  // Continues the selection past the end of the text. With 3 characters and columns [5, 10)
  // selected, column 4 gets the line's background, 5 to 9 the selection's, and the remainder the
  // line's again.
  void FillRest(int text_end_col) {
    const int x = std::max(row.Left, ColumnX(std::max(text_end_col, first_col)));
    const TRect rest{x, row.Top, row.Right, row.Bottom};
    if (all_selected) {
      Fill(painter, rest, sel_bg);
    } else if (part_selected) {
      const int a = std::clamp(ColumnX(sel_from), rest.Left, rest.Right);
      const int b = std::clamp(ColumnX(sel_to), rest.Left, rest.Right);
      Fill(painter, {rest.Left, rest.Top, a, rest.Bottom}, line_bg);
      Fill(painter, {a, rest.Top, b, rest.Bottom}, sel_bg);
      Fill(painter, {b, rest.Top, rest.Right, rest.Bottom}, line_bg);
    } else {
      Fill(painter, rest, line_bg);
    }
  }
};

}  // namespace

void TCodeEditPainter::Paint(const TRect& clip) {
  const int gp = model_.GutterPixels(), cw = model_.CellWidth(), rh = model_.RowHeight();
  // The text begins 2 pixels right of the gutter. With a gutter of 40, cells of 8, LeftCol 1 and a
  // clip starting at 58, the first column is 1 + 16 / 8 = 3.
  const int first_col = clip.Left > gp + 2 ? model_.LeftCol() + (clip.Left - gp - 2) / cw : model_.LeftCol();
  const int last_col = first_col + (clip.Right - gp - 2 + cw - 1) / cw;
  const int first_line = std::max(model_.TopRow() + clip.Top / rh, model_.TopRow());
  // Rounding up includes a row that is only partly exposed; the line count then caps the result,
  // giving 0 for an empty text.
  const int last_line = std::min(model_.TopRow() + (clip.Bottom + rh - 1) / rh, model_.Lines().Count());
  if (clip.Left < gp) DrawGutter({clip.Left, clip.Top, std::min(clip.Right, gp), clip.Bottom}, first_line, last_line);
  if (clip.Right > gp) {
    DrawTextArea({std::max(clip.Left, gp), clip.Top, clip.Right, clip.Bottom}, first_line, last_line, first_col,
                 last_col);
  }
}

void TCodeEditPainter::DrawGutter(const TRect& clip, int first_line, int last_line) {
  TCodeGutter& gutter = model_.Gutter();
  const int gp = model_.GutterPixels(), rh = model_.RowHeight(), top = model_.TopRow();
  // An empty text still shows the number 1.
  if (model_.Lines().Count() == 0) last_line = 1;
  if (gutter.ShowLineNumbers()) {
    TheTextDrawer& drawer = model_.TextDrawer();
    drawer.BeginDrawing(&painter_);
    drawer.SetStyle(gutter.UseFontStyle() ? model_.Font().Style : 0);
    drawer.SetBackColor(gutter.Color());
    drawer.SetForeColor(model_.Font().Color);
    for (int line = first_line; line <= last_line; ++line) {
      const TRect r{0, (line - top) * rh, gp - 2, (line - top + 1) * rh};
      Fill(painter_, r, gutter.Color());
      drawer.ExtTextOut(gutter.LeftOffset(), r.Top, true, r, QString::fromStdString(gutter.FormatLineNumber(line)));
    }
    Fill(painter_, {clip.Left, (last_line - top + 1) * rh, clip.Right, clip.Bottom}, gutter.Color());
    drawer.EndDrawing();
  } else {
    Fill(painter_, clip, gutter.Color());
  }
  // The two-pixel edge comes after the fills, which would otherwise erase it.
  if (gp - 2 <= clip.Right && gp >= 2) {
    TCanvas canvas(painter_);
    canvas.Pen.Color = clBtnHighlight;
    canvas.MoveTo(gp - 2, clip.Top);
    canvas.LineTo(gp - 2, clip.Bottom);
    canvas.Pen.Color = clBtnShadow;
    canvas.MoveTo(gp - 1, clip.Top);
    canvas.LineTo(gp - 1, clip.Bottom);
  }
  TCodeBookMarkOpt& options = model_.BookMarkOptions();
  TCodeEditMarkList& marks = model_.Marks();
  // An empty line range must leave here, since the vector size below would otherwise be zero or
  // negative.
  if (!options.GlyphsVisible() || marks.Count() == 0 || last_line < first_line) return;
  // One running x offset per visible line, shared by both passes, so marks on the same line stand
  // side by side.
  std::vector<int> offsets(std::size_t(last_line - first_line + 1), 0);
  const TCodeInternalImage internal;
  // The kind of mark handled in the first pass takes the leftmost places on its line.
  for (bool bookmarks_pass : {options.DrawBookmarksFirst(), !options.DrawBookmarksFirst()}) {
    for (int i = 0; i < marks.Count(); ++i) {
      const TCodeEditMark* m = marks[i];
      if (!m->Visible() || m->IsBookmark() != bookmarks_pass || m->Line() < first_line || m->Line() > last_line) {
        continue;
      }
      int& offset = offsets[std::size_t(m->Line() - first_line)];
      const int y = (m->Line() - top) * rh;
      const auto& images = options.BookmarkImages();
      if (images && !m->InternalImage()) {
        // A mark without a usable image is skipped before the offset advances, so it leaves no
        // gap.
        if (m->ImageIndex() < 0 || m->ImageIndex() >= int(images->images.size())) continue;
        painter_.drawImage(QPoint(options.LeftMargin() + offset, y), images->images[std::size_t(m->ImageIndex())]);
      } else {
        if (m->ImageIndex() >= kBookmarkGlyphCount) continue;
        internal.Draw(painter_, m->ImageIndex(), options.LeftMargin() + offset, y, rh);
      }
      offset += options.Xoffset();
    }
  }
}

void TCodeEditPainter::DrawTextArea(const TRect& clip_in, int first_line, int last_line, int first_col,
                                    int last_col) {
  TRect clip = clip_in;
  const int gp = model_.GutterPixels(), rh = model_.RowHeight(), top = model_.TopRow();
  TCodeCustomHighlighter* highlighter = model_.Highlighter();
  TColor background = model_.Color();
  if (highlighter) {
    // The highlighter's whitespace background, when set, takes precedence over the editor's
    // colour.
    if (auto* ws = highlighter->DefaultAttribute(daWhitespace); ws && ws->Background() != clNone) {
      background = ws->Background();
    }
  }
  // This is the left side of the column after the edge: for edge 80, cells of 8 and TextLeft 2 it
  // is 642, where column 81 starts.
  const int edge_x = model_.RightEdge() * model_.CellWidth() + model_.TextLeft();
  const bool draw_edge = model_.RightEdge() > 0 && edge_x >= clip.Left && edge_x <= clip.Right;
  auto edge = [&](int y1, int y2) {
    if (!draw_edge) return;
    painter_.setPen(QPen(ToQColor(model_.RightEdgeColor()), 1));
    painter_.drawLine(edge_x, y1, edge_x, y2 - 1);
  };
  if (clip.Left < gp + 2) {
    Fill(painter_, {std::max(clip.Left, gp), clip.Top, gp + 2, clip.Bottom}, background);
    clip.Left = gp + 2;
  }
  if (last_line >= first_line) {
    // The selection in display columns, shown only where it is painted.
    const bool show_selection = model_.HasSelection() && !(model_.HideSelection() && !focused_);
    TTextPos sel_start = model_.SelStartPos(), sel_end = model_.SelStopPos();
    int sel_start_col = model_.LogicalToDisplay(sel_start), sel_end_col = model_.LogicalToDisplay(sel_end);
    const TCodeSelectionMode mode = model_.SelectionMode();
    // Start and stop are ordered by position in the text, so a block dragged down and to the left
    // has its columns reversed. Anchor column 10 and end column 4 become [4, 10).
    if (mode == smColumn) {
      sel_start_col = model_.LogicalToDisplay(model_.SelAnchor());
      sel_end_col = model_.LogicalToDisplay(model_.SelEnd());
      if (sel_start_col > sel_end_col) std::swap(sel_start_col, sel_end_col);
    }
    TheTextDrawer& drawer = model_.TextDrawer();
    drawer.SetBaseStyle(model_.Font().Style);
    drawer.BeginDrawing(&painter_);
    for (int n = first_line; n <= last_line; ++n) {
      const QString text = model_.Lines().ExpandedStrings(n - 1);
      LinePainter lp{model_, drawer, painter_, {clip.Left, (n - top) * rh, clip.Right, (n - top + 1) * rh},
                     first_col, last_col, false, model_.Font().Color, background,
                     model_.SelectedColor().Foreground(), model_.SelectedColor().Background(), false, false, 0, 0,
                     QString(), 0, 0, 0, 0};
      if (model_.OnSpecialLineColors) {
        TColor fg = lp.line_fg, bg = lp.line_bg;
        model_.OnSpecialLineColors(n, lp.special, fg, bg);
        // The handler's colours count only if it marks the line special; selected text then shows
        // them swapped.
        if (lp.special) {
          lp.line_fg = fg;
          lp.line_bg = bg;
          lp.sel_fg = bg;
          lp.sel_bg = fg;
        }
      }
      if (show_selection && n >= sel_start.Line && n <= sel_end.Line) {
        int from = first_col, to = last_col + 1;
        bool part = false;
        if (mode == smColumn || (mode == smNormal && n == sel_start.Line)) {
          if (sel_start_col > last_col) {
            from = to = 0;
          } else if (sel_start_col > first_col) {
            from = sel_start_col;
            part = true;
          }
        }
        if (to > 0 && (mode == smColumn || (mode == smNormal && n == sel_end.Line))) {
          if (sel_end_col < first_col) {
            from = to = 0;
          } else if (sel_end_col < last_col + 1) {
            to = sel_end_col;
            part = true;
          }
        }
        if (to > from) {
          lp.part_selected = part;
          lp.all_selected = !part;
          lp.sel_from = from;
          lp.sel_to = to;
        }
      }
      if (!highlighter) {
        lp.Add(text, 1, lp.line_fg, lp.line_bg, model_.Font().Style);
      } else {
        // The stored range must be restored before scanning, so that a construct begun on an
        // earlier line keeps its colouring.
        highlighter->RestoreRange(model_.Lines().GetRange(n - 1));
        highlighter->StartLine(text, n - 1);
        while (!highlighter->IsLineEnd()) {
          const int start = highlighter->TokenStart() + 1;
          const QString token = highlighter->TokenText();
          // Tokens left of the visible columns are still scanned, because the highlighter can only
          // step forward, but they are not drawn.
          if (start + int(token.size()) > first_col) {
            const TCodeHighlighterAttributes* a = highlighter->TokenAttribute();
            if (a) {
              lp.Add(token, start, a->Foreground(), a->Background(), a->Style());
            } else {
              lp.Add(token, start, model_.Font().Color, lp.line_bg, model_.Font().Style);
            }
          }
          if (start > last_col) break;
          highlighter->NextToken();
        }
      }
      lp.Flush();
      lp.FillRest(int(text.size()) + 1);
      edge(lp.row.Top, lp.row.Bottom);
    }
    drawer.EndDrawing();
  }
  const int below = (std::max(last_line, top - 1) - top + 1) * rh;
  Fill(painter_, {clip.Left, below, clip.Right, clip.Bottom}, background);
  edge(below, clip.Bottom + 1);
}

}  // namespace quarno
