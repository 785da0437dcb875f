// JavaScript as written for web pages: besides the reserved words, the names
// of the browser's object model count as keywords. Block comments span lines.
#pragma once

#include "viewers/text/highlighters/language_scanner.hpp"

namespace quarno {

class TCodeJScriptHighlighter : public TCodeLanguageHighlighter {
  Q_OBJECT

 public:
  enum Kind { tkComment, tkIdentifier, tkKey, tkNull, tkNumber, tkSpace, tkString, tkSymbol, tkUnknown };
  static constexpr TCodeRange rsComment = 1;

  explicit TCodeJScriptHighlighter(QObject* owner = nullptr);

  TCodeHighlighterAttributes* CommentAttri() const { return AttributeForKind(tkComment); }
  TCodeHighlighterAttributes* NumberAttri() const { return AttributeForKind(tkNumber); }
  TCodeHighlighterAttributes* StringAttri() const { return AttributeForKind(tkString); }

 protected:
  void ContinueRange() override { CommentBody(); }
  int ClassifyIdentifier() override;

 private:
  void NumberProc();
  void HexProc();
  void CharCodeProc();
  void StringProc();
  void SlashProc();
  void CommentBody();
  void SymbolProc();
};

}  // namespace quarno
