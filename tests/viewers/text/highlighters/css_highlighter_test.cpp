// Style sheets: property names word by word, colour values, and comments
// across lines.
#include "tests/viewers/text/highlighters/scan_table.hpp"
#include "viewers/text/highlighters/css_highlighter.hpp"

namespace quarno {
namespace {

using testing::ExpectScans;
using H = TCodeCssHighlighter;

TEST(CssHighlighter, ScansLines) {
  H h;
  // A hyphen splits a name, so "font-family" gives two keywords around an unknown token. "#fff" is
  // one number, but "12px" is a number and then a keyword. An opening brace takes the characters
  // directly behind it, as in "{1", and stands alone before a space.
  ExpectScans(h, {
      {"font-family: Arial;", 0,
       {{H::tkKey, "font"}, {H::tkUnknown, "-"}, {H::tkKey, "family"}, {H::tkUnknown, ":"}, {H::tkSpace, " "},
        {H::tkIdentifier, "Arial"}, {H::tkUnknown, ";"}}, 0},
      {"COLOR:#fff 12px", 0,
       {{H::tkKey, "COLOR"}, {H::tkUnknown, ":"}, {H::tkNumber, "#fff"}, {H::tkSpace, " "}, {H::tkNumber, "12"},
        {H::tkKey, "px"}}, 0},
      {"{1 \"a\" 'b'", 0,
       {{H::tkString, "{1"}, {H::tkSpace, " "}, {H::tkUnknown, "\""}, {H::tkIdentifier, "a"}, {H::tkUnknown, "\""},
        {H::tkSpace, " "}, {H::tkString, "'b'"}}, 0},
      {"url(a/b) /**/", 0,
       {{H::tkIdentifier, "url"}, {H::tkSymbol, "("}, {H::tkIdentifier, "a"}, {H::tkSymbol, "/"},
        {H::tkIdentifier, "b"}, {H::tkSymbol, ")"}, {H::tkSpace, " "}, {H::tkComment, "/**/"}}, 0},
      {"p { /* open", 0,
       {{H::tkIdentifier, "p"}, {H::tkSpace, " "}, {H::tkString, "{"}, {H::tkSpace, " "}, {H::tkComment, "/* open"}},
       H::rsComment},
      {"/*", 0, {{H::tkComment, "/*"}}, H::rsComment},
      {"more */top", H::rsComment, {{H::tkComment, "more */"}, {H::tkKey, "top"}}, 0},
  });
}

}  // namespace
}  // namespace quarno
