// Initialisation files and files of their shape: "[section]" headers,
// "key=value" lines and ";" comments. What a character means depends on
// whether it starts the line; every line is scanned on its own.
#pragma once

#include "viewers/text/highlighters/language_scanner.hpp"

namespace quarno {

class TCodeIniHighlighter : public TCodeLanguageHighlighter {
  Q_OBJECT

 public:
  enum Kind { tkComment, tkText, tkSection, tkKey, tkNull, tkNumber, tkSpace, tkString, tkSymbol };

  explicit TCodeIniHighlighter(QObject* owner = nullptr);
  // No construct spans lines.
  TCodeRange RangeState() const override { return 0; }
  void RestoreRange(TCodeRange) override {}

  TCodeHighlighterAttributes* CommentAttri() const { return AttributeForKind(tkComment); }
  TCodeHighlighterAttributes* KeyAttri() const { return AttributeForKind(tkKey); }
  TCodeHighlighterAttributes* StringAttri() const { return AttributeForKind(tkString); }

 protected:
  int ClassifyIdentifier() override;

 private:
  void SemicolonProc();
  void BracketProc();
  void EqualProc();
  void StringProc();
  void NumberProc();
  void OtherProc();
  void TextProc();
  void KeyProc();
};

}  // namespace quarno
