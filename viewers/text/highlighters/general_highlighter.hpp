// A highlighter without a fixed language: the owner sets its keyword list,
// its comment styles, its string delimiter and whether "#" lines are
// preprocessor lines. The script editor colours its script language with it.
#pragma once

#include <bitset>
#include <set>
#include <vector>

#include "viewers/text/highlighters/language_scanner.hpp"

namespace quarno {

enum TCommentStyle { csAnsiStyle, csPasStyle, csCStyle, csAsmStyle, csBasStyle };
using TCommentStyles = std::set<TCommentStyle>;
enum TStringDelim { sdSingleQuote, sdDoubleQuote };

class TCodeGeneralHighlighter : public TCodeLanguageHighlighter {
  Q_OBJECT

 public:
  enum Kind { tkComment, tkIdentifier, tkKey, tkNull, tkNumber, tkPreprocessor, tkSpace, tkString, tkSymbol, tkUnknown };
  static constexpr TCodeRange rsAnsi = 1, rsPasComment = 2, rsCComment = 3, rsUnknown = 4;

  explicit TCodeGeneralHighlighter(QObject* owner = nullptr);
  void ClearRange() override { range_ = rsUnknown; }

  // Held in upper case, sorted by ordinal comparison (the comparison the
  // lookup searches with), without duplicates.
  const std::vector<QString>& KeyWords() const { return keywords_; }
  void SetKeyWords(const std::vector<QString>& words);
  bool IsKeywordText(const QString& word) const override;

  const TCommentStyles& Comments() const { return comments_; }
  void SetComments(const TCommentStyles& value);
  TStringDelim StringDelim() const { return delim_; }
  void SetStringDelim(TStringDelim value);
  bool DetectPreprocessor() const { return detect_preprocessor_; }
  void SetDetectPreprocessor(bool value);

  // The characters the editor treats as word characters (not the scanner's).
  bool IsIdentChar(QChar c) const override { return c.unicode() < 256 && word_chars_[c.unicode()]; }
  QString IdentifierCharsText() const;
  void SetIdentifierChars(const QString& chars);

  // The attributes and the "KeyWords" value (one word per line).
  bool LoadFromRegistry(TRegistry& registry, HKEY root, const std::string& key);
  bool SaveToRegistry(TRegistry& registry, HKEY root, const std::string& key);

  TCodeHighlighterAttributes* CommentAttri() const { return AttributeForKind(tkComment); }
  TCodeHighlighterAttributes* NumberAttri() const { return AttributeForKind(tkNumber); }
  TCodeHighlighterAttributes* StringAttri() const { return AttributeForKind(tkString); }

 protected:
  void ContinueRange() override;
  int ClassifyIdentifier() override;

 private:
  void RoundProc();
  void SlashProc();
  void BraceProc();
  void SemicolonProc();
  void HashProc();
  void NumberProc();
  void HexProc();
  void StringProc();
  void CommentBody(const char* closer);

  std::vector<QString> keywords_;
  TCommentStyles comments_;
  TStringDelim delim_ = sdSingleQuote;
  bool detect_preprocessor_ = false;
  std::bitset<256> word_chars_;
};

// The script editor's settings: its commands as keywords, "{ }" and "/* */"
// comments, double-quoted strings.
void ApplyScriptEditorSettings(TCodeGeneralHighlighter& h);

}  // namespace quarno
