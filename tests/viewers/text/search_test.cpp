// Finding text forward and backward, whole words in any script, case, the
// selection only and regular expressions.
#include <gtest/gtest.h>

#include "platform/base/exceptions.hpp"
#include "viewers/text/search.hpp"
#include "viewers/text/text_buffer.hpp"

namespace quarno {
namespace {

// Checks the search engine through tables of inputs and expected results. The first test asks the
// static whole-word check directly; the second runs one search object over a three-line text,
// setting a new pattern and options for each row, then tries the selection limit in both
// directions and a malformed expression.
TEST(Search, WholeWordTreatsEveryNonLetterAsADelimiter) {
  struct Case {
    const char* text;
    int start, length;
    bool whole;
  };
  // An underscore ends a word, while a digit or an accented letter continues it. Starts count
  // decoded characters, so "foo" after the two-byte accented letter starts at 1.
  const Case cases[] = {
      {"foo", 0, 3, true}, {"foo_bar", 0, 3, true}, {"xfoo", 1, 3, false},
      {"foo1", 0, 3, false}, {"\xC3\xA9" "foo", 1, 3, false}, {"a foo.", 2, 3, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TCodeEditSearch::TestWholeWord(QString::fromUtf8(c.text), c.start, c.length), c.whole) << c.text;
  }
}

TEST(Search, FindsForwardBackwardAndWithinTheSelection) {
  TCodeEditStringList lines;
  lines.SetText(QString::fromUtf8("Alpha beta\nalphabet ALPHA\n\xC3\x89t\xC3\xA9 alpha"));
  struct Case {
    const char* pattern;
    TCodeSearchOptions options;
    TTextPos from;
    std::optional<TCodeSearchMatch> match;
  };
  // Positions are column then line, both from 1, and the end column is exclusive: "alpha" at
  // column 1 ends at 6. A backward search takes only matches before its start, so from (10,2) it
  // skips the word there and finds (1,2).
  const Case cases[] = {
      {"alpha", 0, {1, 1}, TCodeSearchMatch{{1, 1}, {6, 1}}},
      {"alpha", 0, {2, 1}, TCodeSearchMatch{{1, 2}, {6, 2}}},
      {"alpha", ssoMatchCase, {1, 1}, TCodeSearchMatch{{1, 2}, {6, 2}}},
      {"alpha", ssoWholeWord, {2, 1}, TCodeSearchMatch{{10, 2}, {15, 2}}},
      {"alpha", ssoBackwards, {10, 2}, TCodeSearchMatch{{1, 2}, {6, 2}}},
      {"alpha", ssoBackwards, {1, 2}, TCodeSearchMatch{{1, 1}, {6, 1}}},
      {"alpha", ssoBackwards, {1, 1}, std::nullopt},
      {"\xC3\xA9t\xC3\xA9", 0, {1, 1}, TCodeSearchMatch{{1, 3}, {4, 3}}},
      {"\\bbeta\\b", ssoRegExpr, {1, 1}, TCodeSearchMatch{{7, 1}, {11, 1}}},
      {"a.b", ssoRegExpr, {1, 1}, TCodeSearchMatch{{5, 1}, {8, 1}}},
      {"A[L]+PHA$", ssoRegExpr | ssoMatchCase, {1, 1}, TCodeSearchMatch{{10, 2}, {15, 2}}},
      {"x*", ssoRegExpr, {1, 1}, std::nullopt},  // only empty matches
      {"zzz", 0, {1, 1}, std::nullopt},
  };
  // Reused for all rows, so each SetPattern must fully replace the previous pattern and options.
  TCodeEditSearch search;
  for (const auto& c : cases) {
    search.SetPattern(QString::fromUtf8(c.pattern), c.options);
    EXPECT_EQ(search.FindNext(lines, c.from), c.match) << c.pattern << " from " << c.from.Column << ","
                                                       << c.from.Line;
  }
  // Only inside the selection (2,1)..(9,2): "alpha" at line 2 qualifies, the
  // whole-line one at (1,1) does not.
  search.SetPattern("alpha", ssoSelectedOnly);
  EXPECT_EQ(search.FindNext(lines, {1, 1}, {2, 1}, {9, 2}), (TCodeSearchMatch{{1, 2}, {6, 2}}));
  search.SetPattern("alpha", ssoSelectedOnly | ssoBackwards);
  // The selection ends are passed in reverse order here and must give the same match.
  EXPECT_EQ(search.FindNext(lines, {9, 2}, {9, 2}, {2, 1}), (TCodeSearchMatch{{1, 2}, {6, 2}}));
  EXPECT_THROW(search.SetPattern("(", ssoRegExpr), EConvertError);
}

}  // namespace
}  // namespace quarno
