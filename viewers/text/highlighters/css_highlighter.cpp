/*
 * Splits style sheet text into coloured tokens. The constructor groups the token kinds into styles
 * and installs a table that picks a scanning method by the character a token starts with. Each
 * method sets token_kind_ and moves run_ past its token. Only comments touch range_, which is how
 * an unclosed comment goes on in the next line.
 */
#include "viewers/text/highlighters/css_highlighter.hpp"

#include "viewers/text/highlighter_list.hpp"

namespace quarno {
namespace {

const char* const kKeywords[] = {
    "align", "background", "bottom", "color", "em", "face", "family", "font", "height", "horizontal", "left",
    "line", "margin", "overflow", "padding", "position", "pt", "px", "right", "shape", "size", "text", "top",
    "vertical", "weight", "width",
};

// Built on the first call and then shared by all instances; the class constructor passes its
// address to the base, so the table has to be static.
const TCodeKeywordTable& Keywords() {
  static const TCodeKeywordTable table = [] {
    TCodeKeywordTable t(AsciiTables(), 139);
    for (const char* word : kKeywords) t.Add(word, TCodeCssHighlighter::tkKey);
    return t;
  }();
  return table;
}

}  // namespace

TCodeCssHighlighter::TCodeCssHighlighter(QObject* owner)
    : TCodeLanguageHighlighter(owner, AsciiTables(), &Keywords(), {tkNull, tkSpace, tkIdentifier, tkUnknown},
                               "Cascading Stylesheets") {
  AddStyledKinds({
      {"Comment", {tkComment}, fsItalic},
      {"Identifier", {tkIdentifier, tkUnknown}},
      {"Key", {tkKey}, fsBold},
      {"Number", {tkNumber}},
      {"Space", {tkSpace}},
      {"String", {tkString}},
      {"Symbol", {tkSymbol}},
  });
  SetDefaultKinds({tkComment, tkIdentifier, tkKey, tkString, tkSpace});
  // The first instance built fills this table and later ones reuse it, so no row may depend on the
  // settings of one object.
  static const DispatchTable table = [this] {
    DispatchTable t = StandardDispatch();
    for (char c = '0'; c <= '9'; ++c) t[std::size_t(c)] = P(&TCodeCssHighlighter::NumberProc);
    t['#'] = t['$'] = P(&TCodeCssHighlighter::HexProc);
    t['{'] = t['}'] = P(&TCodeCssHighlighter::BraceProc);
    t['\''] = P(&TCodeCssHighlighter::StringProc);
    t['('] = t[')'] = P(&TCodeCssHighlighter::SymbolProc);
    t['/'] = P(&TCodeCssHighlighter::SlashProc);
    return t;
  }();
  SetDispatch(&table);
  SetDefaultFilter("Cascading Stylesheets (*.css)|*.css");
}

void TCodeCssHighlighter::NumberProc() {
  token_kind_ = tkNumber;
  NumberRun(IsDecimalPart);
}

// Colour values such as "#FF8800".
void TCodeCssHighlighter::HexProc() { MarkedRun(tkNumber, IsHexDigit); }

void TCodeCssHighlighter::BraceProc() { MarkedRun(tkString, IsDigit); }

void TCodeCssHighlighter::StringProc() { QuotedString(tkString, u'\'', false); }

void TCodeCssHighlighter::SymbolProc() {
  token_kind_ = tkSymbol;
  ++run_;
}

void TCodeCssHighlighter::SlashProc() {
  ++run_;
  if (At(run_) != u'*') {
    token_kind_ = tkSymbol;
    return;
  }
  token_kind_ = tkComment;
  range_ = rsComment;
  ++run_;
  if (!IsBreak(run_)) CommentBody();
}

void TCodeCssHighlighter::CommentBody() {
  token_kind_ = tkComment;
  if (SkipPast("*/", true)) range_ = 0;
}

QUARNO_REGISTER_HIGHLIGHTER(TCodeCssHighlighter);

}  // namespace quarno
