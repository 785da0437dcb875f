// The two Visual Basic dialects: one scanner, their own keywords, and the
// kind that characters without a rule get.
#include "tests/viewers/text/highlighters/scan_table.hpp"
#include "viewers/text/highlighters/vb_highlighter.hpp"
#include "viewers/text/highlighters/vbscript_highlighter.hpp"

namespace quarno {
namespace {

using testing::ExpectScans;
using H = TCodeVBHighlighter;

// All state stays within the line, so every row starts and ends in range 0 and unclosed strings
// simply stop at the end of the line. Keywords match in any case and only as whole words, hence
// "DIM" but not "Dim1".
TEST(VBHighlighter, ScansLines) {
  H h;
  // A doubled quote is not treated as an escape: "a""b" becomes two adjacent strings. Text between
  // number signs is a string too, closed or not. "&" is always cut off as a symbol, which leaves
  // "H1F" as an identifier.
  ExpectScans(h, {
      {"Rem text", 0, {{H::tkIdentifier, "Rem"}, {H::tkSpace, " "}, {H::tkIdentifier, "text"}}, 0},
      {"&H1F", 0, {{H::tkSymbol, "&"}, {H::tkIdentifier, "H1F"}}, 0},
      {"x = 1.5E3", 0,
       {{H::tkIdentifier, "x"}, {H::tkSpace, " "}, {H::tkSymbol, "="}, {H::tkSpace, " "}, {H::tkNumber, "1.5E3"}}, 0},
      {"#1/1/2000# #open", 0, {{H::tkString, "#1/1/2000#"}, {H::tkSpace, " "}, {H::tkString, "#open"}}, 0},
      {"s = \"a\"\"b\" \"open", 0,
       {{H::tkIdentifier, "s"}, {H::tkSpace, " "}, {H::tkSymbol, "="}, {H::tkSpace, " "}, {H::tkString, "\"a\""},
        {H::tkString, "\"b\""}, {H::tkSpace, " "}, {H::tkString, "\"open"}}, 0},
      {"Dim1 DIM MsgBox", 0,
       {{H::tkIdentifier, "Dim1"}, {H::tkSpace, " "}, {H::tkKey, "DIM"}, {H::tkSpace, " "}, {H::tkKey, "MsgBox"}}, 0},
      {"a<>b<=c ' note", 0,
       {{H::tkIdentifier, "a"}, {H::tkSymbol, "<>"}, {H::tkIdentifier, "b"}, {H::tkSymbol, "<="},
        {H::tkIdentifier, "c"}, {H::tkSpace, " "}, {H::tkComment, "' note"}}, 0},
      {"$!", 0, {{H::tkUnknown, "$"}, {H::tkUnknown, "!"}}, 0},
  });
  EXPECT_EQ(h.LanguageName(), "Visual Basic");
  EXPECT_EQ(h.DefaultFilter(), "Visual Basic files (*.bas)|*.bas");
}

// The keyword lists differ in both directions: "Rem" is a key here but not in the other dialect,
// and "MsgBox" is the reverse. Characters without a rule become identifiers instead of the unknown
// kind.
TEST(VBScriptHighlighter, DiffersInKeywordsAndUnknownCharacters) {
  TCodeVBScriptHighlighter h;
  ExpectScans(h, {
      {"Rem this", 0, {{H::tkKey, "Rem"}, {H::tkSpace, " "}, {H::tkIdentifier, "this"}}, 0},
      {"MsgBox byval", 0, {{H::tkIdentifier, "MsgBox"}, {H::tkSpace, " "}, {H::tkKey, "byval"}}, 0},
      {"$~", 0, {{H::tkIdentifier, "$"}, {H::tkIdentifier, "~"}}, 0},
  });
  // The scan above ended at the end of its line, so a fresh start is needed to have a current
  // token to ask about.
  h.StartLine("$", 0);
  EXPECT_EQ(h.TokenAttribute()->Name(), "Identifier");
  EXPECT_EQ(h.LanguageName(), "MS VBScript");
  EXPECT_EQ(h.DefaultFilter(), "VBScript files (*.vbs)|*.vbs");
}

}  // namespace
}  // namespace quarno
