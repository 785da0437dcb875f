// Cascading style sheets. "-" is no identifier character, so a property name
// such as "font-family" is recognised word by word.
#pragma once

#include "viewers/text/highlighters/language_scanner.hpp"

namespace quarno {

class TCodeCssHighlighter : public TCodeLanguageHighlighter {
  Q_OBJECT

 public:
  enum Kind { tkComment, tkIdentifier, tkKey, tkNull, tkNumber, tkSpace, tkString, tkSymbol, tkUnknown };
  static constexpr TCodeRange rsComment = 1;

  explicit TCodeCssHighlighter(QObject* owner = nullptr);

  TCodeHighlighterAttributes* CommentAttri() const { return AttributeForKind(tkComment); }
  TCodeHighlighterAttributes* NumberAttri() const { return AttributeForKind(tkNumber); }
  TCodeHighlighterAttributes* StringAttri() const { return AttributeForKind(tkString); }

 protected:
  void ContinueRange() override { CommentBody(); }

 private:
  void NumberProc();
  void HexProc();
  void BraceProc();
  void StringProc();
  void SymbolProc();
  void SlashProc();
  void CommentBody();
};

}  // namespace quarno
