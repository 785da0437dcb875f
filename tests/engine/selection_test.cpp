// Marking members, filtering the member list and finding members by name.
#include <gtest/gtest.h>

#include "engine/ark_dir.hpp"

namespace quarno {
namespace {

ContentType Member(const std::string& path, const std::string& name, const std::string& archive) {
  ContentType member;
  member.Path = path;
  member.Name = name;
  member.Archive = archive;
  return member;
}

class SelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.SetArchiveName("/x/a.zip");
    engine.AddArchive("/x/b.zip");
    engine.Contents = {Member("", "a.txt", "/x/a.zip"), Member("", "b.doc", "/x/a.zip"),
                       Member("", "c.txt", "/x/a.zip"), Member("docs\\", "d.txt", "/x/a.zip"),
                       Member("", "a.txt", "/x/b.zip")};
    engine.ContentCount = 5;
    engine.FullContents = engine.Contents;
    engine.FullContentCount = 5;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < engine.ContentCount; ++i) names.push_back(engine.Contents[i].FullName());
    return names;
  }
  TArkDir engine;
};

TEST_F(SelectionTest, FilterByMaskKeepsMatchesInReverseOrderFromTheFullList) {
  engine.FilterByMask("*.txt", false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "docs\\d.txt", "c.txt", "a.txt"}));
  EXPECT_EQ(engine.FullContentCount, 5);
  engine.FilterByMask("*.doc", false);  // starts again from all members
  EXPECT_EQ(Names(), std::vector<std::string>{"b.doc"});
  engine.FilterByMask("DOCS\\*.TXT", true);
  EXPECT_EQ(Names(), std::vector<std::string>{"docs\\d.txt"});
  engine.FilterByMask("*.txt", true);  // the root folder only
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "c.txt", "a.txt"}));
  engine.FilterByMask("*.none", false);
  EXPECT_EQ(engine.ContentCount, 0);
}

// After a listing the whole list is the shown list itself; the first filter must
// keep the whole list before it narrows the shown one, and marks made on the
// shown list do not come back with it.
TEST_F(SelectionTest, FilterAfterAListingKeepsTheWholeListUnmarked) {
  engine.FullContents.ShareShown();
  EXPECT_TRUE(engine.FullContents.SharesShown());
  EXPECT_EQ(engine.FullContents[3].FullName(), "docs\\d.txt");
  engine.SelectAll();
  engine.FilterByMask("*.doc", false);
  EXPECT_EQ(Names(), std::vector<std::string>{"b.doc"});
  EXPECT_FALSE(engine.FullContents.SharesShown());
  engine.FilterByMask("*", false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "docs\\d.txt", "c.txt", "b.doc", "a.txt"}));
  EXPECT_EQ(engine.SelectedCount(), 0);
  ASSERT_EQ(engine.FullContents.size(), 5u);
  EXPECT_EQ(engine.FullContents[4].Archive, "/x/b.zip");
  // The next listing makes the shown list the whole list again.
  engine.ClearArchiveList();
  EXPECT_TRUE(engine.FullContents.SharesShown());
  EXPECT_EQ(engine.FullContents.size(), engine.Contents.size());
}

TEST_F(SelectionTest, SelectByMaskByNameAndByIndex) {
  engine.SelectByMask("*.TXT", "/x/a.zip");
  EXPECT_EQ(engine.SelectedCount(), 3);
  EXPECT_EQ(engine.SelectedCountIn("/x/b.zip"), 0);
  engine.SelectByMask("a.*", "");  // any archive; marks made earlier stay
  EXPECT_EQ(engine.SelectedCount(), 4);
  engine.SelectNone();
  EXPECT_EQ(engine.SelectedCount(), 0);

  engine.SelectByName("docs\\d.txt", "/x/a.zip");
  EXPECT_TRUE(engine.Contents[3].Selected);
  EXPECT_EQ(engine.SelectedCount(), 1);
  engine.SelectByName("DOCS\\d.txt", "/x/a.zip");  // exact comparison
  engine.SelectByName("a.txt", "/x/c.zip");
  EXPECT_EQ(engine.SelectedCount(), 1);
  engine.SelectAll();
  EXPECT_EQ(engine.SelectedCount(), 5);

  // By place: marks made earlier stay, places outside the list are passed by.
  engine.SelectNone();
  engine.SelectByIndex({4, 1, -1, 5, 1});
  EXPECT_EQ(engine.SelectedCount(), 2);
  EXPECT_TRUE(engine.Contents[1].Selected);
  EXPECT_TRUE(engine.Contents[4].Selected);
}

TEST_F(SelectionTest, FindMemberIndexIgnoresCaseAndTakesTheLast) {
  engine.Contents.push_back(Member("DOCS\\", "D.TXT", "/x/a.zip"));
  engine.ContentCount = 6;
  EXPECT_EQ(engine.FindMemberIndex("/X/A.ZIP", "docs\\d.txt"), 5);
  EXPECT_EQ(engine.FindMemberIndex("/x/b.zip", "a.txt"), 4);
  EXPECT_EQ(engine.FindMemberIndex("/x/b.zip", "b.doc"), -1);
}

}  // namespace
}  // namespace quarno
