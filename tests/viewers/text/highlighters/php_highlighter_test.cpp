// PHP: variables, operators, numbers, and strings and comments across lines.
#include "tests/viewers/text/highlighters/scan_table.hpp"
#include "viewers/text/highlighters/php_highlighter.hpp"

namespace quarno {
namespace {

using testing::ExpectScans;
using H = TCodePHPHighlighter;

// Block comments and both kinds of string can be resumed, each through its own range, and a row
// that starts inside one must first reach its closing mark before normal scanning returns. From
// rsSingleString, "it's" therefore closes at the quote and leaves "s" as an identifier.
TEST(PHPHighlighter, ScansLines) {
  H h;
  // A backslash protects a quote inside double quotes, also on a continued line, but 'a\' ends at
  // its second quote and leaves range 0. Numbers take in a minus sign, so "5-3" is one token.
  // Keywords match in any case but only as whole words: "ECHO" is a key, "echo2" is not.
  ExpectScans(h, {
      {"$name_1 $ @f", 0,
       {{H::tkVariable, "$name_1"}, {H::tkSpace, " "}, {H::tkVariable, "$"}, {H::tkSpace, " "},
        {H::tkInvalidSymbol, "@"}, {H::tkIdentifier, "f"}}, 0},
      {"0x1F 10L 5-3 1..2", 0,
       {{H::tkNumber, "0x1F"}, {H::tkSpace, " "}, {H::tkNumber, "10L"}, {H::tkSpace, " "}, {H::tkNumber, "5-3"},
        {H::tkSpace, " "}, {H::tkNumber, "1"}, {H::tkSymbol, "."}, {H::tkSymbol, "."}, {H::tkNumber, "2"}}, 0},
      {"\"say \\\"hi\\\"\" 'a\\'", 0,
       {{H::tkString, "\"say \\\"hi\\\"\""}, {H::tkSpace, " "}, {H::tkString, "'a\\'"}}, 0},
      {"a<<=b=>c", 0,
       {{H::tkIdentifier, "a"}, {H::tkSymbol, "<<="}, {H::tkIdentifier, "b"}, {H::tkSymbol, "=>"},
        {H::tkIdentifier, "c"}}, 0},
      {"echo ECHO echo2 # note", 0,
       {{H::tkKey, "echo"}, {H::tkSpace, " "}, {H::tkKey, "ECHO"}, {H::tkSpace, " "}, {H::tkIdentifier, "echo2"},
        {H::tkSpace, " "}, {H::tkComment, "# note"}}, 0},
      {"x /* open", 0, {{H::tkIdentifier, "x"}, {H::tkSpace, " "}, {H::tkComment, "/* open"}}, H::rsComment},
      {"done */ y", H::rsComment, {{H::tkComment, "done */"}, {H::tkSpace, " "}, {H::tkIdentifier, "y"}}, 0},
      {"$s = \"first", 0,
       {{H::tkVariable, "$s"}, {H::tkSpace, " "}, {H::tkSymbol, "="}, {H::tkSpace, " "}, {H::tkString, "\"first"}},
       H::rsDoubleString},
      {"sec\\\"ond\" ;", H::rsDoubleString,
       {{H::tkString, "sec\\\"ond\""}, {H::tkSpace, " "}, {H::tkSymbol, ";"}}, 0},
      {"it's", H::rsSingleString, {{H::tkString, "it'"}, {H::tkIdentifier, "s"}}, 0},
      {"\\`", 0, {{H::tkUnknown, "\\"}, {H::tkUnknown, "`"}}, 0},
  });
}

}  // namespace
}  // namespace quarno
