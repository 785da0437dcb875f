// Object Pascal: comments across lines, assembler blocks, property
// directives and the newer directives behind D4syntax.
#include "tests/viewers/text/highlighters/scan_table.hpp"
#include "viewers/text/highlighters/pascal_highlighter.hpp"

namespace quarno {
namespace {

using testing::ExpectScans;
using H = TCodePasHighlighter;
// Short form of the range outside comments and assembler blocks.
constexpr TCodeRange N = H::rsUnknown;

// The ranges keep two facts apart: being inside a comment and being inside an assembler block. A
// brace comment opened within asm ends its line in rsBorAsm, and closing it on the next line
// returns to rsAsm, so "nop" is still assembler.
TEST(PasHighlighter, ScansLines) {
  H h;
  // "read" is a key only while a property declaration is open; after the semicolon the same word
  // is an identifier. In "(*) x" the star of the opener cannot also close the comment, so the line
  // ends in rsAnsi.
  ExpectScans(h, {
      {"asm mov eax, 1 end", N,
       {{H::tkKey, "asm"}, {H::tkSpace, " "}, {H::tkAsm, "mov"}, {H::tkSpace, " "}, {H::tkAsm, "eax"},
        {H::tkAsm, ","}, {H::tkSpace, " "}, {H::tkAsm, "1"}, {H::tkSpace, " "}, {H::tkKey, "end"}}, N},
      {"asm { open", N, {{H::tkKey, "asm"}, {H::tkSpace, " "}, {H::tkComment, "{ open"}}, H::rsBorAsm},
      {"} nop", H::rsBorAsm, {{H::tkComment, "}"}, {H::tkSpace, " "}, {H::tkAsm, "nop"}}, H::rsAsm},
      {"property Name: string read FName write SetName; read", N,
       {{H::tkKey, "property"}, {H::tkSpace, " "}, {H::tkIdentifier, "Name"}, {H::tkSymbol, ":"}, {H::tkSpace, " "},
        {H::tkKey, "string"}, {H::tkSpace, " "}, {H::tkKey, "read"}, {H::tkSpace, " "}, {H::tkIdentifier, "FName"},
        {H::tkSpace, " "}, {H::tkKey, "write"}, {H::tkSpace, " "}, {H::tkIdentifier, "SetName"}, {H::tkSymbol, ";"},
        {H::tkSpace, " "}, {H::tkIdentifier, "read"}}, N},
      {"1..10 $1F #13'it''s'", N,
       {{H::tkNumber, "1"}, {H::tkSymbol, ".."}, {H::tkNumber, "10"}, {H::tkSpace, " "}, {H::tkNumber, "$1F"},
        {H::tkSpace, " "}, {H::tkString, "#13"}, {H::tkString, "'it''s'"}}, N},
      {"(*) x", N, {{H::tkComment, "(*) x"}}, H::rsAnsi},
      {"y *) End1 begin_ END", H::rsAnsi,
       {{H::tkComment, "y *)"}, {H::tkSpace, " "}, {H::tkIdentifier, "End1"}, {H::tkSpace, " "},
        {H::tkIdentifier, "begin_"}, {H::tkSpace, " "}, {H::tkKey, "END"}}, N},
      {"a:=b<>c (.x.) // c", N,
       {{H::tkIdentifier, "a"}, {H::tkSymbol, ":="}, {H::tkIdentifier, "b"}, {H::tkSymbol, "<>"},
        {H::tkIdentifier, "c"}, {H::tkSpace, " "}, {H::tkSymbol, "(."}, {H::tkIdentifier, "x"}, {H::tkSymbol, ".)"},
        {H::tkSpace, " "}, {H::tkComment, "// c"}}, N},
      {"overload", N, {{H::tkKey, "overload"}}, N},
  });
  // The first table ran with the switch at its default, where "overload" is a key; the same object
  // must turn it into an identifier once the switch is off.
  h.SetD4syntax(false);
  ExpectScans(h, {{"overload", N, {{H::tkIdentifier, "overload"}}, N}});
}

TEST(PasHighlighter, AssemblerPaintsWithItsAttribute) {
  H h;
  // The range is cleared before StartLine so that the line begins outside any assembler block.
  h.ClearRange();
  h.StartLine("asm mov", 0);
  EXPECT_EQ(h.TokenAttribute()->Name(), "Reserved word");
  // Two steps are needed to get from "asm" to "mov", because the space between them is a token of
  // its own.
  h.NextToken();
  h.NextToken();
  EXPECT_EQ(h.TokenAttribute(), h.AsmAttri());
  EXPECT_EQ(h.Capabilities(), 3u);
  EXPECT_FALSE(h.IsFilterStored());
  // A filter counts as stored only when it differs from the default, so the flag is false until
  // this different text is set.
  h.SetDefaultFilter("Pascal files (*.pas,*.~pas,*.dpr,*.dpk,*.inc)|*.pas;*.~pas;*.dpr;*.dpk;*.inc");
  EXPECT_TRUE(h.IsFilterStored());
}

}  // namespace
}  // namespace quarno
