// The shared rules that turn a back-end's entry into a member record: name and
// folder cut from the stored name whatever its separators, and one copy of a
// folder's name for the members listed one after another in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/adapters/member_filling.hpp"
#include "engine/ark_dir.hpp"

namespace quarno::testing {
namespace {

TEST(MemberFillingTest, NameAndFolderComeFromTheStoredNameInAnyOrder) {
  struct Case {
    const char* stored;
    const char* name;
    const char* path;
  };
  // Folders change back and forth, with either separator: a member never keeps
  // the folder of the one before it.
  const std::vector<Case> cases = {
      {"a/b/x.txt", "x.txt", "a\\b\\"},  {"a\\b\\y.txt", "y.txt", "a\\b\\"},
      {"a/c/z.txt", "z.txt", "a\\c\\"},  {"top.txt", "top.txt", ""},
      {"a/b/w.txt", "w.txt", "a\\b\\"},  {"a/b\\v.txt", "v.txt", "a\\b\\"},
      {"a/bb/u.txt", "u.txt", "a\\bb\\"}, {"A/B/t.txt", "t.txt", "A\\B\\"},
      {"folder/", "", "folder\\"},
  };
  TArkDir engine;
  for (const Case& c : cases) {
    MemberFacts facts;
    facts.StoredName = c.stored;
    const ContentType member = FillMember(engine, facts, "/tmp/a.zip");
    EXPECT_EQ(member.Name, c.name) << c.stored;
    EXPECT_EQ(member.Path, c.path) << c.stored;
  }
  EXPECT_GE(engine.FolderList.IndexOf("a\\c\\"), 0);
  EXPECT_GE(engine.FolderList.IndexOf("a\\bb\\"), 0);
}

TEST(MemberFillingTest, MembersOfOneFolderShareOneCopyOfItsName) {
  TArkDir engine;
  std::vector<ContentType> members;
  for (const char* stored : {"docs/one.txt", "docs\\two.txt", "docs/three.txt", "src/main.cpp"}) {
    ContentType& member = members.emplace_back();
    FillMemberInto(engine, stored, MemberFacts{}, "/tmp/a.zip", member);
  }
  EXPECT_TRUE(members[0].Path.SharesTextWith(members[1].Path));
  EXPECT_TRUE(members[1].Path.SharesTextWith(members[2].Path));
  EXPECT_FALSE(members[2].Path.SharesTextWith(members[3].Path));
  EXPECT_EQ(members[3].Path, "src\\");
}

}  // namespace
}  // namespace quarno::testing
