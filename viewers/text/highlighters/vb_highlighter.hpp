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

  TCodeHighlighterAttributes* CommentAttri() const { return AttributeForKind(tkComment); }
  TCodeHighlighterAttributes* NumberAttri() const { return AttributeForKind(tkNumber); }
  TCodeHighlighterAttributes* StringAttri() const { return AttributeForKind(tkString); }

 protected:
  // The dialect's keywords and the kind of characters without a rule.
  TCodeVBHighlighter(QObject* owner, const TCodeKeywordTable& keywords, int unknown_kind, std::string language);

 private:
  void CommentProc();
  void StringProc();
  void DateProc();
  void NumberProc();
  void SymbolProc();
};

}  // namespace quarno
