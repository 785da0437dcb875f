/*
 * Pins down how TStringList stores, orders, parses and writes its items. Tests fill a list through
 * Add, SetText, SetCommaText or a file and read it back as a vector through Items, so content and
 * order are compared together. Sorting, case sensitivity, duplicate handling, the line break and
 * the delimiter characters are settings held by the list. Several tests change a setting halfway,
 * so the order of their statements matters.
 */
#include "platform/base/string_list.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "platform/base/exceptions.hpp"
#include "platform/base/strings.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

// Reads through Count and the index operator alone, so it works for whatever TStrings is passed
// and leaves the list unchanged.
std::vector<std::string> Items(const TStrings& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

using V = std::vector<std::string>;

TEST(StringList, EditingAndIndexErrors) {
  TStringList list;
  EXPECT_EQ(list.Add("b"), 0);
  EXPECT_EQ(list.Add("c"), 1);
  list.Insert(0, "a");
  // An index equal to Count is allowed and appends: three items, index 3.
  list.Insert(3, "d");
  EXPECT_EQ(Items(list), (V{"a", "b", "c", "d"}));
  list.Delete(1);
  // Deleting "b" left a, c, d; swapping the ends gives d, c, a.
  list.Exchange(0, 2);
  EXPECT_EQ(Items(list), (V{"d", "c", "a"}));
  // The target index counts after the removal: taking out "d" leaves c, a, and index 2 is then the
  // end.
  list.Move(0, 2);
  EXPECT_EQ(Items(list), (V{"c", "a", "d"}));
  list.SetStrings(1, "A2");
  EXPECT_EQ(list.Strings(1), "A2");

  EXPECT_THROW(list[3], EStringListError);
  EXPECT_THROW(list.Delete(-1), EStringListError);
  // With three items, index 3 would still append; 5 lies beyond that.
  EXPECT_THROW(list.Insert(5, "x"), EStringListError);
  try {
    list.Get(7);
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (7)");
  }
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, IndexOfIsCaseInsensitiveUnlessAsked) {
  TStringList list;
  list.SetText("Alpha\nBETA\n\xC9t\xE9\n");
  EXPECT_EQ(list.IndexOf("beta"), 1);
  // Case folding covers 8-bit letters too: 0xE9 and 0xC9 are the small and capital form of one
  // letter.
  EXPECT_EQ(list.IndexOf("\xE9T\xC9"), 2);
  EXPECT_EQ(list.IndexOf("gamma"), -1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("beta"), -1);
  EXPECT_EQ(list.IndexOf("BETA"), 1);
}

TEST(StringList, ObjectsTravelWithTheirStrings) {
  int a = 1, b = 2, c = 3;
  TStringList list;
  list.AddObject("c", &c);
  list.AddObject("a", &a);
  list.AddObject("b", &b);
  // Turning sorting on reorders the items already present, and the pointers must move with them:
  // &c was added first and ends at index 2.
  list.SetSorted(true);
  EXPECT_EQ(Items(list), (V{"a", "b", "c"}));
  EXPECT_EQ(list.Objects(0), &a);
  EXPECT_EQ(list.Objects(2), &c);
  EXPECT_EQ(list.IndexOfObject(&b), 1);

  // The copy takes over the sorted flag and the same pointers; the objects themselves are not
  // duplicated.
  TStringList copy(list);
  EXPECT_TRUE(copy.Sorted());
  EXPECT_EQ(copy.Objects(1), &b);
}

TEST(StringListSorted, DuplicatesRule) {
  TStringList list;
  list.SetSorted(true);
  // Equality follows the list's case rule, so "apple" meets "Apple", and the spelling stored first
  // stays.
  for (const char* s : {"pear", "Apple", "fig", "apple"}) list.Add(s);
  // dupIgnore (the default): the second "apple" is dropped; Add returns the old index.
  EXPECT_EQ(Items(list), (V{"Apple", "fig", "pear"}));
  EXPECT_EQ(list.Add("FIG"), 1);
  EXPECT_EQ(list.Count(), 3);

  list.Duplicates = dupError;
  try {
    list.Add("PEAR");
    FAIL() << "no exception";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "String list does not allow duplicates");
  }
  EXPECT_EQ(list.Count(), 3);

  list.Duplicates = dupAccept;
  list.Add("fig");
  EXPECT_EQ(Items(list), (V{"Apple", "fig", "fig", "pear"}));
  int index = -1;
  EXPECT_TRUE(list.Find("FIG", index));
  EXPECT_EQ(index, 1);  // the first of the equal ones
  EXPECT_FALSE(list.Find("grape", index));
  EXPECT_EQ(index, 3);  // where it would go
  EXPECT_EQ(list.IndexOf("PEAR"), 3);

  // A sorted list keeps its order: no insert or overwrite at a position.
  EXPECT_THROW(list.Insert(0, "zz"), EStringListError);
  EXPECT_THROW(list.SetStrings(0, "zz"), EStringListError);
}

TEST(StringListSorted, CaseSensitiveSortAndCustomSort) {
  TStringList list;
  list.SetCommaText("b,B,a,A");
  list.SetCaseSensitive(true);
  // Case-sensitive order goes by byte value, so capitals come before small letters.
  list.Sort();
  EXPECT_EQ(Items(list), (V{"A", "B", "a", "b"}));

  // The comparison receives two indexes into the list, not two strings. Passing j before i turns
  // the ascending result of CompareStr into a descending order.
  list.CustomSort([](const TStringList& l, int i, int j) {
    return CompareStr(std::string(1, l[j][0]), std::string(1, l[i][0]));  // descending
  });
  EXPECT_EQ(Items(list), (V{"b", "a", "B", "A"}));
  EXPECT_FALSE(list.Sorted());
}

TEST(StringListNameValue, NamesValuesAndUpdates) {
  TStringList list;
  list.SetText("Path=/usr/bin\nkey=a=b\nflag\n=empty\n");
  EXPECT_EQ(list.Names(0), "Path");
  EXPECT_EQ(list.Values("PATH"), "/usr/bin");
  EXPECT_EQ(list.Values("key"), "a=b");  // split at the first '=' only
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.ValueFromIndex(2), "");  // no separator, no value
  // An empty result does not tell a line without a separator from an absent name, and IndexOfName
  // gives -1 for "flag" as well.
  EXPECT_EQ(list.Values("flag"), "");
  EXPECT_EQ(list.Values("missing"), "");
  EXPECT_EQ(list.IndexOfName("KEY"), 1);
  EXPECT_EQ(list.IndexOfName("flag"), -1);

  list.SetValues("path", "/bin");  // keeps the position, takes the given name
  EXPECT_EQ(list[0], "path=/bin");
  list.SetValues("new", "1");
  EXPECT_EQ(list[list.Count() - 1], "new=1");
  list.SetValues("key", "");  // an empty value removes the pair
  EXPECT_EQ(list.IndexOfName("key"), -1);
  list.SetValueFromIndex(0, "/sbin");
  EXPECT_EQ(list[0], "path=/sbin");

  list.NameValueSeparator = ':';
  list.SetValues("host", "x");
  EXPECT_EQ(list.Values("HOST"), "x");
}

TEST(StringListNameValue, SortedListReinsertsChangedPair) {
  TStringList list;
  list.SetSorted(true);
  list.Add("b=2");
  list.Add("a=1");
  // Overwriting by position is refused on a sorted list, yet an update by name must work and leave
  // the order intact: a=1 becomes a=9 and still comes first.
  list.SetValues("a", "9");
  list.SetValues("c", "3");
  EXPECT_EQ(Items(list), (V{"a=9", "b=2", "c=3"}));
}

TEST(StringListText, SplitsAnyLineBreakAndJoinsWithLineBreak) {
  struct Case {
    const char* text;
    V lines;
  };
  // A break ends a line rather than separating two: a final break adds no empty item, while "\n"
  // alone holds one empty line. CR LF counts as a single break.
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"\n", {""}},
      {"a\n\r", {"a", ""}},  // LF then a lone CR: two breaks
      {"mixed\r\nends\nhere\r", {"mixed", "ends", "here"}},
  };
  for (const Case& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(Items(list), c.lines) << c.text;
  }
  TStringList list;
  list.SetText("a\r\nb");
  // The line break follows the last line too, so a text that had no final break gains one.
  EXPECT_EQ(list.Text(), "a\nb\n");
  list.LineBreak = "\r\n";
  EXPECT_EQ(list.Text(), "a\r\nb\r\n");
}

TEST(StringListDelimited, CommaTextQuoting) {
  struct Case {
    V items;
    const char* text;
  };
  // Items with a blank, tab, comma or quote are quoted, and inner quotes are doubled. A lone empty
  // item is written as two quotes, since an empty text already means a list without items; between
  // other items it needs none.
  const Case cases[] = {
      {{"a", "b", "c"}, "a,b,c"},
      {{"with space", "x"}, "\"with space\",x"},
      {{"a,b"}, "\"a,b\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"tab\there"}, "\"tab\there\""},
      {{""}, "\"\""},
      {{"a", "", "b"}, "a,,b"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    TStringList list;
    for (const auto& s : c.items) list.Add(s);
    EXPECT_EQ(list.CommaText(), c.text);
    TStringList back;
    back.SetCommaText(c.text);
    EXPECT_EQ(Items(back), c.items) << c.text;
  }
}

TEST(StringListDelimited, ReadingRules) {
  struct Case {
    const char* text;
    V items;
  };
  // These texts are only read, because writing the items back can give another form: "a b c" would
  // become a,b,c. A quote that is never closed runs to the end of the text.
  const Case cases[] = {
      {"a b c", {"a", "b", "c"}},                      // unquoted blanks separate
      {"  a , b  ", {"a", "b"}},   {"a,", {"a", ""}},  // trailing delimiter adds an empty item
      {"\"x y\",z", {"x y", "z"}}, {"\"un,closed", {"un,closed"}},
      {"\"a\"\"b\"", {"a\"b"}},    {",a", {"", "a"}},
  };
  for (const Case& c : cases) {
    TStringList list;
    list.SetCommaText(c.text);
    EXPECT_EQ(Items(list), c.items) << c.text;
  }
}

TEST(StringListDelimited, OwnDelimiterQuoteAndStrictMode) {
  TStringList list;
  list.Delimiter = ';';
  list.QuoteChar = '\'';
  // Without strict mode the unquoted blank in "a b" separates as well, and the doubled quote in
  // 'it''s' stands for one.
  list.SetDelimitedText("a b;'c;d';'it''s'");
  EXPECT_EQ(Items(list), (V{"a", "b", "c;d", "it's"}));
  EXPECT_EQ(list.DelimitedText(), "a;b;'c;d';'it''s'");

  // Strict mode splits at the delimiter alone, so blanks belong to the items and no longer call
  // for quotes on writing.
  list.StrictDelimiter = true;
  list.SetDelimitedText("a b; c ");
  EXPECT_EQ(Items(list), (V{"a b", " c "}));
  EXPECT_EQ(list.DelimitedText(), "a b; c ");
  // CommaText keeps its own rules and leaves the list's settings alone.
  EXPECT_EQ(list.CommaText(), "\"a b\",\" c \"");
  list.SetCommaText("x,y");
  EXPECT_EQ(list.Delimiter, ';');
  EXPECT_TRUE(list.StrictDelimiter);
}

TEST(StringListFiles, LoadAcceptsCrlfAndLfSaveWritesLineBreak) {
  std::istringstream in("one\r\ntwo\nthree");
  TStringList list;
  list.LoadFromStream(in);
  EXPECT_EQ(Items(list), (V{"one", "two", "three"}));

  const testing::ScratchFolder dir("string-list-");
  const std::string path = dir / "list.txt";
  // Loading dropped the breaks themselves, so the mixed endings read above are saved uniformly as
  // the one set here, also after "three".
  list.LineBreak = "\r\n";
  list.SaveToFile(path);
  EXPECT_EQ(testing::ReadFile(path), "one\r\ntwo\r\nthree\r\n");
  TStringList again;
  again.LoadFromFile(path);
  EXPECT_EQ(Items(again), Items(list));

  EXPECT_THROW(again.LoadFromFile(dir / "absent.txt"), EFOpenError);
  EXPECT_THROW(again.SaveToFile(dir / "no/such/dir.txt"), EFCreateError);
  EXPECT_EQ(Items(again), Items(list));  // a failed load leaves the list as it was
}

TEST(StringList, AssignAndAddStrings) {
  TStringList source;
  source.SetCommaText("x,y");
  source.LineBreak = "\r\n";
  TStringList target;
  target.Add("old");
  // Assign drops the old item and takes over LineBreak along with the items, whereas AddStrings
  // appends.
  target.Assign(source);
  EXPECT_EQ(Items(target), (V{"x", "y"}));
  EXPECT_EQ(target.LineBreak, "\r\n");
  target.AddStrings(target);  // adding itself doubles, and ends
  EXPECT_EQ(Items(target), (V{"x", "y", "x", "y"}));
}

}  // namespace
}  // namespace quarno
