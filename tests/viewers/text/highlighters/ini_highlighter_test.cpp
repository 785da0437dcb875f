// INI files: what a character means depends on whether it starts the line.
#include "tests/viewers/text/highlighters/scan_table.hpp"
#include "viewers/text/highlighters/ini_highlighter.hpp"

namespace quarno {
namespace {

using testing::ExpectScans;
using H = TCodeIniHighlighter;

// Each row pins what a position in the line does to a character, and both ranges are 0 in every
// row because nothing carries over. The key is taken whole up to the equals sign, so "9lives" is
// one token despite its digit. In a value, letters come out one per token: "Jo" gives "J" and "o".
// A leading space is enough to turn "[I]" into three text tokens, while an unclosed section or
// string runs to the end of its line.
TEST(IniHighlighter, ScansLines) {
  H h;
  ExpectScans(h, {
      {"name=Jo 42", 0,
       {{H::tkKey, "name"}, {H::tkSymbol, "="}, {H::tkText, "J"}, {H::tkText, "o"}, {H::tkSpace, " "},
        {H::tkNumber, "42"}}, 0},
      {"[Section] ; note", 0,
       {{H::tkSection, "[Section]"}, {H::tkSpace, " "}, {H::tkText, ";"}, {H::tkSpace, " "}, {H::tkText, "n"},
        {H::tkText, "o"}, {H::tkText, "t"}, {H::tkText, "e"}}, 0},
      {" [I]", 0, {{H::tkSpace, " "}, {H::tkText, "["}, {H::tkText, "I"}, {H::tkText, "]"}}, 0},
      {"; comment", 0, {{H::tkComment, "; comment"}}, 0},
      {"no equals here", 0, {{H::tkKey, "no equals here"}}, 0},
      {"9lives=1.5e3", 0, {{H::tkKey, "9lives"}, {H::tkSymbol, "="}, {H::tkNumber, "1.5e3"}}, 0},
      {"path='C:\\x'", 0, {{H::tkKey, "path"}, {H::tkSymbol, "="}, {H::tkString, "'C:\\x'"}}, 0},
      {"[open", 0, {{H::tkSection, "[open"}}, 0},
      {"a=\"unclosed", 0, {{H::tkKey, "a"}, {H::tkSymbol, "="}, {H::tkString, "\"unclosed"}}, 0},
  });
}

// Identifiers have no attribute here, so a caller of DefaultAttribute must cope with null.
TEST(IniHighlighter, DefaultsAndAttributes) {
  H h;
  EXPECT_EQ(h.LanguageName(), "INI files");
  EXPECT_EQ(h.DefaultAttribute(daIdentifier), nullptr);
  EXPECT_EQ(h.DefaultAttribute(daKeyword), h.KeyAttri());
  EXPECT_EQ(h.CommentAttri()->Foreground(), clGreen);
  EXPECT_EQ(h.AttributeAt(0)->Name(), "Comment");
}

}  // namespace
}  // namespace quarno
