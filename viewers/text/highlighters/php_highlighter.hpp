// PHP script text (the whole text is script): "$" variables, "@" as an
// invalid symbol, and strings and block comments that span lines.
#pragma once

#include "viewers/text/highlighters/language_scanner.hpp"

namespace quarno {

class TCodePHPHighlighter : public TCodeLanguageHighlighter {
  Q_OBJECT

 public:
  enum Kind {
    tkComment, tkIdentifier, tkInvalidSymbol, tkKey, tkNull, tkNumber, tkSpace, tkString, tkSymbol, tkUnknown,
    tkVariable
  };
  static constexpr TCodeRange rsSingleString = 1, rsDoubleString = 2, rsComment = 3;

  explicit TCodePHPHighlighter(QObject* owner = nullptr);

  TCodeHighlighterAttributes* CommentAttri() const { return AttributeForKind(tkComment); }
  TCodeHighlighterAttributes* NumberAttri() const { return AttributeForKind(tkNumber); }
  TCodeHighlighterAttributes* StringAttri() const { return AttributeForKind(tkString); }

 protected:
  void ContinueRange() override;

 private:
  void HashProc();
  void SlashProc();
  void StringProc();
  void StringBody();
  void VariableProc();
  void InvalidProc();
  void NumberProc();
  void SymbolProc();
};

}  // namespace quarno
