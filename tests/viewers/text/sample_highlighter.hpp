// A tiny language for the tests and the gallery, made the way every real
// highlighter is: keywords "begin", "end", "if", "then", "var"; comments in
// braces that may span lines; strings in single quotes; numbers.
#pragma once

#include "viewers/text/highlighter_scanner.hpp"

namespace quarno::testing {

// Splits a sample language into coloured tokens on top of the scanner base class. The constructor
// creates the attributes, then installs a dispatch table that sends an opening brace, a single
// quote and the digits to the procedures here; other characters keep their standard handler. Each
// procedure sets token_kind_ and moves run_ past its token, and AttributeForKind turns that kind
// into a colour and style. The one state carried from line to line is range_, which says whether a
// comment is still open.
class TCodeSampleHighlighter : public TCodeScannerHighlighter {
 public:
  enum Kind { tkNull, tkSpace, tkIdentifier, tkKey, tkComment, tkString, tkNumber, tkUnknown };
  static constexpr TCodeRange rsComment = 1;

  explicit TCodeSampleHighlighter(QObject* owner = nullptr)
      : TCodeScannerHighlighter(owner, Tables(), &Keywords(), {tkNull, tkSpace, tkIdentifier, tkUnknown}) {
    comment_ = AddAttribute("Comment");
    comment_->SetForeground(clGreen);
    comment_->SetStyle(fsItalic);
    identifier_ = AddAttribute("Identifier");
    key_ = AddAttribute("Reserved word");
    key_->SetStyle(fsBold);
    key_->SetForeground(clNavy);
    string_ = AddAttribute("String");
    string_->SetForeground(clMaroon);
    number_ = AddAttribute("Number");
    number_->SetForeground(clPurple);
    space_ = AddAttribute("Space");
    BindAttributeChanges();
    // Built by the first instance and shared by later ones, so nothing belonging to one object may
    // go into it.
    static const DispatchTable table = [this] {
      DispatchTable t = StandardDispatch();
      t['{'] = P(&TCodeSampleHighlighter::CommentProc);
      t['\''] = P(&TCodeSampleHighlighter::StringProc);
      for (char c = '0'; c <= '9'; ++c) t[std::size_t(c)] = P(&TCodeSampleHighlighter::NumberProc);
      return t;
    }();
    SetDispatch(&table);
    SetDefaultFilter("Sample files (*.smp;*.sample)|*.smp;*.sample");
  }

  std::string LanguageName() const override { return "Sample"; }
  TCodeHighlighterAttributes* DefaultAttribute(int kind) const override {
    switch (kind) {
      case daComment: return comment_;
      case daIdentifier: return identifier_;
      case daKeyword: return key_;
      case daString: return string_;
      case daWhitespace: return space_;
      default: return nullptr;
    }
  }

 protected:
  TCodeHighlighterAttributes* AttributeForKind(int kind) const override {
    switch (kind) {
      case tkComment: return comment_;
      case tkIdentifier: return identifier_;
      case tkKey: return key_;
      case tkString: return string_;
      case tkNumber: return number_;
      case tkSpace: return space_;
      // Unknown characters borrow the identifier look; tkNull falls to the default and has no
      // attribute.
      case tkUnknown: return identifier_;
      default: return nullptr;
    }
  }
  void ContinueRange() override { CommentBody(); }

 private:
  // Static because the constructor hands the result to the base class before this object's own
  // members exist.
  static const TCodeCharTables& Tables() {
    static const TCodeCharTables tables = TCodeCharTables::Standard();
    return tables;
  }
  static const TCodeKeywordTable& Keywords() {
    static const TCodeKeywordTable table = [] {
      TCodeKeywordTable t(Tables(), 64);
      for (const char* word : {"begin", "end", "if", "then", "var"}) t.Add(word, tkKey);
      return t;
    }();
    return table;
  }
  void CommentProc() {
    // Set before the body runs: if the line ends without a closing brace the value stays, and the
    // next line can resume the comment.
    range_ = rsComment;
    ++run_;
    CommentBody();
  }
  // Also entered from ContinueRange, where there is no opening brace to skip, so a continued line
  // starting with the closing brace ends the comment at its first character.
  void CommentBody() {
    token_kind_ = tkComment;
    while (!AtEnd(run_)) {
      if (line_[run_++] == u'}') {
        range_ = 0;
        return;
      }
    }
  }
  // Leaves range_ alone, so an unclosed string stops at the line end and does not run on.
  void StringProc() {
    token_kind_ = tkString;
    ++run_;
    while (!AtEnd(run_) && line_[run_] != u'\'') ++run_;
    if (!AtEnd(run_)) ++run_;
  }
  // Has no unconditional step forward: it relies on being dispatched only on a digit, which makes
  // the loop advance at least once.
  void NumberProc() {
    token_kind_ = tkNumber;
    while (!AtEnd(run_) && line_[run_].isDigit()) ++run_;
  }

  TCodeHighlighterAttributes *comment_, *identifier_, *key_, *string_, *number_, *space_;
};

}  // namespace quarno::testing
