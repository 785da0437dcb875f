/*
 * Scans Object Pascal, where the kind of a word can depend on what came before it. range_ carries
 * that context from token to token: an assembler block, a property declaration or an open comment,
 * with separate states for comments inside assembler so that the block resumes after them.
 * ClassifyIdentifier and the symbol and comment handlers change it, and TokenKind reads it to show
 * a block's tokens as assembler. Colours can also be taken from an environment's registry
 * settings, through the shared loading functions.
 */
#include "viewers/text/highlighters/pascal_highlighter.hpp"

#include "platform/base/registry.hpp"
#include "viewers/text/highlighter_list.hpp"
#include "viewers/text/highlighters/ide_colours.hpp"

namespace quarno {
namespace {

const char* const kKeywords[] = {
    "Absolute", "Abstract", "And", "Array", "As", "Asm", "Assembler", "Automated", "Begin", "Case", "Cdecl",
    "Class", "Const", "Constructor", "Default", "Destructor", "Dispid", "Dispinterface", "Div", "Do",
    "Downto", "Dynamic", "Else", "End", "Except", "Export", "Exports", "External", "Far", "File",
    "Finalization", "Finally", "For", "Forward", "Function", "Goto", "If", "Implementation", "Implements",
    "In", "Index", "Inherited", "Initialization", "Inline", "Interface", "Is", "Label", "Library", "Message",
    "Mod", "Near", "Nil", "Nodefault", "Not", "Object", "Of", "Or", "Out", "Override", "Packed", "Pascal",
    "Private", "Procedure", "Program", "Property", "Protected", "Public", "Published", "Raise", "Read",
    "Readonly", "Record", "Register", "Reintroduce", "Repeat", "Resourcestring", "Safecall", "Set", "Shl",
    "Shr", "Stdcall", "Stored", "String", "Stringresource", "Then", "Threadvar", "To", "Try", "Type", "Unit",
    "Until", "Uses", "Var", "Virtual", "While", "With", "Write", "Writeonly", "Xor", "overload",
};
// Words whose kind depends on the scanner's state.
enum Special { kAsm = 100, kEnd, kProperty, kPropertyOnly, kImplements, kNewDirective };

const char* const kFilter = "Pascal files (*.pas,*.dpr,*.dpk,*.inc)|*.pas;*.dpr;*.dpk;*.inc";

// Compares with the exact spelling used in kKeywords. Were "Asm" listed there as "asm", it would
// fall through to tkKey and no longer open an assembler block.
int KindOf(std::string_view word) {
  if (word == "Asm") return kAsm;
  if (word == "End") return kEnd;
  if (word == "Property") return kProperty;
  if (word == "Implements") return kImplements;
  if (word == "overload" || word == "Reintroduce") return kNewDirective;
  for (std::string_view w : {"Read", "Write", "Index", "Stored", "Readonly", "Writeonly", "Nodefault"}) {
    if (word == w) return kPropertyOnly;
  }
  return TCodePasHighlighter::tkKey;
}

const TCodeKeywordTable& Keywords() {
  static const TCodeKeywordTable table = [] {
    TCodeKeywordTable t(AsciiTables(), 192);
    for (const char* word : kKeywords) t.Add(word, KindOf(word));
    return t;
  }();
  return table;
}

bool IsLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

TCodePasHighlighter::TCodePasHighlighter(QObject* owner)
    : TCodeLanguageHighlighter(owner, AsciiTables(), &Keywords(), {tkNull, tkSpace, tkIdentifier, tkUnknown},
                               "ObjectPascal") {
  range_ = rsUnknown;
  AddStyledKinds({
      {"Assembler", {tkAsm}},
      {"Comment", {tkComment}, fsItalic},
      {"Identifier", {tkIdentifier}},
      {"Reserved word", {tkKey}, fsBold},
      {"Number", {tkNumber}},
      {"Space", {tkSpace}},
      {"String", {tkString}},
      {"Symbol", {tkSymbol, tkUnknown}},
  });
  SetDefaultKinds({tkComment, tkIdentifier, tkKey, tkString, tkSpace});
  static const DispatchTable table = [this] {
    DispatchTable t = StandardDispatch();
    // Gives every printable character that cannot be part of an identifier to SymbolProc. The
    // lines below replace some of these entries, so they have to come after the loop.
    for (int c = 33; c < 127; ++c) {
      if (!AsciiTables().ident[std::size_t(c)]) t[std::size_t(c)] = P(&TCodePasHighlighter::SymbolProc);
    }
    t['#'] = P(&TCodePasHighlighter::CharCodeProc);
    t['$'] = P(&TCodePasHighlighter::HexProc);
    for (char c = '0'; c <= '9'; ++c) t[std::size_t(c)] = P(&TCodePasHighlighter::NumberProc);
    t['\''] = P(&TCodePasHighlighter::StringProc);
    t['{'] = P(&TCodePasHighlighter::BraceProc);
    t['('] = P(&TCodePasHighlighter::RoundProc);
    t['.'] = P(&TCodePasHighlighter::DotProc);
    t['/'] = P(&TCodePasHighlighter::SlashProc);
    return t;
  }();
  SetDispatch(&table);
  SetDefaultFilter(kFilter);
}

// True only when the filter differs from the one the constructor sets.
bool TCodePasHighlighter::IsFilterStored() const { return DefaultFilter() != kFilter; }

void TCodePasHighlighter::NextToken() {
  // Cleared before each token, so the flag holds for the word "asm" alone and not for the first
  // instruction after it.
  asm_start_ = false;
  TCodeLanguageHighlighter::NextToken();
}

// Inside an assembler block every token but comments, blanks and the line
// end shows as assembler; the word that opened the block does not.
int TCodePasHighlighter::TokenKind() const {
  // In "asm mov end" the first word is a keyword through asm_start_ and "mov" shows as assembler.
  // "end" has already reset range_ when it was classified, so it is a keyword again.
  if (asm_start_ || range_ != rsAsm) return token_kind_;
  return token_kind_ == tkComment || token_kind_ == tkSpace || token_kind_ == tkNull ? token_kind_ : tkAsm;
}

void TCodePasHighlighter::ContinueRange() {
  if (range_ == rsAnsi || range_ == rsAnsiAsm) {
    // At a break Dispatch takes over and range_ is left alone, so the comment goes on in the next
    // line. Assembler and property ranges do not come this way; their tokens are dispatched as
    // usual.
    if (IsBreak(run_)) return Dispatch();
    return AnsiBody();
  }
  if (range_ == rsBor || range_ == rsBorAsm) {
    if (IsBreak(run_)) return Dispatch();
    return BraceBody();
  }
  Dispatch();
}

// The hash counts letters only; a digit or "_" after them adds one to the
// length, so "End1" or "Do_it" never equal a keyword.
int TCodePasHighlighter::ClassifyIdentifier() {
  int hash = 0;
  qsizetype end = run_;
  while (!AtEnd(end) && IsLetter(line_[end])) hash += tables_.Hash(line_[end++]);
  ident_len_ = end - run_;
  if (!AtEnd(end) && (line_[end] == u'_' || (line_[end] >= u'0' && line_[end] <= u'9'))) ++ident_len_;
  const int kind = keywords_->Find(hash, line_ + run_, ident_len_);
  switch (kind) {
    case kAsm:
      range_ = rsAsm;
      asm_start_ = true;
      return tkKey;
    case kEnd:
      // Leaves whatever range was set, a property declaration as well as an assembler block.
      range_ = rsUnknown;
      return tkKey;
    case kProperty:
      // Holds until the next ";", where SymbolProc resets it.
      range_ = rsProperty;
      return tkKey;
    case kPropertyOnly:
      // In "property Size: Integer read FSize;" the word "read" is a keyword, but after the
      // semicolon it is a plain identifier that a program may use as a name.
      return range_ == rsProperty ? tkKey : tkIdentifier;
    case kImplements:
      // Needs both the newer syntax and a property declaration, whereas the directives below
      // depend on the syntax setting alone.
      return d4syntax_ && range_ == rsProperty ? tkKey : tkIdentifier;
    case kNewDirective:
      return d4syntax_ ? tkKey : tkIdentifier;
    default:
      return kind < 0 ? tkIdentifier : kind;
  }
}

// In "#13'abc'" the code and the quoted part are two tokens, both of the string kind.
void TCodePasHighlighter::CharCodeProc() { MarkedRun(tkString, IsDigit); }

void TCodePasHighlighter::HexProc() { MarkedRun(tkNumber, IsHexDigit); }

void TCodePasHighlighter::NumberProc() {
  token_kind_ = tkNumber;
  // In "1..5" the run stops before the first dot, DotProc takes ".." as one symbol, and "5" is a
  // number again.
  NumberRun(IsDecimalPart);
}

// Two quotes in a row stand for one and do not end the string.
void TCodePasHighlighter::StringProc() {
  token_kind_ = tkString;
  ++run_;
  while (!AtEnd(run_)) {
    if (line_[run_++] != u'\'') continue;
    // In 'it''s' the quote after "it" is followed by another, so both are passed and the scan goes
    // on; the last quote has none after it and ends the token. An unclosed string runs to the end
    // of the line.
    if (At(run_) != u'\'') return;
    ++run_;
  }
}

void TCodePasHighlighter::BraceProc() {
  // Records whether the comment began inside assembler, so that BraceBody can go back to the right
  // range. Directives such as "{$R+}" also come here and show as comments.
  range_ = range_ == rsAsm ? rsBorAsm : rsBor;
  BraceBody();
}

void TCodePasHighlighter::RoundProc() {
  if (At(run_ + 1) == u'*') {
    range_ = range_ == rsAsm ? rsAnsiAsm : rsAnsi;
    token_kind_ = tkComment;
    // Both characters are passed first, so that in "(*)" the star is not taken for the start of
    // the closer.
    run_ += 2;
    // When the opener is the last thing before a break there is no body to scan yet; range_ is
    // already set, and ContinueRange picks the comment up.
    if (!IsBreak(run_)) AnsiBody();
    return;
  }
  Symbol(tkSymbol, {"(."});
}

void TCodePasHighlighter::DotProc() { Symbol(tkSymbol, {".)", ".."}); }

void TCodePasHighlighter::SlashProc() {
  if (At(run_ + 1) == u'/') {
    token_kind_ = tkComment;
    SkipToBreak();
    return;
  }
  token_kind_ = tkSymbol;
  ++run_;
}

void TCodePasHighlighter::SymbolProc() {
  // The semicolon ends the property declaration, after which words such as "read" and "index" are
  // identifiers again.
  if (line_[run_] == u';' && range_ == rsProperty) range_ = rsUnknown;
  Symbol(tkSymbol, {":=", ">=", "<=", "<>", "@@"});
}

void TCodePasHighlighter::BraceBody() {
  token_kind_ = tkComment;
  // Reads range_ to choose the one to return to, so the opener must have set it before. Without a
  // "}" it stays as it is, and the next line goes on as comment.
  if (SkipPast("}", false)) range_ = range_ == rsBorAsm ? rsAsm : rsUnknown;
}

void TCodePasHighlighter::AnsiBody() {
  token_kind_ = tkComment;
  if (SkipPast("*)", false)) range_ = range_ == rsAnsiAsm ? rsAsm : rsUnknown;
}

void TCodePasHighlighter::ListUserSettings(std::vector<std::string>& settings) {
  TRegistry registry;
  ListIdeVersions(registry, kPascalIdeKey, settings);
}

// Versions named "2..." and "3..." keep their colours in the old layout.
bool TCodePasHighlighter::ApplyUserSetting(int index) {
  TRegistry registry;
  const std::optional<std::string> found = IdeVersionAt(registry, kPascalIdeKey, index);
  if (!found) return false;
  const std::string& version = *found;
  // "3.0" gives a path that ends in "3.0\Highlight", while "4.0" gives one that ends in
  // "4.0\Editor\Highlight".
  const bool old_style = !version.empty() && (version[0] == '2' || version[0] == '3');
  // Each pair holds this highlighter's attribute name and then the environment's entry name, which
  // differ for "Space" and "String". The first names must match those added in the constructor, or
  // the whole load fails.
  return LoadIdeColours(registry, *this, kPascalIdeKey, version, old_style,
                        {{"Assembler", "Assembler"}, {"Comment", "Comment"}, {"Identifier", "Identifier"},
                         {"Reserved word", "Reserved word"}, {"Number", "Number"}, {"Space", "Whitespace"},
                         {"String", "string"}, {"Symbol", "Symbol"}});
}

QUARNO_REGISTER_HIGHLIGHTER(TCodePasHighlighter);

}  // namespace quarno
