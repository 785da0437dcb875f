/*
 * Looks for the stored pattern in single lines and walks the line store from a position to the
 * nearest match. SetPattern has to come first, since it fixes the text, the options and the
 * compiled expression that the searches read. FindNext runs FindAll on each line it visits and
 * then filters the hits by selection and position. Both fill the same results_, so a list returned
 * by FindAll changes with the next search.
 */
#include "viewers/text/search.hpp"

#include "platform/base/exceptions.hpp"
#include "viewers/text/text_buffer.hpp"

namespace quarno {

// An underscore is a delimiter too, so "var" in "my_var" passes as a whole word.
bool IsWordDelimiter(QChar c) { return !c.isLetterOrNumber(); }

void TCodeEditSearch::SetPattern(const QString& pattern, TCodeSearchOptions options) {
  pattern_ = pattern;
  options_ = options;
  if (options & ssoRegExpr) {
    regex_ = QRegularExpression(pattern, (options & ssoMatchCase)
                                             ? QRegularExpression::NoPatternOption
                                             : QRegularExpression::CaseInsensitiveOption);
    if (!regex_.isValid()) {
      throw EConvertError("Invalid regular expression: " + regex_.errorString().toStdString());
    }
  }
}

bool TCodeEditSearch::TestWholeWord(const QString& text, qsizetype start, qsizetype length) {
  // The start and end of the text count as delimiters. "cat" in "concat" starts at 3, and the "n"
  // at 2 rejects it.
  if (start > 0 && !IsWordDelimiter(text[start - 1])) return false;
  const qsizetype after = start + length;
  return after >= text.size() || IsWordDelimiter(text[after]);
}

const std::vector<std::pair<qsizetype, qsizetype>>& TCodeEditSearch::FindAll(const QString& line) {
  results_.clear();
  const bool whole = options_ & ssoWholeWord;
  if (options_ & ssoRegExpr) {
    auto it = regex_.globalMatch(line);
    while (it.hasNext()) {
      const auto m = it.next();
      if (m.capturedLength() == 0) continue;
      if (whole && !TestWholeWord(line, m.capturedStart(), m.capturedLength())) continue;
      results_.emplace_back(m.capturedStart(), m.capturedLength());
    }
    return results_;
  }
  if (pattern_.isEmpty()) return results_;
  const Qt::CaseSensitivity cs = (options_ & ssoMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
  // Moving on by one character finds overlapping matches: "aa" in "aaa" gives 0 and 1, while a
  // regular expression gives only 0.
  for (qsizetype at = line.indexOf(pattern_, 0, cs); at >= 0; at = line.indexOf(pattern_, at + 1, cs)) {
    if (whole && !TestWholeWord(line, at, pattern_.size())) continue;
    results_.emplace_back(at, pattern_.size());
  }
  return results_;
}

std::optional<TCodeSearchMatch> TCodeEditSearch::FindNext(const TCodeEditStringList& lines, TTextPos from,
                                                          TTextPos sel_start, TTextPos sel_end) {
  const bool backwards = options_ & ssoBackwards;
  const bool selected_only = options_ & ssoSelectedOnly;
  if (selected_only && PosBefore(sel_end, sel_start)) std::swap(sel_start, sel_end);
  int first = 1, last = lines.Count();
  if (selected_only) {
    first = std::max(first, sel_start.Line);
    last = std::min(last, sel_end.Line);
  }
  auto inside = [&](const TCodeSearchMatch& m) {
    if (!selected_only) return true;
    return !PosBefore(m.Start, sel_start) && !PosBefore(sel_end, m.End);
  };
  const int step = backwards ? -1 : 1;
  // An empty store has last 0 and first 1; the max keeps the bounds of clamp in order, and the
  // loop then ends before its first pass.
  for (int line = std::clamp(from.Line, first, std::max(first, last)); line >= first && line <= last;
       line += step) {
    const auto& found = FindAll(lines.Get(line - 1));
    std::optional<TCodeSearchMatch> best;
    for (const auto& [start, length] : found) {
      // Offsets from 0 become columns from 1: start 4 with length 3 gives columns 5 and 8.
      const TCodeSearchMatch m{{int(start) + 1, line}, {int(start + length) + 1, line}};
      if (!inside(m)) continue;
      if (backwards) {
        // Hits come left to right, so the last one kept is the nearest. On lines above `from` all
        // hits inside the selection qualify.
        if (!PosBefore(from, m.End)) best = m;  // ends at or before `from`
      } else if (!PosBefore(m.Start, from)) {
        return m;
      }
    }
    if (best) return best;
  }
  return std::nullopt;
}

}  // namespace quarno
