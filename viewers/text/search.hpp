// Finding text in the line store: forward or backward, whole words, with or
// without case, inside the selection only, or by regular expression. Matches
// never span lines. Word characters are letters and digits of any script.
#pragma once

#include <optional>
#include <vector>

#include <QRegularExpression>
#include <QString>

#include "viewers/text/text_position.hpp"

namespace quarno {

class TCodeEditStringList;

enum TCodeSearchOption : unsigned {
  ssoMatchCase = 1,
  ssoWholeWord = 2,
  ssoBackwards = 4,
  ssoSelectedOnly = 8,
  ssoRegExpr = 16,
};
using TCodeSearchOptions = unsigned;

struct TCodeSearchMatch {
  TTextPos Start;  // first character
  TTextPos End;    // after the last character
  bool operator==(const TCodeSearchMatch&) const = default;
};

// True for a character that ends a word: anything but a letter or digit.
bool IsWordDelimiter(QChar c);

class TCodeEditSearch {
 public:
  // Raises EConvertError for a regular expression that does not compile.
  void SetPattern(const QString& pattern, TCodeSearchOptions options);
  const QString& Pattern() const { return pattern_; }
  TCodeSearchOptions Options() const { return options_; }

  // The whole-word test: the match at [start, start + length) of `text` is
  // neither preceded nor followed by a word character.
  static bool TestWholeWord(const QString& text, qsizetype start, qsizetype length);

  // Every match in one line, left to right, as (0-based start, length).
  // Empty matches of a regular expression are left out.
  const std::vector<std::pair<qsizetype, qsizetype>>& FindAll(const QString& line);
  const std::vector<std::pair<qsizetype, qsizetype>>& Results() const { return results_; }

  // The first match after `from` (or the last one before it, backwards).
  // With ssoSelectedOnly only matches within [sel_start, sel_end) count.
  std::optional<TCodeSearchMatch> FindNext(const TCodeEditStringList& lines, TTextPos from,
                                           TTextPos sel_start = {}, TTextPos sel_end = {});

 private:
  QString pattern_;
  TCodeSearchOptions options_ = 0;
  QRegularExpression regex_;
  std::vector<std::pair<qsizetype, qsizetype>> results_;
};

}  // namespace quarno
