/*
 * Scans text by rules its owner can change at run time: keywords, comment styles, string delimiter
 * and treatment of "#". The first character of a token selects a method through one of two shared
 * tables, and the methods consult the object's own settings. Block comments record their style in
 * range_ so that a later line looks for the right closing mark. Keyword lists can also be kept in
 * the registry, and ApplyScriptEditorSettings sets up the script editor's language.
 */
#include "viewers/text/highlighters/general_highlighter.hpp"

#include <algorithm>

#include "platform/base/registry.hpp"
#include "platform/base/string_list.hpp"
#include "viewers/text/highlighter_list.hpp"

namespace quarno {
namespace {

// The script editor's language.
const char* const kKeywords[] = {
    "%ARCHIVE%", "%DESKTOP%", "%TEMP%", "%WINDOWS%", "ADD", "BACKUPREG", "BATCHADD", "CLOSE", "CLOSEARC",
    "CONVERT", "CSVFLIST", "DEL", "DELFILE", "DOADD", "EMAIL", "EXTR", "HTMFLIST", "MOVEFILE", "MSG", "NEW",
    "OPEN", "PASSWORD", "PDF2FLIST", "PDFFLIST", "REN", "RENDIR", "RENFILE", "RUNFILE", "SPAN", "SYNC",
    "TXTFLIST", "USEADDPATH", "USEEXTRPATH", "USESUBDIR",
};

// Ordinal comparison by UTF-16 code units, the order the lookup relies on.
bool OrdinalLess(const QString& a, const QString& b) { return QStringView(a).compare(b, Qt::CaseSensitive) < 0; }

}  // namespace

TCodeGeneralHighlighter::TCodeGeneralHighlighter(QObject* owner)
    : TCodeLanguageHighlighter(owner, AsciiTables(), nullptr, {tkNull, tkSpace, tkIdentifier, tkUnknown}, "General") {
  range_ = rsUnknown;
  // Everything above the space up to 255 starts out as a word character for the editor.
  for (int c = 33; c < 256; ++c) word_chars_.set(std::size_t(c));
  AddStyledKinds({
      {"Comment", {tkComment}, fsItalic},
      {"Identifier", {tkIdentifier}},
      {"Reserved word", {tkKey}, fsBold},
      {"Number", {tkNumber}},
      {"Space", {tkSpace}},
      {"String", {tkString}},
      {"Symbol", {tkSymbol, tkUnknown}},
      {"Preprocessor", {tkPreprocessor}},
  });
  SetDefaultKinds({tkComment, tkIdentifier, tkKey, tkString, tkSpace});
  // Needed even for the default delimiter, because this call installs the dispatch table.
  SetStringDelim(sdSingleQuote);
}

// Upper-casing makes lookup independent of case. Sorting has to come before unique, which removes
// only neighbouring duplicates, and the binary search depends on it too.
void TCodeGeneralHighlighter::SetKeyWords(const std::vector<QString>& words) {
  keywords_.clear();
  for (const QString& w : words) keywords_.push_back(w.toUpper());
  std::sort(keywords_.begin(), keywords_.end(), OrdinalLess);
  keywords_.erase(std::unique(keywords_.begin(), keywords_.end()), keywords_.end());
  FireAttributeChange();
}

bool TCodeGeneralHighlighter::IsKeywordText(const QString& word) const {
  // Must use the comparison the list was sorted with, or listed words could be missed.
  return std::binary_search(keywords_.begin(), keywords_.end(), word.toUpper(), OrdinalLess);
}

void TCodeGeneralHighlighter::SetComments(const TCommentStyles& value) {
  comments_ = value;
  FireAttributeChange();
}

void TCodeGeneralHighlighter::SetDetectPreprocessor(bool value) {
  if (value == detect_preprocessor_) return;
  detect_preprocessor_ = value;
  FireAttributeChange();
}

// The delimiter's row is set last, so it wins over any other rule.
void TCodeGeneralHighlighter::SetStringDelim(TStringDelim value) {
  delim_ = value;
  // Both tables are built once, by the first object, and shared by all. Rows therefore name
  // methods only; whether a comment style is on is tested inside those methods.
  static const auto build = [](TCodeGeneralHighlighter* self, char quote) {
    DispatchTable t = self->StandardDispatch();
    t['#'] = P(&TCodeGeneralHighlighter::HashProc);
    t['$'] = P(&TCodeGeneralHighlighter::HexProc);
    t['('] = P(&TCodeGeneralHighlighter::RoundProc);
    t['/'] = P(&TCodeGeneralHighlighter::SlashProc);
    for (char c = '0'; c <= '9'; ++c) t[std::size_t(c)] = P(&TCodeGeneralHighlighter::NumberProc);
    t[';'] = P(&TCodeGeneralHighlighter::SemicolonProc);
    t['{'] = P(&TCodeGeneralHighlighter::BraceProc);
    t[std::size_t(quote)] = P(&TCodeGeneralHighlighter::StringProc);
    return t;
  };
  static const DispatchTable single = build(this, '\'');
  static const DispatchTable double_quote = build(this, '"');
  SetDispatch(value == sdDoubleQuote ? &double_quote : &single);
}

QString TCodeGeneralHighlighter::IdentifierCharsText() const {
  QString s;
  for (int c = 0; c < 256; ++c) {
    if (word_chars_[std::size_t(c)]) s += QChar(c);
  }
  return s;
}

void TCodeGeneralHighlighter::SetIdentifierChars(const QString& chars) {
  word_chars_.reset();
  for (QChar c : chars) {
    // Characters beyond 255 have no bit in the set and are dropped.
    if (c.unicode() < 256) word_chars_.set(c.unicode());
  }
}

bool TCodeGeneralHighlighter::LoadFromRegistry(TRegistry& registry, HKEY root, const std::string& key) {
  registry.SetRootKey(root);
  if (!registry.OpenKeyReadOnly(key)) return false;
  // Without this value the current keywords stay as they are; the attributes are loaded in either
  // case.
  if (registry.ValueExists("KeyWords")) {
    TStringList lines;
    lines.SetText(registry.ReadString("KeyWords"));
    std::vector<QString> words;
    for (int i = 0; i < lines.Count(); ++i) words.push_back(QString::fromStdString(lines[i]));
    SetKeyWords(words);
  }
  registry.CloseKey();
  return LoadAttributesFromRegistry(registry, root, key);
}

bool TCodeGeneralHighlighter::SaveToRegistry(TRegistry& registry, HKEY root, const std::string& key) {
  registry.SetRootKey(root);
  if (!registry.OpenKey(key, true)) return false;
  std::string text;
  // Writes the upper-case forms held in the list, so the spelling first given to SetKeyWords is
  // not kept.
  for (const QString& w : keywords_) text += w.toStdString() + "\r\n";
  registry.WriteString("KeyWords", text);
  registry.CloseKey();
  return SaveAttributesToRegistry(registry, root, key);
}

void TCodeGeneralHighlighter::ContinueRange() {
  const char* closer = range_ == rsAnsi ? "*)" : range_ == rsPasComment ? "}" : range_ == rsCComment ? "*/" : nullptr;
  // An empty line inside a comment goes to normal dispatch with range_ unchanged, so the comment
  // goes on below it.
  if (!closer || IsBreak(run_)) return Dispatch();
  CommentBody(closer);
}

// Keywords may hold characters the scanner never takes into a word (such as
// "%TEMP%"); those can never match.
int TCodeGeneralHighlighter::ClassifyIdentifier() {
  // The test for codes below 128 comes before the table lookup, which is meant for ASCII only.
  qsizetype end = run_;
  while (!AtEnd(end) && line_[end].unicode() < 128 && AsciiTables().ident[line_[end].unicode()]) ++end;
  // Set by hand, since this class does not call HashIdentifier.
  ident_len_ = end - run_;
  return IsKeywordText(QString(line_ + run_, ident_len_)) ? tkKey : tkIdentifier;
}

// Callers have already stepped past the opening mark. The range is reset only when the closer is
// found, otherwise the comment stays open.
void TCodeGeneralHighlighter::CommentBody(const char* closer) {
  token_kind_ = tkComment;
  if (SkipPast(closer, false)) range_ = rsUnknown;
}

void TCodeGeneralHighlighter::RoundProc() {
  if (comments_.count(csAnsiStyle) && At(run_ + 1) == u'*') {
    range_ = rsAnsi;
    // Skipping both characters keeps the star from serving twice: in "(*)" only ")" is left, so
    // the comment remains open.
    run_ += 2;
    return CommentBody("*)");
  }
  Symbol(tkSymbol, comments_.count(csAnsiStyle) ? std::initializer_list<const char*>{"(."}
                                                 : std::initializer_list<const char*>{});
}

void TCodeGeneralHighlighter::SlashProc() {
  if (At(run_ + 1) == u'*' && comments_.count(csCStyle)) {
    range_ = rsCComment;
    run_ += 2;
    return CommentBody("*/");
  }
  // Needs no comment style to be set, unlike the block form above.
  if (At(run_ + 1) == u'/') {
    token_kind_ = tkComment;
    run_ += 2;
    SkipToBreak();
    return;
  }
  token_kind_ = tkSymbol;
  ++run_;
}

void TCodeGeneralHighlighter::BraceProc() {
  if (!comments_.count(csPasStyle)) {
    token_kind_ = tkSymbol;
    ++run_;
    return;
  }
  range_ = rsPasComment;
  ++run_;
  CommentBody("}");
}

void TCodeGeneralHighlighter::SemicolonProc() {
  // Either of the two styles is enough to make the rest of the line a comment.
  if (!comments_.count(csAsmStyle) && !comments_.count(csBasStyle)) {
    token_kind_ = tkSymbol;
    ++run_;
    return;
  }
  token_kind_ = tkComment;
  // Such a comment ends with its line, so nothing is carried over.
  range_ = rsUnknown;
  SkipToBreak();
}

void TCodeGeneralHighlighter::HashProc() {
  if (detect_preprocessor_) {
    token_kind_ = tkPreprocessor;
    SkipToBreak();
    return;
  }
  // With detection off, "#" and the digits after it are coloured as a string, as in "#13".
  MarkedRun(tkString, IsDigit);
}

// An "x" switches to hexadecimal digits ("0x1F").
void TCodeGeneralHighlighter::NumberProc() {
  token_kind_ = tkNumber;
  ++run_;
  while (!AtEnd(run_)) {
    const QChar c = line_[run_];
    // Only a lower-case "x" switches. HexProc takes it as the run's mark, so "0x1F" remains one
    // token.
    if (c == u'x') return HexProc();
    // Two dots end the number before the first of them, so "1..5" starts with the number "1".
    if (!IsDecimalPart(c.unicode()) || (c == u'.' && At(run_ + 1) == u'.')) return;
    ++run_;
  }
}

void TCodeGeneralHighlighter::HexProc() { MarkedRun(tkNumber, IsHexDigit); }

void TCodeGeneralHighlighter::StringProc() {
  // Uses the same setting that chose the table, so the closing quote matches the one that led
  // here.
  QuotedString(tkString, delim_ == sdDoubleQuote ? u'"' : u'\'', false);
}

// Replaces the comment styles, delimiter, word characters and keywords, but changes only three
// foreground colours and leaves the other attributes alone.
void ApplyScriptEditorSettings(TCodeGeneralHighlighter& h) {
  h.SetComments({csPasStyle, csCStyle});
  h.SetDetectPreprocessor(false);
  h.SetStringDelim(sdDoubleQuote);
  QString chars;
  for (int c = 33; c < 256; ++c) chars += QChar(c);
  h.SetIdentifierChars(chars);
  h.CommentAttri()->SetForeground(clNavy);
  h.NumberAttri()->SetForeground(clFuchsia);
  h.StringAttri()->SetForeground(clBlue);
  std::vector<QString> words;
  for (const char* w : kKeywords) words.push_back(QString::fromLatin1(w));
  h.SetKeyWords(words);
}

QUARNO_REGISTER_HIGHLIGHTER(TCodeGeneralHighlighter);

}  // namespace quarno
