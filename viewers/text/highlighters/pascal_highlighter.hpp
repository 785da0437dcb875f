// Object Pascal source: comments in "{ }" and "(* *)" that span lines, inline
// assembler blocks ("asm" .. "end") and the directive words that are keywords
// only inside a property declaration.
#pragma once

#include "viewers/text/highlighters/language_scanner.hpp"

namespace quarno {

class TCodePasHighlighter : public TCodeLanguageHighlighter {
  Q_OBJECT

 public:
  enum Kind { tkAsm, tkComment, tkIdentifier, tkKey, tkNull, tkNumber, tkSpace, tkString, tkSymbol, tkUnknown };
  static constexpr TCodeRange rsAnsi = 1, rsAnsiAsm = 2, rsAsm = 3, rsBor = 4, rsBorAsm = 5, rsProperty = 6,
                              rsUnknown = 7;

  explicit TCodePasHighlighter(QObject* owner = nullptr);

  void NextToken() override;
  void ClearRange() override { range_ = rsUnknown; }
  int TokenKind() const override;
  TCodeHighlighterAttributes* TokenAttribute() const override { return AttributeForKind(TokenKind()); }
  unsigned Capabilities() const override { return TCodeLanguageHighlighter::Capabilities() | hcUserSettings; }
  // Whether the filter differs from the one the constructor sets.
  bool IsFilterStored() const;

  // Accepts the directives "overload", "reintroduce" and "implements".
  bool D4syntax() const { return d4syntax_; }
  void SetD4syntax(bool value) { d4syntax_ = value; }

  // Colours of a development environment's installed versions.
  void ListUserSettings(std::vector<std::string>& settings) override;
  bool ApplyUserSetting(int index) override;

  TCodeHighlighterAttributes* AsmAttri() const { return AttributeForKind(tkAsm); }
  TCodeHighlighterAttributes* CommentAttri() const { return AttributeForKind(tkComment); }
  TCodeHighlighterAttributes* NumberAttri() const { return AttributeForKind(tkNumber); }
  TCodeHighlighterAttributes* StringAttri() const { return AttributeForKind(tkString); }

 protected:
  void ContinueRange() override;
  int ClassifyIdentifier() override;

 private:
  void CharCodeProc();
  void HexProc();
  void NumberProc();
  void StringProc();
  void BraceProc();
  void RoundProc();
  void DotProc();
  void SlashProc();
  void SymbolProc();
  void BraceBody();
  void AnsiBody();

  bool asm_start_ = false;
  bool d4syntax_ = true;
};

}  // namespace quarno
