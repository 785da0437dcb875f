// The text form of form-definition files ("object Form1: TForm1 ... end"):
// "object" and "end" are its only keywords; "{ }" comments span lines.
#pragma once

#include "viewers/text/highlighters/language_scanner.hpp"

namespace quarno {

class TCodeDfmHighlighter : public TCodeLanguageHighlighter {
  Q_OBJECT

 public:
  enum Kind { tkComment, tkIdentifier, tkKey, tkNull, tkNumber, tkSpace, tkString, tkSymbol, tkUnknown };
  static constexpr TCodeRange rsComment = 1, rsUnknown = 2;

  explicit TCodeDfmHighlighter(QObject* owner = nullptr);
  void ClearRange() override { range_ = rsUnknown; }

  TCodeHighlighterAttributes* CommentAttri() const { return AttributeForKind(tkComment); }
  TCodeHighlighterAttributes* NumberAttri() const { return AttributeForKind(tkNumber); }
  TCodeHighlighterAttributes* StringAttri() const { return AttributeForKind(tkString); }

 protected:
  void ContinueRange() override;
  int ClassifyIdentifier() override;

 private:
  void NumberProc();
  void HexProc();
  void CharCodeProc();
  void StringProc();
  void BraceOpenProc();
  void BraceCloseProc();
  void SymbolProc();
  void CommentBody();
};

}  // namespace quarno
