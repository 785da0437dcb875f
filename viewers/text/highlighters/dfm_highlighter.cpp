/*
 * Colours the text form of form definitions, one token at a time. A table indexed by a token's
 * first character selects the method that sets token_kind_ and advances run_. The range is either
 * rsComment or rsUnknown, and ContinueRange uses it to choose between going on with a comment and
 * normal dispatch.
 */
#include "viewers/text/highlighters/dfm_highlighter.hpp"

#include "viewers/text/highlighter_list.hpp"

namespace quarno {

TCodeDfmHighlighter::TCodeDfmHighlighter(QObject* owner)
    : TCodeLanguageHighlighter(owner, AsciiTables(), nullptr, {tkNull, tkSpace, tkIdentifier, tkUnknown},
                               "Form definitions") {
  // The neutral range here is 2, not 0, and has to match what ClearRange sets.
  range_ = rsUnknown;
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
  // Filled once by the first instance and shared by the rest, so it must not depend on per-object
  // state.
  static const DispatchTable table = [this] {
    DispatchTable t = StandardDispatch();
    for (char c = '0'; c <= '9'; ++c) t[std::size_t(c)] = P(&TCodeDfmHighlighter::NumberProc);
    t['$'] = P(&TCodeDfmHighlighter::HexProc);
    t['#'] = P(&TCodeDfmHighlighter::CharCodeProc);
    t['\''] = P(&TCodeDfmHighlighter::StringProc);
    t['{'] = P(&TCodeDfmHighlighter::BraceOpenProc);
    t['}'] = P(&TCodeDfmHighlighter::BraceCloseProc);
    for (char c : std::string_view("(),./<=>[]")) t[std::size_t(c)] = P(&TCodeDfmHighlighter::SymbolProc);
    return t;
  }();
  SetDispatch(&table);
  SetDefaultFilter("Form definition files (*.dfm)|*.dfm");
}

void TCodeDfmHighlighter::ContinueRange() {
  if (range_ == rsComment) return CommentBody();
  Dispatch();
}

// Only "end" and "object" are keywords, in any case, as whole words.
int TCodeDfmHighlighter::ClassifyIdentifier() {
  // Must come first, because the word below takes its length from ident_len_.
  HashIdentifier(run_);
  const QStringView word(line_ + run_, ident_len_);
  const bool key = word.compare(u"end", Qt::CaseInsensitive) == 0 || word.compare(u"object", Qt::CaseInsensitive) == 0;
  return key ? tkKey : tkIdentifier;
}

// "1.5" scans as "1." and "5": a "." ends the number and belongs to it
// unless another "." follows.
void TCodeDfmHighlighter::NumberProc() {
  // Exponent letters count as part of the number but a sign does not, so "1E5" is one token while
  // "1E-5" gives "1E" first.
  token_kind_ = tkNumber;
  while (!AtEnd(run_) && (IsDigit(line_[run_].unicode()) || line_[run_] == u'E' || line_[run_] == u'e')) ++run_;
  // In "1..5" the number is only "1", which leaves both dots for the symbol method.
  if (At(run_) == u'.' && At(run_ + 1) != u'.') ++run_;
}

void TCodeDfmHighlighter::HexProc() { MarkedRun(tkNumber, IsHexDigit); }

void TCodeDfmHighlighter::CharCodeProc() { MarkedRun(tkString, IsDigit); }

// Two quotes in a row stand for one quote.
void TCodeDfmHighlighter::StringProc() {
  // A string left open stops at the line's end, and range_ is not changed, so the next line does
  // not continue it.
  token_kind_ = tkString;
  ++run_;
  while (!IsBreak(run_)) {
    // The index moves past the quote before the next character is tested. In 'a''b' the quote at 2
    // is followed by one at 3, so scanning resumes at 4 and the quote at 5 ends the token with
    // run_ at 6.
    if (line_[run_++] != u'\'') continue;
    if (At(run_) != u'\'') return;
    ++run_;
  }
}

void TCodeDfmHighlighter::BraceOpenProc() {
  // Set before scanning, so that a comment without "}" on this line remains open.
  range_ = rsComment;
  ++run_;
  CommentBody();
}

// Reached only for a "}" outside a comment, as CommentBody consumes the one that closes a comment.
void TCodeDfmHighlighter::BraceCloseProc() {
  token_kind_ = tkIdentifier;
  range_ = rsUnknown;
  ++run_;
}

void TCodeDfmHighlighter::SymbolProc() {
  token_kind_ = tkSymbol;
  ++run_;
}

void TCodeDfmHighlighter::CommentBody() {
  token_kind_ = tkComment;
  if (SkipPast("}", true)) range_ = rsUnknown;
}

QUARNO_REGISTER_HIGHLIGHTER(TCodeDfmHighlighter);

}  // namespace quarno
