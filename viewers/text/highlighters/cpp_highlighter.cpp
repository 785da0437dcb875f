/*
 * Scans C++ text into tokens and keeps track of comments, directives and assembler that run over
 * several tokens or lines. That state lives in range_: the procedures set it as they meet an
 * opening or a closing, and ContinueRange picks the procedure for the next token from it. A
 * comment has its own range for each context it can interrupt, so that closing it restores the
 * right one. Assembler is scanned like ordinary code, and TokenKind alters the reported kind
 * afterwards. The end of the file lists and applies colours from a development environment's
 * registry settings.
 */
#include "viewers/text/highlighters/cpp_highlighter.hpp"

#include "platform/base/registry.hpp"
#include "viewers/text/highlighter_list.hpp"
#include "viewers/text/highlighters/exact_words.hpp"
#include "viewers/text/highlighters/ide_colours.hpp"

namespace quarno {
namespace {

const char* const kKeywords[] = {
    "__asm", "__automated", "__cdecl", "__classid", "__closure", "__declspec", "__dispid", "__except",
    "__export", "__fastcall", "__finally", "__import", "__int16", "__int32", "__int64", "__int8", "__pascal",
    "__property", "__published", "__rtti", "__stdcall", "__thread", "__try", "_asm", "_cdecl", "_export",
    "_fastcall", "_import", "_pascal", "_stdcall", "asm", "auto", "bool", "break", "case", "catch", "cdecl",
    "char", "class", "const", "const_cast", "continue", "default", "delete", "do", "double", "dynamic_cast",
    "else", "enum", "explicit", "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int",
    "long", "mutable", "namespace", "new", "operator", "pascal", "private", "protected", "public", "register",
    "reinterpret_cast", "return", "short", "signed", "sizeof", "static", "static_cast", "struct", "switch",
    "template", "this", "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using",
    "virtual", "void", "volatile", "wchar_t", "while",
};
// Stays internal: ClassifyIdentifier turns it into tkKey, so it does not become a token's kind.
constexpr int kAsmWord = 100;  // opens an assembler statement

const TCodeExactWords& Keywords() {
  static const TCodeExactWords words = [] {
    TCodeExactWords w;
    w.Add(kKeywords, TCodeCppHighlighter::tkKey);
    static const char* const asm_words[] = {"__asm", "_asm", "asm"};
    // These three are in kKeywords as well; here they get the kind that ClassifyIdentifier tests
    // for to enter rsAsm.
    w.Add(asm_words, kAsmWord);
    return w;
  }();
  return words;
}

// Accepts all of 0x1FUL, and all of 1.5e3 because "e" is a hex digit, but no sign: 1e+5 is a
// number, a symbol and a number.
bool IsNumberPart(char16_t c) {
  return c == '.' || c == 'L' || c == 'l' || c == 'U' || c == 'u' || c == 'X' || c == 'x' ||
         TCodeLanguageHighlighter::IsHexDigit(c);
}

}  // namespace

TCodeCppHighlighter::TCodeCppHighlighter(QObject* owner)
    : TCodeLanguageHighlighter(owner, AsciiTables(), nullptr, {tkNull, tkSpace, tkIdentifier, tkUnknown}, "C++") {
  AddStyledKinds({
      {"Assembler", {tkAsm}},
      {"Comment", {tkComment}, fsItalic},
      {"Identifier", {tkIdentifier}},
      {"Illegal char", {tkUnknown}},
      {"Reserved word", {tkKey}, fsBold},
      {"Number", {tkNumber}},
      {"Space", {tkSpace}, 0, clWindow},
      {"String", {tkString}},
      {"Symbol", {tkSymbol}},
      {"Preprocessor", {tkDirective}},
  });
  SetDefaultKinds({tkComment, tkIdentifier, tkKey, tkString, tkSpace});
  // Built once, by the first instance, and shared by the later ones. That holds because each
  // instance passes the same AsciiTables to the base, so StandardDispatch would give the same
  // result. The entries are cast to the base's pointer type and may run on objects of this class
  // only.
  static const DispatchTable table = [this] {
    DispatchTable t = StandardDispatch();
    for (char c = '0'; c <= '9'; ++c) t[std::size_t(c)] = P(&TCodeCppHighlighter::NumberProc);
    t['"'] = t['\''] = P(&TCodeCppHighlighter::StringProc);
    t['#'] = P(&TCodeCppHighlighter::DirectiveProc);
    t['/'] = P(&TCodeCppHighlighter::SlashProc);
    t['{'] = P(&TCodeCppHighlighter::BraceOpenProc);
    t['}'] = P(&TCodeCppHighlighter::BraceCloseProc);
    t[';'] = P(&TCodeCppHighlighter::SemicolonProc);
    for (char c : std::string_view("!%&()*+,-.:<=>?[]^|~")) t[std::size_t(c)] = P(&TCodeCppHighlighter::SymbolProc);
    return t;
  }();
  SetDispatch(&table);
  SetDefaultFilter("C++ files (*.cpp,*.h,*.hpp)|*.cpp;*.h;*.hpp");
}

void TCodeCppHighlighter::NextToken() {
  // The flag covers one token, the one that opens an assembler statement or block, so it is
  // cleared before the next is scanned.
  asm_start_ = false;
  // At the line end a directive goes on only after a backslash (the scan
  // reaches here after a comment inside the directive closed, or on an
  // empty line).
  if (AtEnd(run_) && range_ == rsDirective && (run_ == 0 || line_[run_ - 1] != u'\\')) range_ = rsUnknown;
  TCodeLanguageHighlighter::NextToken();
}

// Inside assembler every token but comments, blanks and the line end shows
// as assembler; the token that opened the statement or block does not.
int TCodeCppHighlighter::TokenKind() const {
  // By the time a caller asks, range_ already holds the state after the token. In "asm nop;" the
  // flag keeps "asm" a keyword, "nop" is reported as tkAsm, and ";" is a symbol because
  // SemicolonProc has left rsAsm.
  if (asm_start_ || (range_ != rsAsm && range_ != rsAsmBlock)) return token_kind_;
  return token_kind_ == tkComment || token_kind_ == tkSpace || token_kind_ == tkNull ? token_kind_ : tkAsm;
}

void TCodeCppHighlighter::ContinueRange() {
  switch (range_) {
    case rsAnsiC:
    case rsAnsiCAsm:
    case rsAnsiCAsmBlock:
    case rsDirectiveComment:
      // A line break within the comment becomes a blank token of its own, and range_ stays set for
      // the text after it.
      if (IsBreak(run_)) return Dispatch();
      return CommentBody();
    case rsDirective:
      return DirectiveProc();
    default:
      // Assembler ranges come through here: their tokens are cut like ordinary ones and differ
      // only in TokenKind.
      return Dispatch();
  }
}

int TCodeCppHighlighter::ClassifyIdentifier() {
  // Called for ident_len_ alone; the sum it returns is not needed, as the lookup goes by the word
  // itself.
  HashIdentifier(run_);
  const int kind = Keywords().Find(QStringView(line_ + run_, ident_len_));
  if (kind == kAsmWord) {
    range_ = rsAsm;
    asm_start_ = true;
    return tkKey;
  }
  return kind < 0 ? tkIdentifier : kind;
}

void TCodeCppHighlighter::NumberProc() {
  token_kind_ = tkNumber;
  NumberRun(IsNumberPart);
}

// A backslash takes the next quote or backslash with it.
void TCodeCppHighlighter::StringProc() {
  token_kind_ = tkString;
  // The opening quote decides which character closes the literal, so "it's" in double quotes is
  // one token.
  const QChar quote = line_[run_++];
  while (!IsBreak(run_)) {
    const QChar c = line_[run_];
    // Taking a doubled backslash as a pair lets the quote after it close the literal. Other
    // escapes need no care, since their second character cannot end it.
    if (c == u'\\' && (At(run_ + 1) == quote || At(run_ + 1) == u'\\')) {
      run_ += 2;
      continue;
    }
    // An unclosed literal stops at the line break and sets no range, so the next line starts
    // afresh.
    ++run_;
    if (c == quote) break;
  }
}

// A directive runs to the line end, or to a comment; a backslash at the end
// continues it on the next line.
void TCodeCppHighlighter::DirectiveProc() {
  if (IsBreak(run_)) {
    // Without a backslash before the break the directive is over. The break itself is then scanned
    // as a blank.
    if (run_ == 0 || line_[run_ - 1] != u'\\') range_ = rsUnknown;
    return Dispatch();
  }
  // A continued directive may go on with a comment straight away.
  if (LookingAt(run_, "/*") || LookingAt(run_, "//")) {
    // Set before the call, because SlashProc leaves rsDirectiveComment alone but would otherwise
    // turn to rsAnsiC, and the directive would not resume after the comment.
    range_ = LookingAt(run_, "/*") ? rsDirectiveComment : rsUnknown;
    return SlashProc();
  }
  token_kind_ = tkDirective;
  // Assumes that the directive ends here; the loop sets a range again when a comment or a
  // continuation follows.
  range_ = rsUnknown;
  for (;;) {
    if (IsBreak(run_) || LookingAt(run_, "//")) return;
    if (LookingAt(run_, "/*")) {
      // Stops in front of the comment, so the directive's token ends here and ContinueRange gives
      // the next one to CommentBody.
      range_ = rsDirectiveComment;
      return;
    }
    // In "#define A \" the token includes the backslash, and rsDirective makes the next line start
    // in DirectiveProc.
    if (line_[run_++] == u'\\' && IsBreak(run_)) {
      range_ = rsDirective;
      return;
    }
  }
}

void TCodeCppHighlighter::SlashProc() {
  if (At(run_ + 1) == u'/') {
    token_kind_ = tkComment;
    SkipToBreak();
    return;
  }
  if (At(run_ + 1) != u'*') return Symbol(tkSymbol, {"/="});
  // The new range records what the comment interrupts, since range_ is what carries over to the
  // next line: a comment opened in rsAsmBlock becomes rsAnsiCAsmBlock and closes back to
  // rsAsmBlock.
  switch (range_) {
    case rsAsm: range_ = rsAnsiCAsm; break;
    case rsAsmBlock: range_ = rsAnsiCAsmBlock; break;
    case rsDirectiveComment: break;
    default: range_ = rsAnsiC;
  }
  // Steps over the opening first, so that its star is not paired with a slash right after it.
  run_ += 2;
  CommentBody();
}

// Closing returns to what the comment interrupted; a line break inside the
// line ends a comment that followed a directive as an ordinary one.
void TCodeCppHighlighter::CommentBody() {
  token_kind_ = tkComment;
  while (!AtEnd(run_)) {
    if (LookingAt(run_, "*/")) {
      run_ += 2;
      switch (range_) {
        case rsDirectiveComment: range_ = rsDirective; break;
        case rsAnsiCAsm: range_ = rsAsm; break;
        case rsAnsiCAsmBlock: range_ = rsAsmBlock; break;
        default: range_ = rsUnknown;
      }
      return;
    }
    if (IsBreak(run_)) {
      if (range_ == rsDirectiveComment) range_ = rsAnsiC;
      return;
    }
    ++run_;
  }
}

void TCodeCppHighlighter::BraceOpenProc() {
  token_kind_ = tkSymbol;
  ++run_;
  // Only a brace within an assembler statement opens a block. The flag keeps the brace itself a
  // symbol although range_ has already changed.
  if (range_ == rsAsm) {
    range_ = rsAsmBlock;
    asm_start_ = true;
  }
}

void TCodeCppHighlighter::BraceCloseProc() {
  token_kind_ = tkSymbol;
  ++run_;
  // Leaving the range here, before TokenKind is asked, makes the closing brace a symbol and not
  // assembler.
  if (range_ == rsAsmBlock) range_ = rsUnknown;
}

void TCodeCppHighlighter::SemicolonProc() {
  token_kind_ = tkSymbol;
  ++run_;
  // Ends a single statement only; within a block the range stays and the semicolon is reported as
  // assembler.
  if (range_ == rsAsm) range_ = rsUnknown;
}

void TCodeCppHighlighter::SymbolProc() {
  // "/=" is not in this list because the dispatch table sends "/" to SlashProc.
  Symbol(tkSymbol, {"&&", "&=", "!=", "%=", "*=", "++", "+=", "--", "-=", "->", "...", "::", "<<=", "<<", "<=", "==",
                    ">>=", ">>", ">=", "^=", "||", "|="});
}

void TCodeCppHighlighter::ListUserSettings(std::vector<std::string>& settings) {
  settings.clear();
  TRegistry registry;
  ListIdeVersions(registry, kCppIdeKey, settings);
}

// Versions named "1..." keep their colours in the old layout.
bool TCodeCppHighlighter::ApplyUserSetting(int index) {
  TRegistry registry;
  // The index is looked up in the registry anew, not in a list kept from ListUserSettings; if no
  // version is found, nothing is changed.
  const std::optional<std::string> found = IdeVersionAt(registry, kCppIdeKey, index);
  if (!found) return false;
  const std::string& version = *found;
  const bool old_style = !version.empty() && version[0] == '1';
  // Each pair joins an attribute name from the constructor with the name used in the settings.
  // Some differ, such as "Number" and "Integer", and for "Assembler" the name depends on the
  // layout.
  return LoadIdeColours(registry, *this, kCppIdeKey, version, old_style,
                        {{"Assembler", old_style ? "Plain text" : "Assembler"}, {"Comment", "Comment"},
                         {"Identifier", "Identifier"}, {"Illegal char", "Illegal Char"},
                         {"Reserved word", "Reserved word"}, {"Number", "Integer"}, {"Space", "Whitespace"},
                         {"String", "String"}, {"Symbol", "Symbol"}, {"Preprocessor", "Preprocessor"}});
}

QUARNO_REGISTER_HIGHLIGHTER(TCodeCppHighlighter);

}  // namespace quarno
