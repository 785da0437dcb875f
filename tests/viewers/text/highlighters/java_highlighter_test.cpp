// Java: case-sensitive keywords, longest-match operators, escapes in strings
// and documentation comments across lines.
#include "tests/viewers/text/highlighters/scan_table.hpp"
#include "viewers/text/highlighters/java_highlighter.hpp"

namespace quarno {
namespace {

using testing::ExpectScans;
using H = TCodeJavaHighlighter;
// Short form of the range outside comments, used as start and end in most rows below.
constexpr TCodeRange N = H::rsNone;

// Each row states its own starting range, so a continued comment is tested by passing rsDocument
// in rather than by relying on the row before. Keywords must match in case: "Class" is an
// identifier, "class" a key. A number takes in a minus sign, which makes "1-2" one token just like
// "1e-5", but it stops before two dots, so "1..2" gives four tokens.
TEST(JavaHighlighter, ScansLines) {
  H h;
  ExpectScans(h, {
      {"Class class $value", N,
       {{H::tkIdentifier, "Class"}, {H::tkSpace, " "}, {H::tkKey, "class"}, {H::tkSpace, " "},
        {H::tkIdentifier, "$value"}}, N},
      {"a>>>=b<<c", N,
       {{H::tkIdentifier, "a"}, {H::tkSymbol, ">>>="}, {H::tkIdentifier, "b"}, {H::tkSymbol, "<<"},
        {H::tkIdentifier, "c"}}, N},
      {"1e-5 1-2 0xFFL 1..2", N,
       {{H::tkNumber, "1e-5"}, {H::tkSpace, " "}, {H::tkNumber, "1-2"}, {H::tkSpace, " "}, {H::tkNumber, "0xFFL"},
        {H::tkSpace, " "}, {H::tkNumber, "1"}, {H::tkSymbol, "."}, {H::tkSymbol, "."}, {H::tkNumber, "2"}}, N},
      {"\"a\\\"b\" 'x' a, b", N,
       {{H::tkString, "\"a\\\"b\""}, {H::tkSpace, " "}, {H::tkString, "'x'"}, {H::tkSpace, " "},
        {H::tkIdentifier, "a"}, {H::tkSymbol, ","}, {H::tkSpace, " "}, {H::tkIdentifier, "b"}}, N},
      {"@Override #", N, {{H::tkInvalid, "@"}, {H::tkIdentifier, "Override"}, {H::tkSpace, " "}, {H::tkInvalid, "#"}}, N},
      {"/** doc", N, {{H::tkDocument, "/** doc"}}, H::rsDocument},
      {" * more */ x", H::rsDocument, {{H::tkDocument, " * more */"}, {H::tkSpace, " "}, {H::tkIdentifier, "x"}}, N},
      {"/* c", N, {{H::tkComment, "/* c"}}, H::rsComment},
      {"/**/", N, {{H::tkDocument, "/**/"}}, H::rsDocument},  // the opener takes three characters
      {"// line", N, {{H::tkComment, "// line"}}, N},
      {"\\", N, {{H::tkUnknown, "\\"}}, N},
  });
  // Clearing must lead to the same range that the rows treat as the neutral start.
  h.ClearRange();
  EXPECT_EQ(h.RangeState(), N);
}

}  // namespace
}  // namespace quarno
