// The keyword-list highlighter: owner-set keywords (ordinal order, any
// case), comment styles switched on and off, and the string delimiter.

#include "platform/base/registry.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/viewers/text/highlighters/scan_table.hpp"
#include "viewers/text/highlighters/general_highlighter.hpp"

namespace quarno {
namespace {

using testing::ExpectScans;
using H = TCodeGeneralHighlighter;
// Plain range for a highlighter whose keywords, comment styles and string delimiter are set by its
// owner. The tests configure an object first and scan afterwards, since the same text gives other
// tokens under other settings. The rest covers keyword order and search, change events, and saving
// to and loading from the registry.
constexpr TCodeRange N = H::rsUnknown;

TEST(GeneralHighlighter, ScansTheScriptLanguage) {
  H h;
  // Has to come before the scans: it supplies the keywords and makes the double quote the string
  // delimiter, so a single quote is an unknown token here. The "(*" style is off, which is why
  // that row falls apart into symbols and words.
  ApplyScriptEditorSettings(h);
  ExpectScans(h, {
      // Words with characters the scanner never takes into a word can never match.
      {"%TEMP% open Open OPEN", N,
       {{H::tkUnknown, "%"}, {H::tkIdentifier, "TEMP"}, {H::tkUnknown, "%"}, {H::tkSpace, " "}, {H::tkKey, "open"},
        {H::tkSpace, " "}, {H::tkKey, "Open"}, {H::tkSpace, " "}, {H::tkKey, "OPEN"}}, N},
      {"(* x *)", N,
       {{H::tkSymbol, "("}, {H::tkUnknown, "*"}, {H::tkSpace, " "}, {H::tkIdentifier, "x"}, {H::tkSpace, " "},
        {H::tkUnknown, "*"}, {H::tkUnknown, ")"}}, N},
      {"{ x } /* y */ // z", N,
       {{H::tkComment, "{ x }"}, {H::tkSpace, " "}, {H::tkComment, "/* y */"}, {H::tkSpace, " "},
        {H::tkComment, "// z"}}, N},
      {"/*/ a", N, {{H::tkComment, "/*/ a"}}, H::rsCComment},
      {"b */ /**/", H::rsCComment, {{H::tkComment, "b */"}, {H::tkSpace, " "}, {H::tkComment, "/**/"}}, N},
      {"{ open", N, {{H::tkComment, "{ open"}}, H::rsPasComment},
      {"still } add", H::rsPasComment, {{H::tkComment, "still }"}, {H::tkSpace, " "}, {H::tkKey, "add"}}, N},
      {"'a' \"b\" \"open", N,
       {{H::tkUnknown, "'"}, {H::tkIdentifier, "a"}, {H::tkUnknown, "'"}, {H::tkSpace, " "}, {H::tkString, "\"b\""},
        {H::tkSpace, " "}, {H::tkString, "\"open"}}, N},
      {"0x1F 1..5 $ff #13", N,
       {{H::tkNumber, "0x1F"}, {H::tkSpace, " "}, {H::tkNumber, "1"}, {H::tkUnknown, "."}, {H::tkUnknown, "."},
        {H::tkNumber, "5"}, {H::tkSpace, " "}, {H::tkNumber, "$ff"}, {H::tkSpace, " "}, {H::tkString, "#13"}}, N},
  });
}

TEST(GeneralHighlighter, StylesAndSwitches) {
  H h;
  h.SetComments({csAnsiStyle, csAsmStyle});
  // Makes the whole "#include x" line one preprocessor token.
  h.SetDetectPreprocessor(true);
  ExpectScans(h, {
      {"(* a", N, {{H::tkComment, "(* a"}}, H::rsAnsi},
      {"*) (.", H::rsAnsi, {{H::tkComment, "*)"}, {H::tkSpace, " "}, {H::tkSymbol, "(."}}, N},
      {"x ; rest", N, {{H::tkIdentifier, "x"}, {H::tkSpace, " "}, {H::tkComment, "; rest"}}, N},
      {"#include x", N, {{H::tkPreprocessor, "#include x"}}, N},
      {"{ /*", N, {{H::tkSymbol, "{"}, {H::tkSpace, " "}, {H::tkSymbol, "/"}, {H::tkUnknown, "*"}}, N},
      {"'it''s'", N, {{H::tkString, "'it'"}, {H::tkString, "'s'"}}, N},
  });
  EXPECT_EQ(h.IdentifierCharsText().size(), 223);
  // Replaces the set instead of adding to it, so "c" drops out.
  h.SetIdentifierChars("ab");
  EXPECT_EQ(h.IdentifierCharsText(), "ab");
  EXPECT_TRUE(h.IsIdentChar(u'a'));
  EXPECT_FALSE(h.IsIdentChar(u'c'));
}

TEST(GeneralHighlighter, KeywordsSortOrdinallySoTheSearchFindsThem) {
  H h;
  // "_" sorts after the letters by code but before them without case: the
  // list must use the order the binary search uses.
  h.SetKeyWords({"a_b", "aab", "abb", "AZ", "a_b", "A[", "ab"});
  // Looks up every word, as a wrong order would make a binary search miss only some of them.
  for (const char* w : {"A_B", "AAB", "abb", "az", "A[", "AB"}) EXPECT_TRUE(h.IsKeywordText(w)) << w;
  EXPECT_FALSE(h.IsKeywordText("ac"));
  EXPECT_EQ(h.KeyWords().size(), 6u);
  int fired = 0;
  h.HookAttributeChange({&fired, 1, [&](void*) { ++fired; }});
  h.SetDetectPreprocessor(false);  // unchanged: no event
  // Fires the one expected event, because a new highlighter starts with some comment styles on.
  h.SetComments({});
  EXPECT_EQ(fired, 1);
}

TEST(GeneralHighlighter, KeywordsTravelThroughTheRegistry) {
  // Declared before the registry that stores its data there, so it is destroyed after it.
  const testing::ScratchFolder folder("general-highlighter-");
  TRegistry registry(folder.Bare());
  H saved;
  saved.SetKeyWords({"beta", "alpha"});
  saved.CommentAttri()->SetForeground(clRed);
  ASSERT_TRUE(saved.SaveToRegistry(registry, HKEY_CURRENT_USER, "Software\\Test\\General"));
  H loaded;
  ASSERT_TRUE(loaded.LoadFromRegistry(registry, HKEY_CURRENT_USER, "Software\\Test\\General"));
  // Given as "beta", "alpha", the keywords come back sorted and in capitals.
  EXPECT_EQ(loaded.KeyWords(), (std::vector<QString>{"ALPHA", "BETA"}));
  EXPECT_EQ(loaded.CommentAttri()->Foreground(), clRed);
  // A key that does not exist is reported by the result, not by an exception.
  EXPECT_FALSE(loaded.LoadFromRegistry(registry, HKEY_CURRENT_USER, "Software\\Test\\Missing"));
}

}  // namespace
}  // namespace quarno
