/*
 * Splits PHP text into coloured tokens, choosing a method by the first character of each. Block
 * comments and both kinds of string can stay open at the end of a line: range_ then holds which
 * one it is, and ContinueRange resumes it on the next line. A method that opens such a token sets
 * range_ before it looks for the end, and range_ goes back to 0 only when the end is found.
 */
#include "viewers/text/highlighters/php_highlighter.hpp"

#include "viewers/text/highlighter_list.hpp"

namespace quarno {
namespace {

const char* const kKeywords[] = {
    "__FILE__", "__LINE__", "and", "array", "break", "case", "cfunction", "class", "const", "continue",
    "default", "die", "do", "double", "echo", "else", "elseif", "empty", "endfor", "endif", "endswitch",
    "endwhile", "eval", "exit", "extends", "false", "float", "for", "function", "global", "highlight_file",
    "highlight_string", "if", "include", "int", "integer", "isset", "list", "new", "object", "old_function",
    "or", "print", "real", "require", "return", "show_source", "static", "string", "switch", "true", "unset",
    "var", "while", "xor",
};

// Built on the first call and kept for the life of the program, so the pointer the constructor
// hands to the base class stays valid.
const TCodeKeywordTable& Keywords() {
  static const TCodeKeywordTable table = [] {
    TCodeKeywordTable t(AsciiTables(), 207);
    for (const char* word : kKeywords) t.Add(word, TCodePHPHighlighter::tkKey);
    return t;
  }();
  return table;
}

// Only a test of single characters: it allows hex digits, the "x" of a prefix and the "L" suffix
// anywhere, as in "0x1FL", and does not check their order.
bool IsNumberPart(char16_t c) {
  return c == '-' || c == '.' || c == 'L' || c == 'l' || c == 'X' || c == 'x' ||
         TCodeLanguageHighlighter::IsHexDigit(c);
}

}  // namespace

TCodePHPHighlighter::TCodePHPHighlighter(QObject* owner)
    : TCodeLanguageHighlighter(owner, AsciiTables(), &Keywords(), {tkNull, tkSpace, tkIdentifier, tkUnknown}, "PHP") {
  AddStyledKinds({
      {"Comment", {tkComment}, fsItalic},
      {"Identifier", {tkIdentifier, tkUnknown}},
      {"Invalid symbol", {tkInvalidSymbol}},
      {"Reserved word", {tkKey}, fsBold},
      {"Number", {tkNumber}},
      {"Space", {tkSpace}},
      {"String", {tkString}},
      {"Symbol", {tkSymbol}},
      {"Variable", {tkVariable}},
  });
  SetDefaultKinds({tkComment, tkIdentifier, tkKey, tkString, tkSpace});
  // Shared by all objects of the class and built by the first. StandardDispatch supplies the
  // entries that are not replaced here, so it must run before the assignments.
  static const DispatchTable table = [this] {
    DispatchTable t = StandardDispatch();
    t['#'] = P(&TCodePHPHighlighter::HashProc);
    t['/'] = P(&TCodePHPHighlighter::SlashProc);
    t['\''] = t['"'] = P(&TCodePHPHighlighter::StringProc);
    t['$'] = P(&TCodePHPHighlighter::VariableProc);
    t['@'] = P(&TCodePHPHighlighter::InvalidProc);
    for (char c = '0'; c <= '9'; ++c) t[std::size_t(c)] = P(&TCodePHPHighlighter::NumberProc);
    for (char c : std::string_view("&+-*!%^|=><(),.:;?[]{}~")) t[std::size_t(c)] = P(&TCodePHPHighlighter::SymbolProc);
    return t;
  }();
  SetDispatch(&table);
  SetDefaultFilter("PHP files (*.php,*.php3,*.phtml,*.inc)|*.php;*.php3;*.phtml;*.inc");
}

void TCodePHPHighlighter::ContinueRange() {
  // At a line break there is nothing to add to the comment or string. Dispatch handles the break
  // and range_ stays as it is, so a blank line inside a block comment does not close it.
  if (IsBreak(run_)) return Dispatch();
  if (range_ == rsComment) {
    token_kind_ = tkComment;
    if (SkipPast("*/", false)) range_ = 0;
  } else if (range_ == rsSingleString || range_ == rsDoubleString) {
    StringBody();
  } else {
    range_ = 0;
    Dispatch();
  }
}

void TCodePHPHighlighter::HashProc() {
  token_kind_ = tkComment;
  run_ = len_;
}

void TCodePHPHighlighter::SlashProc() {
  if (At(run_ + 1) == u'*') {
    token_kind_ = tkComment;
    range_ = rsComment;
    run_ += 2;
    if (SkipPast("*/", false)) range_ = 0;
  } else if (At(run_ + 1) == u'/') {
    token_kind_ = tkComment;
    run_ = len_;
  } else {
    Symbol(tkSymbol, {"/="});
  }
}

void TCodePHPHighlighter::StringProc() {
  // The range records which quote opened the string, as StringBody has no other way to know it, on
  // this line or a later one.
  range_ = line_[run_] == u'"' ? rsDoubleString : rsSingleString;
  ++run_;
  StringBody();
}

// Up to and including the closing quote; in double quotes a backslash keeps
// the quote after it inside. Open at the line end, the string goes on.
void TCodePHPHighlighter::StringBody() {
  token_kind_ = tkString;
  // Expects run_ to be past the opening quote, which would otherwise close the string at once. In
  // "a\"b" with its double quotes, run_ jumps from the backslash at 2 to the "b" at 4, and the
  // quote at 5 ends the token.
  const char16_t quote = range_ == rsDoubleString ? u'"' : u'\'';
  while (!AtEnd(run_)) {
    if (quote == u'"' && line_[run_] == u'\\' && At(run_ + 1) == quote) {
      run_ += 2;
    } else if (line_[run_++] == quote) {
      range_ = 0;
      return;
    }
  }
}

void TCodePHPHighlighter::VariableProc() {
  token_kind_ = tkVariable;
  // The "$" is taken before any test, so a "$" with no name after it is still a token of one
  // character, and "$$x" gives "$" and then "$x".
  ++run_;
  while (!AtEnd(run_) && AsciiTables().IsIdent(line_[run_])) ++run_;
}

void TCodePHPHighlighter::InvalidProc() {
  token_kind_ = tkInvalidSymbol;
  ++run_;
}

void TCodePHPHighlighter::NumberProc() {
  token_kind_ = tkNumber;
  NumberRun(IsNumberPart);
}

void TCodePHPHighlighter::SymbolProc() {
  Symbol(tkSymbol, {"&&", "&=", "++", "+=", "--", "-=", "->", "*=", "!=", "%=", "^=", "||", "|=", "==", "=>", ">=",
                    ">>", "<=", "<<", "<<="});
}

QUARNO_REGISTER_HIGHLIGHTER(TCodePHPHighlighter);

}  // namespace quarno
