// Perl scripts: case-sensitive keywords, word operators, pragma names and
// special variables; strings and comments end with the line.
#pragma once

#include "viewers/text/highlighters/language_scanner.hpp"

namespace quarno {

class TCodePerlHighlighter : public TCodeLanguageHighlighter {
  Q_OBJECT

 public:
  // tkOperator is for word operators such as "eq" and "and"; operators written in punctuation are
  // tkSymbol.
  enum Kind {
    tkComment, tkIdentifier, tkKey, tkNull, tkNumber, tkOperator, tkPragma, tkSpace, tkString, tkSymbol, tkUnknown,
    tkVariable
  };

  explicit TCodePerlHighlighter(QObject* owner = nullptr);
  // The state is 0 for each line and a restored one is ignored, so scanning can start at any line.
  // A token that spans lines would need both overrides replaced.
  TCodeRange RangeState() const override { return 0; }
  void RestoreRange(TCodeRange) override {}
  // Counts "$", "%" and "@" as parts of a word.
  bool IsIdentChar(QChar c) const override;

  TCodeHighlighterAttributes* CommentAttri() const { return AttributeForKind(tkComment); }
  TCodeHighlighterAttributes* NumberAttri() const { return AttributeForKind(tkNumber); }
  TCodeHighlighterAttributes* StringAttri() const { return AttributeForKind(tkString); }

 protected:
  int ClassifyIdentifier() override;

 private:
  void WordProc();
  void CommentProc();
  void DoubleQuoteProc();
  void SingleQuoteProc();
  void NumberProc();
  void DotProc();
  void SymbolProc();
};

}  // namespace quarno
