/*
 * Scans JavaScript through a dispatch table and looks words up in a hashed keyword table. Digits
 * are the special case: both the stored keywords and the scanned words have them replaced by "0"
 * before they are compared. A block comment is the one construct that leaves range_ set; SlashProc
 * opens it, CommentBody goes on with it, and 0 means that none is open.
 */
#include "viewers/text/highlighters/jscript_highlighter.hpp"

#include "viewers/text/highlighter_list.hpp"

namespace quarno {
namespace {

const char* const kKeywords[] = {
    "Anchor", "Applet", "Area", "Array", "Boolean", "Button", "Checkbox", "Date", "E", "FileUpload", "Form",
    "Frame", "Function", "Hidden", "Image", "LN10", "LN2", "LOG10E", "LOG2E", "Link", "MAX_VALUE",
    "MIN_VALUE", "Math", "MimeType", "NEGATIVE_INFINITY", "NaN", "Number", "Option", "PI",
    "POSITIVE_INFINITY", "Password", "Plugin", "Radio", "SQRT1_2", "SQRT2", "Select", "String", "Text",
    "Textarea", "URL", "UTC", "abs", "acos", "action", "alert", "alinkColor", "anchors", "appCodeName",
    "appName", "appVersion", "applets", "arguments", "asin", "atan", "atan2", "back", "bgColor", "big",
    "blink", "blur", "bold", "border", "break", "caller", "ceil", "charAt", "checked", "clearTimeout",
    "click", "close", "closed", "comment", "complete", "confirm", "constructor", "continue", "cookie", "cos",
    "current", "defaultChecked", "defaultSelected", "defaultStatus", "defaultValue", "description",
    "document", "domain", "elements", "else", "embeds", "enabledPlugin", "encoding", "escape", "eval", "exp",
    "fgColor", "filename", "fixed", "floor", "focus", "fontcolor", "fontsize", "for", "forms", "forward",
    "frames", "getDate", "getDay", "getHours", "getMinutes", "getMonth", "getSeconds", "getTime",
    "getTimezoneOffset", "getYear", "go", "hash", "height", "history", "host", "hostname", "href", "hspace",
    "if", "images", "in", "index", "indexOf", "isNaN", "italics", "javaEnabled", "join", "lastIndexOf",
    "lastModified", "length", "linkColor", "links", "location", "log", "loop", "lowsrc", "max", "method",
    "mimeTypes", "min", "name", "navigator", "new", "next", "object", "onAbort", "onBlur", "onChange",
    "onClick", "onError", "onFocus", "onLoad", "onMouseOut", "onMouseOver", "onReset", "onSelect", "onSubmit",
    "onUnload", "open", "opener", "options", "parent", "parse", "parseFloat", "parseInt", "pathname",
    "plugins", "port", "pow", "previous", "prompt", "property", "protocol", "prototype", "random", "referrer",
    "refresh", "reload", "replace", "reset", "return", "reverse", "round", "scroll", "search", "selected",
    "selectedIndex", "self", "setDate", "setHours", "setMinutes", "setMonth", "setSeconds", "setTime",
    "setTimeout", "setYear", "sin", "small", "sort", "split", "sqrt", "src", "status", "strike", "sub",
    "submit", "substring", "suffixes", "sup", "taint", "taintEnabled", "tan", "target", "this", "title",
    "toGMTString", "toLocaleString", "toLowerCase", "toString", "toUpperCase", "top", "type", "unescape",
    "untaint", "userAgent", "value", "valueOf", "var", "vlinkColor", "vspace", "while", "width", "window",
    "with", "write", "writeln",
};
// Keywords compare through the hash values, where every digit is 0: any two
// digits compare equal, so "LN99" matches "LN10". Words and keywords are
// compared with their digits made "0".
QString DigitsAsZero(QString word) {
  // The parameter is a copy, so the scanned line is not touched. The length stays the same, as in
  // "SQRT1_2", which becomes "SQRT0_0", so ident_len_ still fits the result.
  for (QChar& c : word) {
    if (c >= u'0' && c <= u'9') c = u'0';
  }
  return word;
}

const TCodeKeywordTable& Keywords() {
  // Built on first use, during the construction of the first highlighter. It has to be static
  // because the base class is given its address and ClassifyIdentifier goes on using it.
  static const TCodeKeywordTable table = [] {
    TCodeKeywordTable t(AsciiTables(), 253);
    // The stored words must be changed in the same way as the scanned ones in ClassifyIdentifier.
    // Changed on one side alone, "LN10" would be compared with "LN00".
    for (const char* word : kKeywords) t.Add(DigitsAsZero(word), TCodeJScriptHighlighter::tkKey);
    return t;
  }();
  return table;
}

}  // namespace

TCodeJScriptHighlighter::TCodeJScriptHighlighter(QObject* owner)
    : TCodeLanguageHighlighter(owner, AsciiTables(), &Keywords(), {tkNull, tkSpace, tkIdentifier, tkUnknown},
                               "Javascript") {
  // A kind left out of this list has no attribute: AttributeForKind gives nullptr for it, as it
  // does for tkNull. Unknown characters are drawn like strings.
  AddStyledKinds({
      {"Comment", {tkComment}, fsItalic},
      {"Identifier", {tkIdentifier}},
      {"Reserved word", {tkKey}, fsBold},
      {"Number", {tkNumber}},
      {"Space", {tkSpace}},
      {"String", {tkString, tkUnknown}},
      {"Symbol", {tkSymbol}},
  });
  SetDefaultKinds({tkComment, tkIdentifier, tkKey, tkString, tkSpace});
  static const DispatchTable table = [this] {
    DispatchTable t = StandardDispatch();
    for (char c = '0'; c <= '9'; ++c) t[std::size_t(c)] = P(&TCodeJScriptHighlighter::NumberProc);
    t['$'] = P(&TCodeJScriptHighlighter::HexProc);
    t['#'] = P(&TCodeJScriptHighlighter::CharCodeProc);
    t['"'] = t['\''] = P(&TCodeJScriptHighlighter::StringProc);
    t['/'] = P(&TCodeJScriptHighlighter::SlashProc);
    // "/", "$" and "#" are left out because they have handlers of their own above, which this loop
    // would otherwise replace.
    for (char c : std::string_view("&+-%*.|!(),:;<=>[]{}~")) t[std::size_t(c)] = P(&TCodeJScriptHighlighter::SymbolProc);
    return t;
  }();
  SetDispatch(&table);
  SetDefaultFilter("Javascript files (*.js)|*.js");
}

int TCodeJScriptHighlighter::ClassifyIdentifier() {
  // The hash is taken from the line as it stands, which agrees with the stored words because every
  // digit counts 0. The call also has to come before the copy, whose length is ident_len_.
  const int hash = HashIdentifier(run_);
  // Kept in a variable so that the characters Find reads stay alive during the call. "atan2" is
  // looked up as "atan0", the form in which the table holds it.
  const QString word = DigitsAsZero(QString(line_ + run_, ident_len_));
  const int kind = keywords_->Find(hash, word.constData(), word.size());
  return kind < 0 ? tkIdentifier : kind;
}

void TCodeJScriptHighlighter::NumberProc() {
  token_kind_ = tkNumber;
  // A run such as "2.5e3" is one token, while in "1..5" it ends after the "1".
  NumberRun(IsDecimalPart);
}

// The "$" is taken without looking at what follows, so it makes a token even when no hexadecimal
// digit comes after it.
void TCodeJScriptHighlighter::HexProc() { MarkedRun(tkNumber, IsHexDigit); }

// "#65" is one token, drawn as a string; the digits end at the first other character.
void TCodeJScriptHighlighter::CharCodeProc() { MarkedRun(tkString, IsDigit); }

void TCodeJScriptHighlighter::StringProc() { QuotedString(tkString, line_[run_].unicode(), false); }

void TCodeJScriptHighlighter::SlashProc() {
  if (At(run_ + 1) == u'*') {
    token_kind_ = tkComment;
    // range_ is set first and cleared only when the closer turns up, so a comment still open at
    // the end of the line carries over.
    range_ = rsComment;
    run_ += 2;
    if (SkipPast("*/", false)) range_ = 0;
  } else if (At(run_ + 1) == u'/') {
    token_kind_ = tkComment;
    SkipToBreak();
  } else {
    Symbol(tkSymbol, {"/="});
  }
}

void TCodeJScriptHighlighter::CommentBody() {
  token_kind_ = tkComment;
  if (SkipPast("*/", true)) range_ = 0;
}

void TCodeJScriptHighlighter::SymbolProc() {
  // An operator that is not listed comes out one character at a time: "==" gives two symbol
  // tokens, drawn alike.
  Symbol(tkSymbol, {"&&", "&=", "++", "+=", "--", "-=", "->", "%=", "*=", "...", "|=", "||"});
}

QUARNO_REGISTER_HIGHLIGHTER(TCodeJScriptHighlighter);

}  // namespace quarno
