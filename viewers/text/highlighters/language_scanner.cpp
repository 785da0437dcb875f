/*
 * Implements the attribute tables and scanning steps that the language highlighters build on. A
 * language first adds its attributes with their token kinds and then names its defaults by kind;
 * the defaults are looked up in the kind table, so the order matters. The scanning steps move run_
 * forward, except LookingAt, which just compares, and those that make a whole token set
 * token_kind_ as well.
 */
#include "viewers/text/highlighters/language_scanner.hpp"

#include <cstring>

namespace quarno {

TCodeCharTables AsciiCharTables(const char* extra) {
  TCodeCharTables t = TCodeCharTables::Standard();
  for (int c = 128; c < 256; ++c) t.ident[std::size_t(c)] = false;
  // Extras go in after the upper half is cleared, so one from 128..255 would hold. The cast keeps
  // such a character from becoming a negative index where char is signed.
  for (const char* p = extra; *p; ++p) t.ident[static_cast<unsigned char>(*p)] = true;
  return t;
}

const TCodeCharTables& AsciiTables() {
  static const TCodeCharTables tables = AsciiCharTables();
  return tables;
}

TCodeLanguageHighlighter::TCodeLanguageHighlighter(QObject* owner, const TCodeCharTables& tables,
                                                   const TCodeKeywordTable* keywords, TokenKinds kinds,
                                                   std::string language)
    : TCodeScannerHighlighter(owner, tables, keywords, kinds), language_(std::move(language)) {}

TCodeHighlighterAttributes* TCodeLanguageHighlighter::AddStyled(const char* name, TFontStyles style,
                                                                TColor foreground) {
  TCodeHighlighterAttributes* a = AddAttribute(name);
  a->SetStyle(style);
  a->SetForeground(foreground);
  return a;
}

void TCodeLanguageHighlighter::AddStyledKinds(std::initializer_list<StyledKinds> attributes) {
  std::vector<TCodeHighlighterAttributes*> added;
  for (const StyledKinds& a : attributes) added.push_back(AddStyled(a.name, a.style, a.foreground));
  // The starting looks are set before changes are followed. The second loop then walks the list in
  // the same order, which pairs each entry with its attribute.
  BindAttributeChanges();
  auto attribute = added.begin();
  for (const StyledKinds& a : attributes) {
    for (int kind : a.kinds) MapKind(kind, *attribute);
    ++attribute;
  }
}

void TCodeLanguageHighlighter::MapKind(int kind, TCodeHighlighterAttributes* attribute) {
  // Kind 8 in an empty table makes nine entries, the gaps being nullptr. `kind` must not be
  // negative, as only the lookups test for that.
  if (std::size_t(kind) >= by_kind_.size()) by_kind_.resize(std::size_t(kind) + 1, nullptr);
  by_kind_[std::size_t(kind)] = attribute;
}

void TCodeLanguageHighlighter::SetDefaultKinds(std::initializer_list<int> kinds) {
  by_default_.clear();
  // A -1 keeps its place in the list as nullptr, so the positions after it do not shift.
  for (int kind : kinds) by_default_.push_back(AttributeForKind(kind));
}

TCodeHighlighterAttributes* TCodeLanguageHighlighter::AttributeForKind(int kind) const {
  return kind >= 0 && std::size_t(kind) < by_kind_.size() ? by_kind_[std::size_t(kind)] : nullptr;
}

TCodeHighlighterAttributes* TCodeLanguageHighlighter::DefaultAttribute(int kind) const {
  return kind >= 0 && std::size_t(kind) < by_default_.size() ? by_default_[std::size_t(kind)] : nullptr;
}

bool TCodeLanguageHighlighter::LookingAt(qsizetype pos, const char* text) const {
  for (qsizetype i = 0; text[i]; ++i) {
    if (At(pos + i) != QLatin1Char(text[i])) return false;
  }
  return true;
}

bool TCodeLanguageHighlighter::SkipPast(const char* closer, bool stop_at_breaks) {
  const auto length = qsizetype(std::strlen(closer));
  while (stop_at_breaks ? !IsBreak(run_) : !AtEnd(run_)) {
    if (LookingAt(run_, closer)) {
      run_ += length;
      return true;
    }
    ++run_;
  }
  return false;
}

void TCodeLanguageHighlighter::Symbol(int kind, std::initializer_list<const char*> forms) {
  token_kind_ = kind;
  // Starting at 1 makes the token at least one character long, whatever the forms. With "<<="
  // already found, the shorter "<<" and "<=" are not even compared.
  qsizetype longest = 1;
  for (const char* form : forms) {
    const auto length = qsizetype(std::strlen(form));
    if (length > longest && LookingAt(run_, form)) longest = length;
  }
  run_ += longest;
}

void TCodeLanguageHighlighter::QuotedString(int kind, char16_t quote, bool backslash, bool skip_doubled) {
  token_kind_ = kind;
  if (skip_doubled && At(run_ + 1) == quote && At(run_ + 2) == quote) run_ += 2;
  ++run_;
  while (!IsBreak(run_) && line_[run_] != quote) {
    // With `backslash` set, "a\"b" is taken whole, six characters with its quotes, since the
    // backslash and the quote after it count as one step.
    run_ += backslash && line_[run_] == u'\\' && At(run_ + 1) == quote ? 2 : 1;
  }
  if (!AtEnd(run_)) ++run_;
}

void TCodeLanguageHighlighter::NumberRun(bool (*pred)(char16_t)) {
  // Unlike MarkedRun this tests the first character too, so the caller must stand on an accepted
  // one or run_ does not move.
  while (!AtEnd(run_) && pred(line_[run_].unicode())) {
    if (line_[run_] == u'.' && At(run_ + 1) == u'.') break;
    ++run_;
  }
}

}  // namespace quarno
