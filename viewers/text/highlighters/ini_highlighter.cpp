/*
 * Splits INI lines into tokens by handing each character to a handler from a dispatch table.
 * Comments, sections and keys begin only at run position 0; elsewhere their characters become
 * text, one character to a token. A key runs up to "=", which is a symbol of its own, so "size=12"
 * gives a key, a symbol and a number.
 */
#include "viewers/text/highlighters/ini_highlighter.hpp"

#include "viewers/text/highlighter_list.hpp"

namespace quarno {

TCodeIniHighlighter::TCodeIniHighlighter(QObject* owner)
    : TCodeLanguageHighlighter(owner, AsciiTables(), nullptr, {tkNull, tkSpace, tkText, tkText}, "INI files") {
  AddStyledKinds({
      {"Comment", {tkComment}, fsItalic, clGreen},
      {"Text", {tkText}},
      {"Section", {tkSection}, fsBold},
      {"Key", {tkKey}},
      {"Number", {tkNumber}},
      {"Space", {tkSpace}},
      {"String", {tkString}},
      {"Symbol", {tkSymbol}},
  });
  // There is no identifier attribute to default to.
  SetDefaultKinds({tkComment, -1, tkKey, tkString, tkSpace});
  static const DispatchTable table = [this] {
    DispatchTable t = StandardDispatch();
    // The wide fill comes first because the lines after it replace single entries in the same
    // range, such as ";" (59).
    for (int c = 33; c < 256; ++c) t[std::size_t(c)] = P(&TCodeIniHighlighter::OtherProc);
    t[0] = P(&TCodeIniHighlighter::TextProc);
    t[';'] = P(&TCodeIniHighlighter::SemicolonProc);
    t['['] = P(&TCodeIniHighlighter::BracketProc);
    t['='] = P(&TCodeIniHighlighter::EqualProc);
    t['"'] = t['\''] = P(&TCodeIniHighlighter::StringProc);
    for (char c = '0'; c <= '9'; ++c) t[std::size_t(c)] = P(&TCodeIniHighlighter::NumberProc);
    return t;
  }();
  SetDispatch(&table);
  SetDefaultFilter("INI Files (*.ini)|*.ini");
}

// Letters beyond the tables' range: a key at the line start, else text.
int TCodeIniHighlighter::ClassifyIdentifier() {
  if (run_ != 0) {
    ident_len_ = 1;
    return tkText;
  }
  // KeyProc serves here to measure the key: the distance it moves goes into ident_len_, and run_
  // is put back to the start.
  const qsizetype start = run_;
  KeyProc();
  ident_len_ = run_ - start;
  run_ = start;
  return tkKey;
}

void TCodeIniHighlighter::SemicolonProc() {
  if (run_ != 0) return TextProc();
  token_kind_ = tkComment;
  SkipToBreak();
}

void TCodeIniHighlighter::BracketProc() {
  if (run_ != 0) return TextProc();
  token_kind_ = tkSection;
  // The "]" is taken into the token before the loop stops, and a header without one runs to the
  // break.
  while (!IsBreak(run_)) {
    if (line_[run_++] == u']') break;
  }
}

void TCodeIniHighlighter::EqualProc() {
  token_kind_ = tkSymbol;
  ++run_;
}

void TCodeIniHighlighter::StringProc() { QuotedString(tkString, line_[run_].unicode(), false); }

void TCodeIniHighlighter::NumberProc() {
  // A digit that starts the line starts a key, so "1st=2" has the key "1st".
  if (run_ == 0) return KeyProc();
  MarkedRun(tkNumber, IsDecimalPart);
}

void TCodeIniHighlighter::OtherProc() {
  if (run_ == 0) return KeyProc();
  TextProc();
}

void TCodeIniHighlighter::TextProc() {
  token_kind_ = tkText;
  ++run_;
}

void TCodeIniHighlighter::KeyProc() {
  token_kind_ = tkKey;
  // The first character is taken untested, so the token is never empty. Blanks do not end a key:
  // "my key=1" gives "my key".
  ++run_;
  while (!IsBreak(run_) && line_[run_] != u'=') ++run_;
}

QUARNO_REGISTER_HIGHLIGHTER(TCodeIniHighlighter);

}  // namespace quarno
