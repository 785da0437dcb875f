// Java source, with documentation comments ("/**") told from ordinary ones.
// Keywords are case-sensitive.
#pragma once

#include "viewers/text/highlighters/language_scanner.hpp"

namespace quarno {

class TCodeJavaHighlighter : public TCodeLanguageHighlighter {
  Q_OBJECT

 public:
  // tkInvalid and tkUnknown are separate kinds but are drawn with the same attribute.
  enum Kind {
    tkComment, tkDocument, tkIdentifier, tkInvalid, tkKey, tkNull, tkNumber, tkSpace, tkString, tkSymbol, tkUnknown
  };
  // Values of range_. The resting state is 3, not 0, so the constructor and ClearRange both have
  // to set it.
  static constexpr TCodeRange rsComment = 1, rsDocument = 2, rsNone = 3;

  explicit TCodeJavaHighlighter(QObject* owner = nullptr);
  void ClearRange() override { range_ = rsNone; }

  TCodeHighlighterAttributes* CommentAttri() const { return AttributeForKind(tkComment); }
  TCodeHighlighterAttributes* NumberAttri() const { return AttributeForKind(tkNumber); }
  TCodeHighlighterAttributes* StringAttri() const { return AttributeForKind(tkString); }

 protected:
  // Goes on with a comment left open, or dispatches as usual when there is none.
  void ContinueRange() override;
  int ClassifyIdentifier() override;

 private:
  void NumberProc();
  void StringProc();
  void SlashProc();
  void InvalidProc();
  void SymbolProc();
};

}  // namespace quarno
