// The scanner every language highlighter follows: character tables built once
// per language, a dispatch table by the current character, and keywords found
// through a hash of the identifier into a table without collisions at run
// time. A language sets its tables and procedures in its constructor and
// overrides what differs (its ranges, its own procedures).
//
// A line ends where its text ends: every character, 0 included, is scanned.
#pragma once

#include <array>
#include <vector>

#include "viewers/text/highlighter.hpp"

namespace quarno {

// Per-language character tables. Characters above 255 count as identifier
// characters when they are letters or digits, with hash value 0.
struct TCodeCharTables {
  std::array<bool, 256> ident{};
  std::array<int, 256> hash{};
  // "0".."9", "A".."Z", "_", "a".."z" and the letters of 128..255; ASCII
  // letters hash to their place in the alphabet (A = 1), "_" to 31.
  static TCodeCharTables Standard();
  bool IsIdent(QChar c) const { return c.unicode() < 256 ? ident[c.unicode()] : c.isLetterOrNumber(); }
  int Hash(QChar c) const { return c.unicode() < 256 ? hash[c.unicode()] : 0; }
};

// Keywords bucketed by hash; words with equal hashes share a bucket and are
// tested in the order they were added. Letters compare without case.
class TCodeKeywordTable {
 public:
  TCodeKeywordTable(const TCodeCharTables& tables, int size) : tables_(tables), buckets_(std::size_t(size)) {}
  void Add(const QString& keyword, int kind);
  int Size() const { return int(buckets_.size()); }
  int HashOf(const QChar* text, qsizetype length) const;
  // The keyword's kind, or -1 for an identifier (a hash not below the size
  // is an identifier without any comparison).
  int Find(int hash, const QChar* text, qsizetype length) const;

 private:
  struct Entry {
    QString word;
    int kind;
  };
  const TCodeCharTables& tables_;
  std::vector<std::vector<Entry>> buckets_;
};

class TCodeScannerHighlighter : public TCodeCustomHighlighter {
  Q_OBJECT

 public:
  using Proc = void (TCodeScannerHighlighter::*)();
  using DispatchTable = std::array<Proc, 256>;
  struct TokenKinds {
    int line_end, space, identifier, unknown;
  };

  void StartLine(const QString& text, int line_number) override;
  void NextToken() override;
  bool IsLineEnd() const override { return token_kind_ == kinds_.line_end; }
  QString TokenText() const override { return text_.mid(token_start_, run_ - token_start_); }
  TCodeHighlighterAttributes* TokenAttribute() const override { return AttributeForKind(token_kind_); }
  int TokenKind() const override { return token_kind_; }
  int TokenStart() const override { return int(token_start_); }
  bool IsIdentChar(QChar c) const override { return tables_.IsIdent(c); }
  TCodeRange RangeState() const override { return range_; }
  void RestoreRange(TCodeRange range) override { range_ = range; }
  void ClearRange() override { range_ = 0; }

 protected:
  TCodeScannerHighlighter(QObject* owner, const TCodeCharTables& tables, const TCodeKeywordTable* keywords,
                          TokenKinds kinds);

  // Line end (none), whitespace, identifiers and anything else.
  virtual TCodeHighlighterAttributes* AttributeForKind(int kind) const = 0;
  // Called instead of the dispatch while range_ is not 0 (a construct that
  // spans lines); the default scans like the dispatch.
  virtual void ContinueRange() { Dispatch(); }
  // The kind of the identifier at run_, ident_len_ set; the default asks the
  // keyword table.
  virtual int ClassifyIdentifier();

  // CR, LF, blanks 1..32 and identifier characters get the standard
  // procedures, everything else the unknown one.
  DispatchTable StandardDispatch() const;
  template <typename Derived>
  static Proc P(void (Derived::*proc)()) {
    return static_cast<Proc>(proc);
  }
  void SetDispatch(const DispatchTable* table) { dispatch_ = table; }
  void Dispatch();

  void CRProc();
  void LFProc();
  void SpaceProc();
  void IdentProc();
  void UnknownProc();

  bool AtEnd(qsizetype pos) const { return pos >= len_; }
  // The character at `pos`, or U+FFFF (a noncharacter) past the line end.
  QChar At(qsizetype pos) const { return pos < len_ ? line_[pos] : QChar(0xFFFF); }
  // Sums the hash values of the identifier at `pos` and sets ident_len_.
  int HashIdentifier(qsizetype pos);

  QString text_;
  const QChar* line_ = nullptr;
  qsizetype len_ = 0;
  int line_number_ = 0;
  qsizetype run_ = 0;
  qsizetype token_start_ = 0;
  qsizetype ident_len_ = 0;
  int token_kind_ = 0;
  TCodeRange range_ = 0;
  const TCodeCharTables& tables_;
  const TCodeKeywordTable* keywords_;
  TokenKinds kinds_;

 private:
  const DispatchTable* dispatch_ = nullptr;
};

}  // namespace quarno
