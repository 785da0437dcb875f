// JavaScript: browser names as keywords in any case, numbers, strings without
// escapes, and block comments across lines.
#include "tests/viewers/text/highlighters/scan_table.hpp"
#include "viewers/text/highlighters/jscript_highlighter.hpp"

namespace quarno {
namespace {

using testing::ExpectScans;
using H = TCodeJScriptHighlighter;

// The rows run through ExpectScans, which restores the given range, scans the line and compares
// both the tokens and the range left behind. Only an open block comment leaves a range other than
// 0, and an empty line must hand it on unchanged although it yields no token.
TEST(JScriptHighlighter, ScansLines) {
  H h;
  // In "$foo" the number takes "$f" because f is a hexadecimal digit, and "oo" is left as an
  // identifier. A backslash does not protect a quote, so 'it\'s' closes after the backslash and
  // its last quote opens a new string. "+=" and "/=" are single symbols, but "<=" comes out as
  // two.
  ExpectScans(h, {
      {"Document DOCUMENT document", 0,
       {{H::tkKey, "Document"}, {H::tkSpace, " "}, {H::tkKey, "DOCUMENT"}, {H::tkSpace, " "}, {H::tkKey, "document"}}, 0},
      // Digits compare equal, so a word shaped like "LN10" is one too.
      {"LN99 LN1x", 0, {{H::tkKey, "LN99"}, {H::tkSpace, " "}, {H::tkIdentifier, "LN1x"}}, 0},
      {"$foo 0x1F 1.5e3..", 0,
       {{H::tkNumber, "$f"}, {H::tkIdentifier, "oo"}, {H::tkSpace, " "}, {H::tkNumber, "0"}, {H::tkIdentifier, "x1F"},
        {H::tkSpace, " "}, {H::tkNumber, "1.5e3"}, {H::tkSymbol, "."}, {H::tkSymbol, "."}}, 0},
      {"'it\\'s'", 0, {{H::tkString, "'it\\'"}, {H::tkIdentifier, "s"}, {H::tkString, "'"}}, 0},
      {"#13\"a\"", 0, {{H::tkString, "#13"}, {H::tkString, "\"a\""}}, 0},
      {"a+=b...c<=d?", 0,
       {{H::tkIdentifier, "a"}, {H::tkSymbol, "+="}, {H::tkIdentifier, "b"}, {H::tkSymbol, "..."},
        {H::tkIdentifier, "c"}, {H::tkSymbol, "<"}, {H::tkSymbol, "="}, {H::tkIdentifier, "d"}, {H::tkUnknown, "?"}}, 0},
      {"x /* open", 0, {{H::tkIdentifier, "x"}, {H::tkSpace, " "}, {H::tkComment, "/* open"}}, H::rsComment},
      {"", H::rsComment, {}, H::rsComment},
      {"still */ y // rest", H::rsComment,
       {{H::tkComment, "still */"}, {H::tkSpace, " "}, {H::tkIdentifier, "y"}, {H::tkSpace, " "},
        {H::tkComment, "// rest"}}, 0},
      {"/**/a/=", 0, {{H::tkComment, "/**/"}, {H::tkIdentifier, "a"}, {H::tkSymbol, "/="}}, 0},
  });
}

TEST(JScriptHighlighter, AttributesAndFilter) {
  H h;
  EXPECT_EQ(h.LanguageName(), "Javascript");
  EXPECT_EQ(h.DefaultFilter(), "Javascript files (*.js)|*.js");
  TCodeRange range = 0;
  testing::ScanLine(h, "@", range);
  // ScanLine has already moved past the only token, so the line is started again to make "@"
  // current before its attribute is read.
  h.StartLine("@", 0);
  EXPECT_EQ(h.TokenAttribute(), h.StringAttri());  // unknown characters show as strings
  EXPECT_EQ(h.DefaultAttribute(daComment), h.CommentAttri());
  EXPECT_EQ(h.AttributeByName("Reserved word")->Style(), fsBold);
}

}  // namespace
}  // namespace quarno
