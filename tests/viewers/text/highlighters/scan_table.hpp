// Scans lines with a highlighter the way the editor does (the range each line
// ends in feeds the next) and compares tokens as "kind:text" lists, so a
// language's cases read as a table.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "viewers/text/highlighter.hpp"

namespace quarno::testing {

struct Tok {
  int kind;
  QString text;
  bool operator==(const Tok&) const = default;
};

inline std::string Show(const std::vector<Tok>& tokens) {
  std::string s;
  for (const Tok& t : tokens) s += std::to_string(t.kind) + ":" + t.text.toStdString() + " | ";
  return s;
}

// Scans one line from `range`; the tokens must cover the line without gaps
// and the scan must end.
inline std::vector<Tok> ScanLine(TCodeCustomHighlighter& h, const QString& line, TCodeRange& range) {
  std::vector<Tok> tokens;
  h.RestoreRange(range);
  h.StartLine(line, 0);
  int expected_start = 0;
  while (!h.IsLineEnd()) {
    EXPECT_EQ(h.TokenStart(), expected_start) << line.toStdString();
    if (h.TokenStart() != expected_start || tokens.size() > std::size_t(line.size())) break;
    tokens.push_back({h.TokenKind(), h.TokenText()});
    expected_start += int(h.TokenText().size());
    h.NextToken();
  }
  EXPECT_EQ(expected_start, line.size()) << line.toStdString();
  range = h.RangeState();
  return tokens;
}

// One row: the line, the range it starts in, its tokens, the range it ends in.
struct ScanCase {
  QString line;
  TCodeRange start;
  std::vector<Tok> tokens;
  TCodeRange end;
};

inline void ExpectScans(TCodeCustomHighlighter& h, const std::vector<ScanCase>& cases) {
  for (const ScanCase& c : cases) {
    TCodeRange range = c.start;
    const std::vector<Tok> tokens = ScanLine(h, c.line, range);
    EXPECT_EQ(tokens, c.tokens) << "line: " << c.line.toStdString() << "\n got: " << Show(tokens);
    EXPECT_EQ(range, c.end) << "line: " << c.line.toStdString();
  }
}

}  // namespace quarno::testing
