// C/C++: case-sensitive keywords, operators, directives continued over
// lines, comments inside directives, and inline assembler.
#include "tests/viewers/text/highlighters/scan_table.hpp"
#include "viewers/text/highlighters/cpp_highlighter.hpp"

namespace quarno {
namespace {

using testing::ExpectScans;
using H = TCodeCppHighlighter;

// Runs lines through the C/C++ highlighter and compares kinds, texts and the range each line ends
// in. A row holds the line, its starting range, the expected tokens and the expected final range.
// Each row names its own starting range, so a construct that spans lines is tested by starting a
// later row in the range an earlier one ended in. The assembler test adds a token by token walk to
// check the attribute behind a kind.
TEST(CppHighlighter, ScansLines) {
  H h;
  ExpectScans(h, {
      {"If IF if a<<=b", 0,
       {{H::tkIdentifier, "If"}, {H::tkSpace, " "}, {H::tkIdentifier, "IF"}, {H::tkSpace, " "}, {H::tkKey, "if"},
        {H::tkSpace, " "}, {H::tkIdentifier, "a"}, {H::tkSymbol, "<<="}, {H::tkIdentifier, "b"}}, 0},
      {"0x1Fu 1..2 ...", 0,
       {{H::tkNumber, "0x1Fu"}, {H::tkSpace, " "}, {H::tkNumber, "1"}, {H::tkSymbol, "."}, {H::tkSymbol, "."},
        {H::tkNumber, "2"}, {H::tkSpace, " "}, {H::tkSymbol, "..."}}, 0},
      {"\"a\\\"b\\\\\" '\\''", 0, {{H::tkString, "\"a\\\"b\\\\\""}, {H::tkSpace, " "}, {H::tkString, "'\\''"}}, 0},
      {"#define X 1 // note", 0, {{H::tkDirective, "#define X 1 "}, {H::tkComment, "// note"}}, 0},
      {"#define Y \\", 0, {{H::tkDirective, "#define Y \\"}}, H::rsDirective},
      {"  more", H::rsDirective, {{H::tkDirective, "  more"}}, 0},
      {"", H::rsDirective, {}, 0},  // an empty line ends the directive
      {"#include <a> /* c", 0, {{H::tkDirective, "#include <a> "}, {H::tkComment, "/* c"}}, H::rsDirectiveComment},
      {"d */ rest", H::rsDirectiveComment, {{H::tkComment, "d */"}, {H::tkDirective, " rest"}}, 0},
      // A comment closing at the line end does not carry the directive on.
      {"d */", H::rsDirectiveComment, {{H::tkComment, "d */"}}, 0},
      {"/* c */ \\", H::rsDirective, {{H::tkComment, "/* c */"}, {H::tkDirective, " \\"}}, H::rsDirective},
      {"/*/ x", 0, {{H::tkComment, "/*/ x"}}, H::rsAnsiC},
      {"$ @", 0, {{H::tkUnknown, "$"}, {H::tkSpace, " "}, {H::tkUnknown, "@"}}, 0},
  });
}

// A brace after "asm" opens a block that lasts across lines until "}"; without one, the statement
// ends at ";". Inside, words, numbers and commas all report tkAsm, while spaces and comments keep
// their kinds.
TEST(CppHighlighter, AssemblerStatementsAndBlocks) {
  H h;
  // Reported kinds: "asm" and "{" stay themselves, the body is assembler.
  ExpectScans(h, {
      {"asm {", 0, {{H::tkKey, "asm"}, {H::tkSpace, " "}, {H::tkSymbol, "{"}}, H::rsAsmBlock},
      {"mov ax, 1 /* c */", H::rsAsmBlock,
       {{H::tkAsm, "mov"}, {H::tkSpace, " "}, {H::tkAsm, "ax"}, {H::tkAsm, ","}, {H::tkSpace, " "}, {H::tkAsm, "1"},
        {H::tkSpace, " "}, {H::tkComment, "/* c */"}}, H::rsAsmBlock},
      {"} x", H::rsAsmBlock, {{H::tkSymbol, "}"}, {H::tkSpace, " "}, {H::tkIdentifier, "x"}}, 0},
      {"_asm nop; y", 0,
       {{H::tkKey, "_asm"}, {H::tkSpace, " "}, {H::tkAsm, "nop"}, {H::tkSymbol, ";"}, {H::tkSpace, " "},
        {H::tkIdentifier, "y"}}, 0},
  });
  h.ClearRange();
  h.StartLine("asm nop", 0);
  h.NextToken();
  // StartLine stands on "asm", the first step reaches the space and this one "nop".
  h.NextToken();
  EXPECT_EQ(h.TokenAttribute(), h.AsmAttri());
  EXPECT_EQ(h.Capabilities(), 3u);
}

}  // namespace
}  // namespace quarno
