/*
 * Scans Java source through a dispatch table, with words looked up by their spelling rather than
 * through the base class's keyword table. The state that outlives a token is range_, which tells
 * an open ordinary comment from an open documentation comment. SlashProc sets it at the opener and
 * ContinueRange goes on from there; whichever of them finds the closer puts rsNone back.
 */
#include "viewers/text/highlighters/java_highlighter.hpp"

#include "viewers/text/highlighter_list.hpp"
#include "viewers/text/highlighters/exact_words.hpp"

namespace quarno {
namespace {

const char* const kKeywords[] = {
    "abstract", "boolean", "break", "byte", "case", "catch", "char", "class", "const", "continue", "default",
    "do", "double", "else", "extends", "false", "final", "finally", "float", "for", "goto", "if",
    "implements", "import", "instanceof", "int", "interface", "long", "native", "new", "null", "package",
    "private", "protected", "public", "return", "short", "static", "strictfp", "super", "switch",
    "synchronized", "this", "throw", "throws", "transient", "true", "try", "void", "volatile", "while",
};
const TCodeCharTables& Tables() {
  // The "$" counts as an identifier character, so "a$b" is a single word.
  static const TCodeCharTables tables = AsciiCharTables("$");
  return tables;
}

const TCodeExactWords& Keywords() {
  static const TCodeExactWords words = [] {
    TCodeExactWords w;
    w.Add(kKeywords, TCodeJavaHighlighter::tkKey);
    return w;
  }();
  return words;
}

// The hexadecimal digits already cover the exponent letter and the suffixes D and F, so "0x1F",
// "10L" and "1e-5" are each taken whole.
bool IsNumberPart(char16_t c) {
  return c == '-' || c == '.' || c == 'L' || c == 'l' || c == 'X' || c == 'x' || TCodeLanguageHighlighter::IsHexDigit(c);
}

}  // namespace

TCodeJavaHighlighter::TCodeJavaHighlighter(QObject* owner)
    : TCodeLanguageHighlighter(owner, Tables(), nullptr, {tkNull, tkSpace, tkIdentifier, tkUnknown}, "Java") {
  range_ = rsNone;
  AddStyledKinds({
      {"Comment", {tkComment}, fsItalic},
      {"Documentation", {tkDocument}, fsItalic},
      {"Identifier", {tkIdentifier}},
      {"Invalid symbol", {tkInvalid, tkUnknown}},
      {"Reserved word", {tkKey}, fsBold},
      {"Number", {tkNumber}},
      {"Space", {tkSpace}, 0, clWindow},
      {"String", {tkString}},
      {"Symbol", {tkSymbol}},
  });
  SetDefaultKinds({tkComment, tkIdentifier, tkKey, tkString, tkSpace});
  // Filled when the first highlighter is constructed and shared by later ones; being static, it
  // outlives them all, as the pointer given to SetDispatch needs.
  static const DispatchTable table = [this] {
    DispatchTable t = StandardDispatch();
    for (char c = '0'; c <= '9'; ++c) t[std::size_t(c)] = P(&TCodeJavaHighlighter::NumberProc);
    t['"'] = t['\''] = P(&TCodeJavaHighlighter::StringProc);
    t['/'] = P(&TCodeJavaHighlighter::SlashProc);
    t['#'] = t['@'] = P(&TCodeJavaHighlighter::InvalidProc);
    for (char c : std::string_view("&=><-+*!%^|.?()[]{}:;,~")) t[std::size_t(c)] = P(&TCodeJavaHighlighter::SymbolProc);
    return t;
  }();
  SetDispatch(&table);
  SetDefaultFilter("Java files (*.java)|*.java");
}

int TCodeJavaHighlighter::ClassifyIdentifier() {
  // This must come before the lookup, which reads ident_len_; the returned hash itself is not
  // needed.
  HashIdentifier(run_);
  const int kind = Keywords().Find(QStringView(line_ + run_, ident_len_));
  return kind < 0 ? tkIdentifier : kind;
}

void TCodeJavaHighlighter::ContinueRange() {
  // At a break inside a comment Dispatch takes over while range_ stays set, so the comment goes on
  // in the next line. A value other than the two comment states is turned into rsNone.
  if ((range_ != rsComment && range_ != rsDocument) || IsBreak(run_)) {
    if (range_ != rsComment && range_ != rsDocument) range_ = rsNone;
    Dispatch();
    return;
  }
  token_kind_ = range_ == rsComment ? tkComment : tkDocument;
  if (SkipPast("*/", true)) range_ = rsNone;
}

void TCodeJavaHighlighter::NumberProc() {
  token_kind_ = tkNumber;
  NumberRun(IsNumberPart);
}

void TCodeJavaHighlighter::StringProc() {
  const char16_t quote = line_[run_].unicode();
  // The backslash rule lets '\'' be one token: the opening quote, then backslash and quote as a
  // pair, then the closing quote. Taking a tripled quote as the opener is limited to double
  // quotes.
  QuotedString(tkString, quote, true, quote == u'"');
}

void TCodeJavaHighlighter::SlashProc() {
  if (At(run_ + 1) == u'*') {
    // "/**/" opens a documentation comment: the opener counts three characters.
    const bool document = At(run_ + 2) == u'*';
    token_kind_ = document ? tkDocument : tkComment;
    // Set before the search, so that a comment without its closer on this line leaves the state
    // for ContinueRange.
    range_ = document ? rsDocument : rsComment;
    run_ += document ? 3 : 2;
    if (SkipPast("*/", true)) range_ = rsNone;
  } else if (At(run_ + 1) == u'/') {
    token_kind_ = tkComment;
    SkipToBreak();
  } else {
    Symbol(tkSymbol, {"/="});
  }
}

void TCodeJavaHighlighter::InvalidProc() {
  // The token is the single character; in "@Override" the name after it is an identifier of its
  // own.
  token_kind_ = tkInvalid;
  ++run_;
}

void TCodeJavaHighlighter::SymbolProc() {
  // The order of the forms does not matter, as Symbol takes the longest match: ">>>=" is one
  // token, not ">>>" and "=".
  Symbol(tkSymbol, {"&&", "&=", "==", ">>>=", ">>>", ">>=", ">>", ">=", "<<=", "<<", "<=", "--", "-=", "++", "+=",
                    "*=", "!=", "%=", "^=", "|=", "||"});
}

QUARNO_REGISTER_HIGHLIGHTER(TCodeJavaHighlighter);

}  // namespace quarno
