/*
 * Splits Visual Basic text into coloured tokens, one line at a time, choosing a method by the
 * first character of each token. The public constructor passes its own keyword list to the
 * protected one, which does the real setup and also serves dialects with other lists.
 * VBKeywordTable turns each list into a lookup table once and hands out the same table after that.
 * Strings, dates and comments stop at the line end at the latest, so no state passes between
 * lines.
 */
#include "viewers/text/highlighters/vb_highlighter.hpp"

#include <map>

#include "viewers/text/highlighter_list.hpp"
#include "viewers/text/highlighters/vb_tables.hpp"

namespace quarno {
namespace {

const char* const kKeywords[] = {
    "abs", "and", "appactivate", "array", "as", "asc", "atn", "attribute", "base", "beep", "begin", "boolean",
    "byte", "call", "case", "cbool", "cbyte", "ccur", "cdate", "cdbl", "chdir", "chdrive", "chr", "cint",
    "circle", "class", "clear", "clng", "close", "command", "compare", "const", "cos", "createobject", "csng",
    "cstr", "curdir", "currency", "cvar", "cverr", "date", "dateadd", "datediff", "datepart", "dateserial",
    "datevalue", "ddb", "deftype", "dim", "dir", "do", "doevents", "double", "each", "else", "elseif",
    "empty", "end", "environ", "eof", "eqv", "erase", "err", "error", "exit", "exp", "explicit", "fileattr",
    "filecopy", "filedatetime", "filelen", "fix", "for", "form", "format", "freefile", "function", "fv",
    "get", "getattr", "getobject", "gosub", "goto", "hex", "hour", "if", "iif", "imp", "input", "instr",
    "int", "integer", "ipmt", "irr", "is", "isarray", "isdate", "isempty", "iserror", "ismissing", "isnull",
    "isnumeric", "isobject", "kill", "lbound", "lcase", "left", "len", "let", "line", "loc", "lock", "lof",
    "log", "long", "loop", "lset", "ltrim", "me", "mid", "minute", "mirr", "mkdir", "mod", "module", "month",
    "msgbox", "name", "new", "next", "not", "nothing", "now", "nper", "npv", "object", "oct", "on", "open",
    "option", "or", "pmt", "ppmt", "print", "private", "property", "pset", "public", "put", "pv", "qbcolor",
    "raise", "randomize", "rate", "redim", "reset", "resume", "return", "rgb", "right", "rmdir", "rnd",
    "rset", "rtrim", "second", "seek", "select", "sendkeys", "set", "setattr", "sgn", "shell", "sin",
    "single", "sln", "space", "spc", "sqr", "static", "stop", "str", "strcomp", "strconv", "string", "sub",
    "switch", "syd", "system", "tab", "tan", "then", "time", "timer", "timeserial", "timevalue", "to", "trim",
    "typename", "ubound", "ucase", "unlock", "until", "val", "variant", "vartype", "version", "weekday",
    "wend", "while", "width", "with", "write", "xor",
};
}  // namespace

// The address of the list's first element is the key, not its words. A caller must therefore pass
// an array that lives as long as the program, and two arrays with equal words get two tables.
const TCodeKeywordTable& VBKeywordTable(std::span<const char* const> keywords) {
  // One table per list, kept for the life of the program.
  static std::map<const char* const*, TCodeKeywordTable> tables;
  auto it = tables.find(keywords.data());
  if (it == tables.end()) {
    // The table is filled after it is in the map. Map nodes do not move when others are added, so
    // references returned earlier stay valid when a second dialect adds its list.
    it = tables.emplace(keywords.data(), TCodeKeywordTable(AsciiTables(), 134)).first;
    for (const char* word : keywords) it->second.Add(word, TCodeVBHighlighter::tkKey);
  }
  return it->second;
}

TCodeVBHighlighter::TCodeVBHighlighter(QObject* owner) : TCodeVBHighlighter(owner, VBKeywordTable(kKeywords), tkUnknown, "Visual Basic") {
  SetDefaultFilter("Visual Basic files (*.bas)|*.bas");
}

// Both dialects pass through here. unknown_kind changes only the kind reported for characters
// without a rule, not their look, because tkIdentifier and tkUnknown share the "Identifier" style
// below.
TCodeVBHighlighter::TCodeVBHighlighter(QObject* owner, const TCodeKeywordTable& keywords, int unknown_kind,
                                       std::string language)
    : TCodeLanguageHighlighter(owner, AsciiTables(), &keywords, {tkNull, tkSpace, tkIdentifier, unknown_kind},
                               std::move(language)) {
  AddStyledKinds({
      {"Comment", {tkComment}, fsItalic},
      {"Identifier", {tkIdentifier, tkUnknown}},
      {"Reserved word", {tkKey}, fsBold},
      {"Number", {tkNumber}},
      {"Space", {tkSpace}},
      {"String", {tkString}},
      {"Symbol", {tkSymbol}},
  });
  SetDefaultKinds({tkComment, tkIdentifier, tkKey, tkString, tkSpace});
  // One table for all dialects, built by whichever object comes first. Anything that differs
  // between dialects must go through the constructor's arguments, as the keywords do, and not into
  // these entries.
  static const DispatchTable table = [this] {
    DispatchTable t = StandardDispatch();
    t['\''] = P(&TCodeVBHighlighter::CommentProc);
    t['"'] = P(&TCodeVBHighlighter::StringProc);
    t['#'] = P(&TCodeVBHighlighter::DateProc);
    for (char c = '0'; c <= '9'; ++c) t[std::size_t(c)] = P(&TCodeVBHighlighter::NumberProc);
    for (char c : std::string_view("<>&()*+,-./:;=^{}")) t[std::size_t(c)] = P(&TCodeVBHighlighter::SymbolProc);
    return t;
  }();
  SetDispatch(&table);
}

void TCodeVBHighlighter::CommentProc() {
  token_kind_ = tkComment;
  run_ = len_;
}

// A doubled quotation mark ends the string; the rest starts a new one.
void TCodeVBHighlighter::StringProc() {
  token_kind_ = tkString;
  // Handles a string whose text begins with a doubled quotation mark. For """Hi" run_ goes from 0
  // to 3, then to the closing quote at 5, and the token is all six characters. For the empty
  // string "" the test fails, run_ stops at 1 and the last line takes it to 2.
  if (At(run_ + 1) == u'"' && At(run_ + 2) == u'"') run_ += 2;
  ++run_;
  while (!AtEnd(run_) && line_[run_] != u'"') ++run_;
  // Steps over the closing quote only if there is one; an unclosed string has already brought run_
  // to the line end.
  if (!AtEnd(run_)) ++run_;
}

// A date literal such as "#1/1/2000#".
void TCodeVBHighlighter::DateProc() {
  token_kind_ = tkString;
  // Passes the opening "#" first, since the loop would otherwise stop on it. Without a second "#"
  // the rest of the line belongs to the token.
  ++run_;
  while (!AtEnd(run_) && line_[run_] != u'#') ++run_;
  if (!AtEnd(run_)) ++run_;
}

void TCodeVBHighlighter::NumberProc() {
  token_kind_ = tkNumber;
  SkipWhile(IsDecimalPart);
}

void TCodeVBHighlighter::SymbolProc() { Symbol(tkSymbol, {"<=", "<>", ">="}); }

QUARNO_REGISTER_HIGHLIGHTER(TCodeVBHighlighter);

}  // namespace quarno
