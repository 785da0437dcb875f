// Perl: special variables, the four kinds of listed words (case-sensitive),
// numbers and operators; nothing spans lines.
#include "tests/viewers/text/highlighters/scan_table.hpp"
#include "viewers/text/highlighters/perl_highlighter.hpp"

namespace quarno {
namespace {

using testing::ExpectScans;
using H = TCodePerlHighlighter;

// Words are matched in exact case, so "$ARGV" is a special variable but "$argv" a plain
// identifier, and "Print" is no keyword. Every row starts and ends in range 0, even the one with
// an unclosed string, which simply runs to the end of its line.
TEST(PerlHighlighter, ScansLines) {
  H h;
  // An exponent sign does not belong to the number here: "1e-5" splits into "1e", "-" and "5". A
  // dot starts a number only before a digit, as ".5" against ".y" shows. After "m" the pattern is
  // scanned as ordinary symbols and words. A backslash protects a double quote but not a single
  // one, so 'c\' is complete.
  ExpectScans(h, {
      {"$_ $0 $@ $/ $^W $^", 0,
       {{H::tkVariable, "$_"}, {H::tkSpace, " "}, {H::tkVariable, "$0"}, {H::tkSpace, " "}, {H::tkVariable, "$@"},
        {H::tkSpace, " "}, {H::tkVariable, "$/"}, {H::tkSpace, " "}, {H::tkVariable, "$^W"}, {H::tkSpace, " "},
        {H::tkVariable, "$^"}}, 0},
      {"$ARGV $argv @INC %INC", 0,
       {{H::tkVariable, "$ARGV"}, {H::tkSpace, " "}, {H::tkIdentifier, "$argv"}, {H::tkSpace, " "},
        {H::tkVariable, "@INC"}, {H::tkSpace, " "}, {H::tkVariable, "%INC"}}, 0},
      {"use strict;", 0, {{H::tkKey, "use"}, {H::tkSpace, " "}, {H::tkPragma, "strict"}, {H::tkSymbol, ";"}}, 0},
      {"$a ne $b Print", 0,
       {{H::tkIdentifier, "$a"}, {H::tkSpace, " "}, {H::tkOperator, "ne"}, {H::tkSpace, " "}, {H::tkIdentifier, "$b"},
        {H::tkSpace, " "}, {H::tkIdentifier, "Print"}}, 0},
      {"0x1F 1_000 1e-5", 0,
       {{H::tkNumber, "0x1F"}, {H::tkSpace, " "}, {H::tkNumber, "1_000"}, {H::tkSpace, " "}, {H::tkNumber, "1e"},
        {H::tkSymbol, "-"}, {H::tkNumber, "5"}}, 0},
      {"... 1..10 .5 .y", 0,
       {{H::tkSymbol, "..."}, {H::tkSpace, " "}, {H::tkNumber, "1"}, {H::tkSymbol, ".."}, {H::tkNumber, "10"},
        {H::tkSpace, " "}, {H::tkNumber, ".5"}, {H::tkSpace, " "}, {H::tkSymbol, "."}, {H::tkIdentifier, "y"}}, 0},
      {"m/ab/ <=> **=", 0,
       {{H::tkKey, "m"}, {H::tkSymbol, "/"}, {H::tkIdentifier, "ab"}, {H::tkSymbol, "/"}, {H::tkSpace, " "},
        {H::tkSymbol, "<=>"}, {H::tkSpace, " "}, {H::tkSymbol, "**="}}, 0},
      {"% x= x", 0,
       {{H::tkIdentifier, "%"}, {H::tkSpace, " "}, {H::tkSymbol, "x="}, {H::tkSpace, " "}, {H::tkSymbol, "x"}}, 0},
      {"\"a\\\"b\" 'c\\' # note", 0,
       {{H::tkString, "\"a\\\"b\""}, {H::tkSpace, " "}, {H::tkString, "'c\\'"}, {H::tkSpace, " "},
        {H::tkComment, "# note"}}, 0},
      {"\"open `", 0, {{H::tkString, "\"open `"}}, 0},
      {"`", 0, {{H::tkUnknown, "`"}}, 0},
  });
  // The dollar sign is part of a word, in line with "$a" being scanned as one token.
  EXPECT_TRUE(h.IsIdentChar(u'$'));
}

}  // namespace
}  // namespace quarno
