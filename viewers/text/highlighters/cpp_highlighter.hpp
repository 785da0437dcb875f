// C and C++ source with one compiler family's extensions: calling-convention
// words, "__property", "__closure" and inline assembler statements and
// blocks. Preprocessor directives continue over backslash-ended lines.
// Keywords are case-sensitive.
#pragma once

#include "viewers/text/highlighters/language_scanner.hpp"

namespace quarno {

// Declares a scanner that cuts C and C++ text into tokens and gives each a kind. The scanner's
// state between tokens is a range value together with the asm_start_ flag. The attribute lookup
// goes through TokenKind, so colour follows the reported kind.
class TCodeCppHighlighter : public TCodeLanguageHighlighter {
  Q_OBJECT

 public:
  enum Kind {
    tkAsm, tkComment, tkDirective, tkIdentifier, tkKey, tkNull, tkNumber, tkSpace, tkString, tkSymbol, tkUnknown
  };
  // One range value holds the whole state, so a comment inside assembler has values of its own
  // beside the plain comment.
  static constexpr TCodeRange rsUnknown = 0, rsAnsiC = 1, rsAnsiCAsm = 2, rsAnsiCAsmBlock = 3, rsAsm = 4,
                              rsAsmBlock = 5, rsDirective = 6, rsDirectiveComment = 7;

  explicit TCodeCppHighlighter(QObject* owner = nullptr);

  void NextToken() override;
  int TokenKind() const override;
  TCodeHighlighterAttributes* TokenAttribute() const override { return AttributeForKind(TokenKind()); }
  // Adds its bit to the base class's set instead of replacing it.
  unsigned Capabilities() const override { return TCodeLanguageHighlighter::Capabilities() | hcUserSettings; }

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
  void NumberProc();
  void StringProc();
  void DirectiveProc();
  void SlashProc();
  void BraceOpenProc();
  void BraceCloseProc();
  void SemicolonProc();
  void SymbolProc();
  void CommentBody();

  // Held outside the range value, so a caller that saves and restores only the range does not
  // carry it.
  bool asm_start_ = false;
};

}  // namespace quarno
