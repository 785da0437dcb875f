// The text form of form files: the two keywords, strings with doubled
// quotes, numbers, and "{ }" comments across lines.
#include "tests/viewers/text/highlighters/scan_table.hpp"
#include "viewers/text/highlighters/dfm_highlighter.hpp"

namespace quarno {
namespace {

using testing::ExpectScans;
using H = TCodeDfmHighlighter;
// Plain range in which most rows start and end; only an open brace comment leaves another one. The
// rows check that form text is cut into the right tokens and that such a comment resumes on the
// next line.
constexpr TCodeRange N = H::rsUnknown;

// Keywords match as whole words in any case, so "endless" and "objects" stay identifiers. A
// doubled quote stays inside its string, and "#13" after it is a second string token. A number
// takes one dot and then stops, giving "1." and "5", but leaves two dots in a row as symbols.
// Outside a comment "}" is an identifier.
TEST(DfmHighlighter, ScansLines) {
  H h;
  ExpectScans(h, {
      {"object Form1: TForm1", N,
       {{H::tkKey, "object"}, {H::tkSpace, " "}, {H::tkIdentifier, "Form1"}, {H::tkUnknown, ":"}, {H::tkSpace, " "},
        {H::tkIdentifier, "TForm1"}}, N},
      {"END End endless objects OBJECT", N,
       {{H::tkKey, "END"}, {H::tkSpace, " "}, {H::tkKey, "End"}, {H::tkSpace, " "}, {H::tkIdentifier, "endless"},
        {H::tkSpace, " "}, {H::tkIdentifier, "objects"}, {H::tkSpace, " "}, {H::tkKey, "OBJECT"}}, N},
      {"Caption = 'It''s'#13", N,
       {{H::tkIdentifier, "Caption"}, {H::tkSpace, " "}, {H::tkSymbol, "="}, {H::tkSpace, " "},
        {H::tkString, "'It''s'"}, {H::tkString, "#13"}}, N},
      {"1.5 2..3 $FF", N,
       {{H::tkNumber, "1."}, {H::tkNumber, "5"}, {H::tkSpace, " "}, {H::tkNumber, "2"}, {H::tkSymbol, "."},
        {H::tkSymbol, "."}, {H::tkNumber, "3"}, {H::tkSpace, " "}, {H::tkNumber, "$FF"}}, N},
      {"{ note", N, {{H::tkComment, "{ note"}}, H::rsComment},
      {"}x", H::rsComment, {{H::tkComment, "}"}, {H::tkIdentifier, "x"}}, N},
      {"} + \"", N, {{H::tkIdentifier, "}"}, {H::tkSpace, " "}, {H::tkUnknown, "+"}, {H::tkSpace, " "},
                     {H::tkUnknown, "\""}}, N},
  });
}

}  // namespace
}  // namespace quarno
