// What the language highlighters share beyond the scanner pattern: attributes
// looked up by token kind from a table the language fills once, and the small
// scanning steps (runs, closers, longest-match symbols, quoted strings) that
// the languages combine in their own ways.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/gui/colors.hpp"
#include "viewers/text/highlighter_scanner.hpp"

namespace quarno {

// "0".."9", "A".."Z", "_", "a".."z" plus `extra`; letters by their place in the
// alphabet (A = 1, either case), "_" 31, the rest 0. Characters 128..255 are
// not identifier characters, unlike the standard tables.
TCodeCharTables AsciiCharTables(const char* extra = "");
// The tables above with no extra characters, built once and shared by the
// languages that need nothing more.
const TCodeCharTables& AsciiTables();

class TCodeLanguageHighlighter : public TCodeScannerHighlighter {
  Q_OBJECT

 public:
  TCodeHighlighterAttributes* DefaultAttribute(int kind) const override;
  std::string LanguageName() const override { return language_; }

  // Character classes the languages' number rules share.
  static bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
  static bool IsHexDigit(char16_t c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  }
  static bool IsDecimalPart(char16_t c) { return IsDigit(c) || c == '.' || c == 'E' || c == 'e'; }

 protected:
  TCodeLanguageHighlighter(QObject* owner, const TCodeCharTables& tables, const TCodeKeywordTable* keywords,
                           TokenKinds kinds, std::string language);

  TCodeHighlighterAttributes* AddStyled(const char* name, TFontStyles style = 0, TColor foreground = clNone);
  // One attribute a language offers: its stored name, its looks and the
  // token kinds drawn with it.
  struct StyledKinds {
    const char* name;
    std::initializer_list<int> kinds;
    TFontStyles style = 0;
    TColor foreground = clNone;
  };
  // Adds the attributes in the order given (the order they are listed and
  // stored in), follows their changes and draws each kind with its own.
  void AddStyledKinds(std::initializer_list<StyledKinds> attributes);
  void MapKind(int kind, TCodeHighlighterAttributes* attribute);
  // The attributes for comment, identifier, keyword, string and whitespace,
  // each named by the token kind drawn with it (-1 for none).
  void SetDefaultKinds(std::initializer_list<int> kinds);
  TCodeHighlighterAttributes* AttributeForKind(int kind) const override;

  bool IsBreak(qsizetype pos) const {
    return AtEnd(pos) || line_[pos] == u'\r' || line_[pos] == u'\n';
  }
  bool LookingAt(qsizetype pos, const char* text) const;
  void SkipToBreak() {
    while (!IsBreak(run_)) ++run_;
  }
  void SkipWhile(bool (*pred)(char16_t)) {
    while (!AtEnd(run_) && pred(line_[run_].unicode())) ++run_;
  }
  // Moves past `closer` when it is found before the line ends (or before a
  // line break when `stop_at_breaks`), else to where the search stopped.
  bool SkipPast(const char* closer, bool stop_at_breaks);
  // One leading character (such as "$" or "#") and the run of `pred`
  // characters after it, as a token of `kind`.
  void MarkedRun(int kind, bool (*pred)(char16_t)) {
    token_kind_ = kind;
    ++run_;
    SkipWhile(pred);
  }
  // The longest of `forms` at the run position, else the character alone.
  void Symbol(int kind, std::initializer_list<const char*> forms);
  // A quoted text: when the two characters after the opening quote are both
  // quotes they are taken first (unless `skip_doubled` is off); then at least one step and on to the next
  // quote (or a break); a backslash before the quote keeps it inside when
  // `backslash` is set. A stop on anything but the line end takes that
  // character too.
  void QuotedString(int kind, char16_t quote, bool backslash, bool skip_doubled = true);

  // Advances over characters that `pred` accepts, but stops before a "." that
  // another "." follows (a range such as 1..5).
  void NumberRun(bool (*pred)(char16_t));

 private:
  std::string language_;
  std::vector<TCodeHighlighterAttributes*> by_kind_;
  std::vector<TCodeHighlighterAttributes*> by_default_;
};

}  // namespace quarno
