/*
 * Splits a line into tokens, one for each NextToken call, by sending the current character to a
 * procedure that sets token_kind_ and moves run_ past the token. While range_ is not 0,
 * ContinueRange decides instead of the dispatch table. StartLine leaves range_ alone, which is how
 * a construct carries over from the line before; to scan from elsewhere, call RestoreRange or
 * ClearRange first.
 */
#include "viewers/text/highlighter_scanner.hpp"

namespace quarno {

TCodeCharTables TCodeCharTables::Standard() {
  TCodeCharTables t;
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // Letters beyond ASCII follow their Unicode class, as above 255.
    t.ident[std::size_t(c)] =
        letter || c == '_' || (c >= '0' && c <= '9') || (c >= 128 && QChar(c).isLetterOrNumber());
    // Clearing bit 0x20 gives both cases of a letter one value: "a" is 97, masked to 65, and
    // hashes to 1 like "A". Digits add 0.
    t.hash[std::size_t(c)] = letter ? (c & 0xDF) - 'A' + 1 : c == '_' ? '_' - 64 : 0;
  }
  return t;
}

int TCodeKeywordTable::HashOf(const QChar* text, qsizetype length) const {
  int hash = 0;
  // A plain sum ignores order, so "ab" and "ba" both give 3; Find therefore still compares the
  // words.
  for (qsizetype i = 0; i < length; ++i) hash += tables_.Hash(text[i]);
  return hash;
}

void TCodeKeywordTable::Add(const QString& keyword, int kind) {
  const int hash = HashOf(keyword.constData(), keyword.size());
  if (hash < 0 || hash >= Size()) return;  // could never be found
  buckets_[std::size_t(hash)].push_back({keyword, kind});
}

int TCodeKeywordTable::Find(int hash, const QChar* text, qsizetype length) const {
  if (hash < 0 || hash >= Size()) return -1;
  for (const Entry& e : buckets_[std::size_t(hash)]) {
    if (e.word.size() != length) continue;
    if (QStringView(e.word).compare(QStringView(text, length), Qt::CaseInsensitive) == 0) return e.kind;
  }
  return -1;
}

// The tables and keywords are kept by reference and pointer, so they must outlive the highlighter.
TCodeScannerHighlighter::TCodeScannerHighlighter(QObject* owner, const TCodeCharTables& tables,
                                                 const TCodeKeywordTable* keywords, TokenKinds kinds)
    : TCodeCustomHighlighter(owner), tables_(tables), keywords_(keywords), kinds_(kinds) {}

TCodeScannerHighlighter::DispatchTable TCodeScannerHighlighter::StandardDispatch() const {
  DispatchTable t;
  for (int c = 0; c < 256; ++c) {
    Proc p = &TCodeScannerHighlighter::UnknownProc;
    if (c == 13) {
      p = &TCodeScannerHighlighter::CRProc;
    } else if (c == 10) {
      p = &TCodeScannerHighlighter::LFProc;
    } else if (c >= 1 && c <= 32) {
      // Character 0 is left out here and goes to UnknownProc, which makes it a token like any
      // other.
      p = &TCodeScannerHighlighter::SpaceProc;
    } else if (tables_.ident[std::size_t(c)]) {
      p = &TCodeScannerHighlighter::IdentProc;
    }
    t[std::size_t(c)] = p;
  }
  return t;
}

void TCodeScannerHighlighter::StartLine(const QString& text, int line_number) {
  // The copy keeps the characters alive that line_ points to. The first token is ready when
  // StartLine returns.
  text_ = text;
  line_ = text_.constData();
  len_ = text_.size();
  line_number_ = line_number;
  run_ = 0;
  NextToken();
}

void TCodeScannerHighlighter::NextToken() {
  token_start_ = run_;
  if (AtEnd(run_)) {
    token_kind_ = kinds_.line_end;
    return;
  }
  if (range_ != 0) {
    ContinueRange();
  } else {
    Dispatch();
  }
  if (run_ == token_start_ && !AtEnd(run_)) ++run_;  // a procedure must make progress
}

void TCodeScannerHighlighter::Dispatch() {
  const QChar c = line_[run_];
  // The table has 256 entries, so wider characters, and a highlighter with no table set, are
  // sorted by the tests below.
  if (c.unicode() < 256 && dispatch_) {
    (this->*(*dispatch_)[c.unicode()])();
  } else if (tables_.IsIdent(c)) {
    IdentProc();
  } else if (c.isSpace()) {
    SpaceProc();
  } else {
    UnknownProc();
  }
}

void TCodeScannerHighlighter::CRProc() {
  token_kind_ = kinds_.space;
  ++run_;
  // At gives U+FFFF past the end, so a CR that ends the text needs no extra test; CR LF becomes
  // one token.
  if (At(run_) == u'\n') ++run_;
}

void TCodeScannerHighlighter::LFProc() {
  token_kind_ = kinds_.space;
  ++run_;
}

void TCodeScannerHighlighter::SpaceProc() {
  token_kind_ = kinds_.space;
  ++run_;
  while (!AtEnd(run_)) {
    const char16_t c = line_[run_].unicode();
    if (c < 1 || c > 32 || c == 10 || c == 13) break;
    ++run_;
  }
}

int TCodeScannerHighlighter::HashIdentifier(qsizetype pos) {
  int hash = 0;
  qsizetype end = pos;
  while (!AtEnd(end) && tables_.IsIdent(line_[end])) hash += tables_.Hash(line_[end++]);
  // Reports the length through ident_len_ and leaves run_ where it was; ClassifyIdentifier and
  // IdentProc both rely on that.
  ident_len_ = end - pos;
  return hash;
}

int TCodeScannerHighlighter::ClassifyIdentifier() {
  const int hash = HashIdentifier(run_);
  if (!keywords_) return kinds_.identifier;
  const int kind = keywords_->Find(hash, line_ + run_, ident_len_);
  return kind < 0 ? kinds_.identifier : kind;
}

void TCodeScannerHighlighter::IdentProc() {
  token_kind_ = ClassifyIdentifier();
  // The loop below takes in identifier characters beyond ident_len_, should an override of
  // ClassifyIdentifier set a shorter length.
  run_ += ident_len_;
  while (!AtEnd(run_) && tables_.IsIdent(line_[run_])) ++run_;
}

void TCodeScannerHighlighter::UnknownProc() {
  token_kind_ = kinds_.unknown;
  ++run_;
}

}  // namespace quarno
