// Visual Basic source. Every line is scanned on its own: comments, strings
// and date literals end with the line.
#pragma once

#include "viewers/text/highlighters/language_scanner.hpp"

namespace quarno {

class TCodeVBHighlighter : public TCodeLanguageHighlighter {
  Q_OBJECT

 public:
  enum Kind { tkComment, tkIdentifier, tkKey, tkNull, tkNumber, tkSpace, tkString, tkSymbol, tkUnknown };

  explicit TCodeVBHighlighter(QObject* owner = nullptr);
  TCodeRange RangeState() const override { return 0; }
  void RestoreRange(TCodeRange) override {}

  TCodeHighlighterAttributes* CommentAttri() const { return comment_; }
  TCodeHighlighterAttributes* NumberAttri() const { return number_; }
  TCodeHighlighterAttributes* StringAttri() const { return string_; }

 protected:
  // The dialect's keywords and the kind of characters without a rule.
  TCodeVBHighlighter(QObject* owner, const TCodeKeywordTable& keywords, int unknown_kind, std::string language);

 private:
  void CommentProc();
  void StringProc();
  void DateProc();
  void NumberProc();
  void SymbolProc();

  TCodeHighlighterAttributes *comment_, *number_, *string_;
};

}  // namespace quarno
