// The scanner pattern on a small language, attributes and their storage, and
// the lookup of a highlighter by file extension.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/base/registry.hpp"
#include "platform/base/string_list.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/viewers/text/sample_highlighter.hpp"
#include "viewers/text/highlighter_list.hpp"
#include "viewers/text/highlighter_lookup.hpp"

namespace quarno {
namespace {

using testing::TCodeSampleHighlighter;
using Kind = TCodeSampleHighlighter::Kind;

// Drives the small sample highlighter and the code around it: cutting a line into tokens, carrying
// a range from one line to the next, attribute events, registry storage, and lookup by file
// extension. Scan turns a whole line into a list of these records, so a test can compare it with
// an expected list in one step. StartLine does not reset the range, so a test must clear or
// restore it before a scan. The registry tests share a fixture that owns the folder behind the
// registry; the lookup tests use a subclass whose name and filter can be chosen.
struct Token {
  int start;
  QString text;
  // Filled straight from Kind constants in the tables, which relies on their implicit conversion
  // to int.
  int kind;
  // Compares all fields, so a field added later joins each comparison by itself.
  bool operator==(const Token&) const = default;
};

// Starts from whatever range the highlighter holds and leaves it in the range the line ended in,
// which callers read afterwards.
std::vector<Token> Scan(TCodeCustomHighlighter& h, const QString& line) {
  std::vector<Token> tokens;
  h.StartLine(line, 0);
  // StartLine already stands on the first token, so each token is read before moving on. An empty
  // line is at its end at once and gives an empty list.
  while (!h.IsLineEnd()) {
    tokens.push_back({h.TokenStart(), h.TokenText(), h.TokenKind()});
    h.NextToken();
  }
  return tokens;
}

TEST(Highlighter, CutsLinesIntoTokens) {
  TCodeSampleHighlighter h;
  struct Case {
    QString line;
    std::vector<Token> tokens;
  };
  // Starts count QChars, not bytes: "BEGIN" fills 0 to 4, so the space is at 5 and "x1" at 6. The
  // accented word is five bytes in UTF-8 but three characters, which puts the space after it at 3.
  // In the quoted case the brace belongs to the string and opens no comment.
  const Case cases[] = {
      {"", {}},
      {"BEGIN x1 End", {{0, "BEGIN", Kind::tkKey}, {5, " ", Kind::tkSpace}, {6, "x1", Kind::tkIdentifier},
                        {8, " ", Kind::tkSpace}, {9, "End", Kind::tkKey}}},
      // A word whose hash lies beyond the table is an identifier.
      {"zzzzzzzzz", {{0, "zzzzzzzzz", Kind::tkIdentifier}}},
      {"'a}' {c} 42", {{0, "'a}'", Kind::tkString}, {4, " ", Kind::tkSpace}, {5, "{c}", Kind::tkComment},
                       {8, " ", Kind::tkSpace}, {9, "42", Kind::tkNumber}}},
      // A 0 character is scanned like any other; the line does not end there.
      {QString("a") + QChar(0) + "end", {{0, "a", Kind::tkIdentifier}, {1, QString(QChar(0)), Kind::tkUnknown},
                                         {2, "end", Kind::tkKey}}},
      {QString::fromUtf8("\xC3\xA9t\xC3\xA9 +"), {{0, QString::fromUtf8("\xC3\xA9t\xC3\xA9"), Kind::tkIdentifier},
                                                  {3, " ", Kind::tkSpace}, {4, "+", Kind::tkUnknown}}},
  };
  for (const auto& c : cases) {
    // One highlighter serves all cases, so a range left open by one would colour the next.
    h.ClearRange();
    EXPECT_EQ(Scan(h, c.line), c.tokens) << c.line.toStdString();
  }
}

TEST(Highlighter, RangesCarryACommentAcrossLines) {
  TCodeSampleHighlighter h;
  h.ClearRange();
  h.StartLine("x { open", 0);
  // The range counts for the next line only once the whole line is scanned; here the brace that
  // opens the comment comes third.
  h.NextToLineEnd();
  EXPECT_EQ(h.RangeState(), TCodeSampleHighlighter::rsComment);
  const TCodeRange saved = h.RangeState();
  // Clearing first proves that the comment state comes from the saved value and not from what the
  // last scan left behind.
  h.ClearRange();
  h.RestoreRange(saved);
  EXPECT_EQ(Scan(h, "still } end"), (std::vector<Token>{{0, "still }", Kind::tkComment},
                                                         {7, " ", Kind::tkSpace},
                                                         {8, "end", Kind::tkKey}}));
  // The brace at index 6 closed the comment, so the next line would start plain.
  EXPECT_EQ(h.RangeState(), 0);
}

TEST(Highlighter, AttributesSortByNameCopyByNameAndFireTheChain) {
  TCodeSampleHighlighter a, b;
  EXPECT_EQ(a.AttributeAt(0)->Name(), "Comment");
  EXPECT_EQ(a.AttributeAt(a.AttributeCount() - 1)->Name(), "String");
  // An index outside 0 to count - 1 gives null.
  EXPECT_EQ(a.AttributeAt(-1), nullptr);
  EXPECT_EQ(a.AttributeAt(a.AttributeCount()), nullptr);
  int fired = 0;
  // The sender is the highlighter, although the change is made on one of its attributes.
  const TCodeMethod listener{&fired, 1, [&](void* sender) {
                               EXPECT_EQ(sender, &a);
                               ++fired;
                             }};
  a.HookAttributeChange(listener);
  b.AttributeByName("String")->SetForeground(clRed);
  a.CopyFrom(b);
  EXPECT_EQ(a.AttributeByName("String")->Foreground(), clRed);
  EXPECT_EQ(fired, 1);  // only the attribute that changed
  a.UnhookAttributeChange(listener);
  a.AttributeByName("String")->SetForeground(clBlue);
  EXPECT_EQ(fired, 1);
  // The default is kept apart from the current colour, so neither the copy nor the later change
  // moves it.
  EXPECT_EQ(a.AttributeByName("String")->DefaultForeground(), clMaroon);
}

class HighlighterRegistry : public ::testing::Test {
 protected:
  // Must stay declared before folder_, which is initialised from it.
  testing::ScratchFolder scratch_{"hl-"};
  std::filesystem::path folder_ = scratch_.Bare();
};

TEST_F(HighlighterRegistry, AttributesRoundTripThroughTheRegistry) {
  TRegistry registry(folder_.string());
  // Two objects, so the values checked in the second can only have come through the registry.
  TCodeSampleHighlighter saved, loaded;
  saved.AttributeByName("Comment")->SetStyle(fsBold | fsUnderline);
  saved.AttributeByName("Number")->SetBackground(clYellow);
  ASSERT_TRUE(saved.SaveAttributesToRegistry(registry, HKEY_CURRENT_USER, "Software\\Quarno\\Sample"));
  ASSERT_TRUE(loaded.LoadAttributesFromRegistry(registry, HKEY_CURRENT_USER, "Software\\Quarno\\Sample"));
  EXPECT_EQ(loaded.AttributeByName("Comment")->Style(), fsBold | fsUnderline);
  EXPECT_EQ(loaded.AttributeByName("Number")->Background(), clYellow);
  EXPECT_FALSE(loaded.LoadAttributesFromRegistry(registry, HKEY_CURRENT_USER, "Software\\Missing"));
}

// The old layout packs an element into one comma-separated string; the new one gives it a key of
// its own with named values. Writes land in the key opened last, so the order of OpenKey and the
// writes matters.
TEST_F(HighlighterRegistry, DevelopmentEnvironmentColoursRefuseBadIndexes) {
  TRegistry registry(folder_.string());
  registry.OpenKey("\\Ide\\Old", true);
  // The letters in the third field become the style, here bold and underline. The sixth field is
  // accepted at 9, while the entries below with 16 and -1 there are refused.
  registry.WriteString("Good", "0,0,BU,0,1,9,3");
  registry.WriteString("TooHigh", "0,0,B,0,0,16,0");
  registry.WriteString("Negative", "0,0,B,0,0,-1,0");
  registry.WriteString("Short", "0,0,B");
  registry.OpenKey("\\Ide\\New\\Good", true);
  registry.WriteInteger("Foreground Color", 12);
  registry.WriteInteger("Background Color", 99);
  for (const char* v : {"Bold", "Italic", "Underline"}) registry.WriteString(v, "False");
  registry.WriteString("Default Foreground", "0");
  registry.WriteString("Default Background", "True");

  TCodeHighlighterAttributes good("Good");
  ASSERT_TRUE(good.LoadFromIdeRegistry(registry, HKEY_CURRENT_USER, "\\Ide\\Old", true));
  EXPECT_EQ(good.Foreground(), clRed);
  EXPECT_EQ(good.Background(), clWindow);
  EXPECT_EQ(good.Style(), fsBold | fsUnderline);
  for (const char* name : {"TooHigh", "Negative", "Short", "Absent"}) {
    TCodeHighlighterAttributes bad(name);
    EXPECT_FALSE(bad.LoadFromIdeRegistry(registry, HKEY_CURRENT_USER, "\\Ide\\Old", true)) << name;
    // A refused entry must not leave a colour behind.
    EXPECT_EQ(bad.Foreground(), clNone) << name;
  }
  // The new layout with a background index beyond the table also fails.
  TCodeHighlighterAttributes fresh("Good");
  EXPECT_FALSE(fresh.LoadFromIdeRegistry(registry, HKEY_CURRENT_USER, "\\Ide\\New", false));
}

// Scans like the sample but reports a chosen language name and filter, the two things the lookup
// goes by. The owner given to it is also what CollectHighlighters searches.
class NamedSample : public TCodeSampleHighlighter {
 public:
  NamedSample(QObject* owner, std::string name, std::string filter)
      : TCodeSampleHighlighter(owner), name_(std::move(name)) {
    SetDefaultFilter(filter);
  }
  std::string LanguageName() const override { return name_; }

 private:
  std::string name_;
};

TEST(HighlighterLookup, FindsByTheFirstOccurrenceOfTheExtension) {
  QObject owner;
  auto* pascal = new NamedSample(&owner, "ObjectPascal", "Pascal|*.pas;*.~pas;*.dpr;*.inc");
  auto* php = new NamedSample(&owner, "PHP", "PHP|*.php;*.inc");
  auto* cpp = new NamedSample(&owner, "C++", "C|*.cpp;*.c;*.h;*.hpp");
  new NamedSample(&owner, "Plain", "no bar here");
  auto* later = new NamedSample(&owner, "PHP", "PHP|*.php3");  // same name: the later child wins
  TStringList list;
  CollectHighlighters(&owner, &list, false);
  // Five children but four names: the two called "PHP" share one entry. Collecting again into the
  // filled list adds none.
  EXPECT_EQ(list.Count(), 4);
  CollectHighlighters(&owner, &list, true);
  EXPECT_EQ(list.Count(), 4);
  // An extension counts only if its first occurrence in the filter is a whole entry. ".c" first
  // occurs inside "*.cpp" and finds nothing, though "*.c" follows; ".h" first occurs as "*.h"
  // itself and is found. ".php" meets only "*.php3", since the later PHP child replaced the one
  // with "*.php".
  const std::pair<const char*, TCodeCustomHighlighter*> cases[] = {
      {".pas", pascal}, {".PAS", pascal}, {".~pas", pascal}, {"pas", pascal}, {".inc", pascal},
      {".php3", later}, {".php", nullptr}, {".h", cpp}, {".c", nullptr}, {"", nullptr}, {".txt", nullptr},
  };
  for (const auto& [ext, want] : cases) EXPECT_EQ(FindHighlighterForExtension(&list, ext), want) << ext;
  (void)php;
  EXPECT_EQ(FindHighlighterForExtension(nullptr, ".pas"), nullptr);
}

TEST(HighlighterList, RegistersEachClassOnce) {
  const auto make = [](QObject* o) -> TCodeCustomHighlighter* { return new TCodeSampleHighlighter(o); };
  // The list is shared by the whole process, so the test checks growth and not a fixed size.
  const std::size_t before = HighlighterClasses().size();
  EXPECT_TRUE(RegisterHighlighter({"TCodeSampleHighlighterForTest", make}));
  EXPECT_FALSE(RegisterHighlighter({"TCodeSampleHighlighterForTest", make}));
  EXPECT_EQ(HighlighterClasses().size(), before + 1);
}

}  // namespace
}  // namespace quarno
