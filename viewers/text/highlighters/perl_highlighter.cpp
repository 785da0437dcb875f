/*
 * Splits a line of Perl into coloured tokens. The first character of a token picks a method from a
 * dispatch table, and that method sets token_kind_ and moves run_ past the token. WordProc takes
 * the short punctuation variables and a few operators itself and leaves other words to IdentProc,
 * while ClassifyIdentifier gives a word its kind from one table filled with four word lists.
 * Nothing is remembered between lines, so a line gives the same tokens wherever it stands.
 */
#include "viewers/text/highlighters/perl_highlighter.hpp"

#include "viewers/text/highlighter_list.hpp"
#include "viewers/text/highlighters/exact_words.hpp"

namespace quarno {
namespace {

const char* const kKeywords[] = {
    "abs", "accept", "alarm", "atan2", "bind", "binmode", "bless", "caller", "chdir", "chmod", "chomp",
    "chop", "chown", "chr", "chroot", "close", "closedir", "connect", "cos", "crypt", "dbmclose", "dbmopen",
    "defined", "delete", "die", "do", "dump", "each", "else", "elsif", "endgrent", "endhostent", "endnetent",
    "endprotoent", "endpwent", "endservent", "eof", "eval", "exec", "exists", "exit", "exp", "fcntl",
    "fileno", "flock", "for", "foreach", "fork", "format", "formline", "getc", "getgrent", "getgrgid",
    "getgrnam", "gethostbyaddr", "gethostbyname", "gethostent", "getlogin", "getnetbyaddr", "getnetbyname",
    "getnetent", "getpeername", "getpgrp", "getppid", "getpriority", "getprotobyname", "getprotobynumber",
    "getprotoent", "getpwent", "getpwnam", "getpwuid", "getservbyname", "getservbyport", "getservent",
    "getsockname", "getsockopt", "glob", "gmtime", "goto", "grep", "hex", "if", "import", "index", "int",
    "ioctl", "join", "keys", "kill", "last", "lc", "lcfirst", "length", "link", "listen", "local",
    "localtime", "log", "lstat", "m", "map", "mkdir", "msgctl", "msgget", "msgrcv", "msgsnd", "my", "next",
    "no", "oct", "open", "opendir", "ord", "pack", "package", "pipe", "pop", "pos", "print", "push", "q",
    "qq", "quotemeta", "qw", "qx", "rand", "read", "readdir", "readlink", "recv", "redo", "ref", "rename",
    "require", "reset", "return", "reverse", "rewinddir", "rindex", "rmdir", "scalar", "seek", "seekdir",
    "select", "semctl", "semget", "semop", "send", "setgrent", "sethostent", "setnetent", "setpgrp",
    "setpriority", "setprotoent", "setpwent", "setservent", "setsockopt", "shift", "shmctl", "shmget",
    "shmread", "shmwrite", "shutdown", "sin", "sleep", "socket", "socketpair", "sort", "splice", "split",
    "sprintf", "sqrt", "srand", "stat", "study", "sub", "substr", "symlink", "syscall", "sysread", "system",
    "syswrite", "tell", "telldir", "tie", "time", "times", "tr", "truncate", "uc", "ucfirst", "umask",
    "undef", "unless", "unlink", "unpack", "unshift", "untie", "use", "utime", "values", "vec", "wait",
    "waitpid", "wantarray", "warn", "while", "write",
};
const char* const kOperators[] = {
    "and", "cmp", "eq", "ge", "gt", "le", "lt", "ne", "not", "or", "xor",
};
const char* const kPragmas[] = {
    "constant", "diagnostics", "integer", "less", "locale", "sigtrap", "strict", "subs", "vars",
};
const char* const kVariables[] = {
    "$ACCUMULATOR", "$ARG", "$ARGV", "$BASETIME", "$CHILD_ERROR", "$DEBUGGING", "$EFFECTIVE_GROUP_ID",
    "$EFFECTIVE_USER_ID", "$EGID", "$ENV", "$ERRNO", "$EUID", "$EVAL_ERROR", "$EXECUTABLE_NAME",
    "$FORMAT_FORMFEED", "$FORMAT_LINES_LEFT", "$FORMAT_LINES_PER_PAGE", "$FORMAT_LINE_BREAK_CHARACTERS",
    "$FORMAT_NAME", "$FORMAT_PAGE_NUMBER", "$FORMAT_TOP_NAME", "$GID", "$INPLACE_EDIT", "$INPUT_LINE_NUMBER",
    "$INPUT_RECORD_SEPARATOR", "$LAST_PAREN_MATCH", "$LIST_SEPARATOR", "$MATCH", "$MULTILINE_MATCHING", "$NR",
    "$OFMT", "$ORS", "$OS_ERROR", "$OUTPUT_AUTOFLUSH", "$OUTPUT_FIELD_SEPARATOR", "$PERLDB", "$PERL_VERSION",
    "$PID", "$POSTMATCH", "$PREMATCH", "$PROCESS_ID", "$PROGRAM_NAME", "$REAL_GROUP_ID", "$REAL_USER_ID",
    "$RS", "$SIG", "$SUBSCRIPT_SEPARATOR", "$SUBSEP", "$SYSTEM_FD_MAX", "$UID", "$WARNING", "%INC", "@ARGV",
    "@INC",
};

// Built on the first call and shared by all objects afterwards. Being local to the function, it is
// ready whenever the first lookup comes, whatever the order in which static objects of the program
// are set up.
const TCodeExactWords& Words() {
  static const TCodeExactWords words = [] {
    TCodeExactWords w;
    // No word stands in two of the four lists, so the order of these calls does not matter. A word
    // added to a second list would make it matter which kind wins.
    w.Add(kKeywords, TCodePerlHighlighter::tkKey);
    w.Add(kOperators, TCodePerlHighlighter::tkOperator);
    w.Add(kPragmas, TCodePerlHighlighter::tkPragma);
    w.Add(kVariables, TCodePerlHighlighter::tkVariable);
    return w;
  }();
  return words;
}

// Identifiers extend over the plain identifier characters; "$", "%" and "@"
// only start a word.
bool IsWordChar(char16_t c) {
  // The range test comes before the lookup, so only ASCII codes index the table and a letter such
  // as "é" ends a word. The three sigils pass at any position, not just the first.
  return c == '$' || c == '%' || c == '@' || (c < 128 && AsciiTables().ident[c]);
}

// Tells which characters may follow the first one of a number, without checking their order:
// "0x1F", "1_000" and "1.5e3" pass whole, the "e" as a hex digit. NumberProc adds the cases where
// "." and "-" stop the number.
bool IsNumberPart(char16_t c) {
  return c == '-' || c == '.' || c == 'X' || c == 'x' || c == '_' || TCodeLanguageHighlighter::IsHexDigit(c);
}

// The view does not include the literal's closing null, so a null character is found in no set.
bool In(char16_t c, std::u16string_view set) { return set.find(c) != std::u16string_view::npos; }

}  // namespace

TCodePerlHighlighter::TCodePerlHighlighter(QObject* owner)
    : TCodeLanguageHighlighter(owner, AsciiTables(), nullptr, {tkNull, tkSpace, tkIdentifier, tkUnknown}, "Perl") {
  AddStyledKinds({
      {"Comment", {tkComment}, fsItalic},
      {"Identifier", {tkIdentifier}},
      {"Illegal char", {tkUnknown}},
      {"Reserved word", {tkKey}, fsBold},
      {"Number", {tkNumber}},
      {"Operator", {tkOperator}},
      {"Pragma", {tkPragma}, fsBold},
      {"Space", {tkSpace}, 0, clWindow},
      {"String", {tkString}},
      {"Symbol", {tkSymbol}},
      {"Variable", {tkVariable}, fsBold},
  });
  SetDefaultKinds({tkComment, tkIdentifier, tkKey, tkString, tkSpace});
  // The table is static: the first object builds it and later ones reuse it, so an entry must not
  // depend on the object. StandardDispatch has to come first because the lines after it replace
  // some of its entries.
  static const DispatchTable table = [this] {
    DispatchTable t = StandardDispatch();
    // Lower-case letters lie 32 above the capitals in ASCII ('A' is 65, 'a' is 97), so one loop
    // fills both ranges.
    for (int c = 'A'; c <= 'Z'; ++c) t[std::size_t(c)] = t[std::size_t(c + 32)] = P(&TCodePerlHighlighter::WordProc);
    t['_'] = t['$'] = t['%'] = t['@'] = P(&TCodePerlHighlighter::WordProc);
    for (char c = '0'; c <= '9'; ++c) t[std::size_t(c)] = P(&TCodePerlHighlighter::NumberProc);
    t['#'] = P(&TCodePerlHighlighter::CommentProc);
    t['"'] = P(&TCodePerlHighlighter::DoubleQuoteProc);
    t['\''] = P(&TCodePerlHighlighter::SingleQuoteProc);
    t['.'] = P(&TCodePerlHighlighter::DotProc);
    for (char c : std::string_view("!&*+-/:<=>^|(),;?[\\]{}~")) t[std::size_t(c)] = P(&TCodePerlHighlighter::SymbolProc);
    return t;
  }();
  SetDispatch(&table);
  SetDefaultFilter("Perl files (*.pl,*.pm,*.cgi)|*.pl;*.pm;*.cgi");
}

bool TCodePerlHighlighter::IsIdentChar(QChar c) const { return IsWordChar(c.unicode()) || AsciiTables().IsIdent(c); }

// The hash walks "$", "%" and "@" too, so "$ARGV" and "@INC" are looked up
// whole; the match is case-sensitive.
int TCodePerlHighlighter::ClassifyIdentifier() {
  // Measures the word from run_ without moving run_, and leaves the length in ident_len_.
  qsizetype end = run_;
  while (!AtEnd(end) && IsWordChar(line_[end].unicode())) ++end;
  ident_len_ = end - run_;
  const int kind = Words().Find(QStringView(line_ + run_, ident_len_));
  // Find gives a negative number for a word in none of the lists, which makes it a plain
  // identifier. "print" comes back as tkKey, "eq" as tkOperator and "$total" as tkIdentifier.
  return kind < 0 ? tkIdentifier : kind;
}

void TCodePerlHighlighter::WordProc() {
  const char16_t c = line_[run_].unicode();
  const QChar next = At(run_ + 1);
  // Special variables named by one punctuation mark or digit, such as "$_", "$1" or "$$", are
  // always two characters long. They must be taken before IdentProc, since most of these marks are
  // not word characters and the "$" would be left alone.
  if (c == '$' && In(next.unicode(), u"!\"#$%&'()*+-./0123456789:;<=>?@[\\]_`|~")) {
    token_kind_ = tkVariable;
    run_ += 2;
  } else if (c == '$' && next == u'^' && In(At(run_ + 2).unicode(), u"ADFILPTWX")) {
    // Control-character variables such as "$^W" take three characters. "^" is missing from the set
    // above, which is what lets them reach this branch.
    token_kind_ = tkVariable;
    run_ += 3;
  } else if (c == '$' && next == u'^' && IsBreak(run_ + 2)) {
    token_kind_ = tkVariable;
    run_ += 2;
  } else if ((c == '%' || c == 'x') && (IsBreak(run_ + 1) || next == u'=')) {
    // "%=" and "x=" are taken as two characters, a "%" or "x" that ends the line as one. A name
    // such as "%ENV" or "xor" fails the test on the next character and goes on to IdentProc.
    token_kind_ = tkSymbol;
    run_ += next == u'=' ? 2 : 1;
  } else {
    IdentProc();
  }
}

void TCodePerlHighlighter::CommentProc() {
  token_kind_ = tkComment;
  run_ = len_;
}

void TCodePerlHighlighter::DoubleQuoteProc() { QuotedString(tkString, u'"', true); }

void TCodePerlHighlighter::SingleQuoteProc() { QuotedString(tkString, u'\'', false, false); }

// A "-" continues a number only before an exponent letter.
void TCodePerlHighlighter::NumberProc() {
  token_kind_ = tkNumber;
  ++run_;
  while (!AtEnd(run_) && IsNumberPart(line_[run_].unicode())) {
    const QChar c = line_[run_];
    // Keeps the range operator out of the number: "1..5" gives the number "1", the symbol ".." and
    // the number "5".
    if (c == u'.' && At(run_ + 1) == u'.') break;
    if (c == u'-' && At(run_ + 1) != u'e' && At(run_ + 1) != u'E') break;
    ++run_;
  }
}

void TCodePerlHighlighter::DotProc() {
  const QChar next = At(run_ + 1);
  const bool word = next.unicode() < 128 && (next.isLetter() || next == u'_');
  // A letter after the dot means concatenation. Without this test ".foo" would start with the
  // number ".f", because "f" is a hex digit. With a digit next, as in ".5", NumberProc steps over
  // the dot and reads on.
  if (word || next == u'.' || next == u'=') return Symbol(tkSymbol, {"...", "..", ".="});
  NumberProc();
}

void TCodePerlHighlighter::SymbolProc() {
  Symbol(tkSymbol, {"!=", "!~", "&&", "&&=", "&=", "**", "**=", "*=", "++", "+=", "--", "-=", "->", "/=", "::", "<<",
                    "<<=", "<=", "<=>", "==", "=>", "=~", ">=", ">>", ">>=", "^=", "||", "||=", "|="});
}

QUARNO_REGISTER_HIGHLIGHTER(TCodePerlHighlighter);

}  // namespace quarno
