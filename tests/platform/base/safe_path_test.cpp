#include "platform/base/safe_path.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/base/exceptions.hpp"
#include "tests/support/scratch_folder.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;

class SafePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = root_ + "target";
    outside_ = root_ + "outside";
    fs::create_directory(target_);
    fs::create_directory(outside_);
  }

  testing::ScratchFolder scratch_{"safe-"};
  std::string root_ = scratch_.Path();
  std::string target_, outside_;
};

TEST_F(SafePathTest, HostileNamesStayInsideOrAreRefused) {
  struct Case {
    std::string member;
    const char* relative;  // nullptr: refused
  } cases[] = {
      {"docs\\a.txt", "docs/a.txt"},
      {"docs/a.txt", "docs/a.txt"},
      {"../x", nullptr},
      {"..\\x", nullptr},
      {"a/../../x", nullptr},
      {"a\\b\\..\\..\\..\\x", nullptr},
      {"..", nullptr},
      {"a/../b", "b"},  // climbs, but never out
      {"./a/./b", "a/b"},
      // Absolute names and drive prefixes say where they go by their own word: refused,
      // never re-rooted below the target.
      {"/etc/passwd", nullptr},
      {"\\x", nullptr},
      {"C:\\x", nullptr},
      {"c:x", nullptr},
      {"C:\\..\\x", nullptr},
      {"\\\\server\\share\\x", nullptr},
      {"//server/x", nullptr},
      {"/C:/D:/x", nullptr},
      {"C:\\", nullptr},
      {"/", nullptr},
      {"ab:c\\d", "ab:c/d"},  // a colon after a longer name is an ordinary character
      {"a\\C:\\b", "a/C:/b"},  // and so is a drive letter's colon past the first name
      {"a\\\\b", "a/b"},
      {"dir\\", "dir"},
      {"dir\\..", ""},
      {std::string("a\0b", 3), nullptr},
      {"sp ace\\\"q\"\\new\nline", "sp ace/\"q\"/new\nline"},
      {"\x82\xA0\\\xE9t\xE9", "\x82\xA0/\xE9t\xE9"},  // bytes kept, never re-encoded
      {"...", "..."},
  };
  for (const Case& c : cases) {
    if (c.relative == nullptr) {
      EXPECT_THROW(SanitizeMemberPath(c.member), EUnsafePath) << c.member;
      EXPECT_THROW(SafeExtractPath(target_, c.member), EUnsafePath) << c.member;
    } else {
      EXPECT_EQ(SanitizeMemberPath(c.member), c.relative) << c.member;
      std::string expected = std::string(c.relative).empty() ? target_
                                                             : target_ + "/" + c.relative;
      EXPECT_EQ(SafeExtractPath(target_ + "/", c.member), expected) << c.member;
    }
  }
}

TEST_F(SafePathTest, MessageNamesTheMember) {
  for (const char* member : {"..\\..\\evil.exe", "/etc/evil.exe", "C:\\evil.exe"}) {
    try {
      SafeExtractPath(target_, member);
      FAIL() << member;
    } catch (const EUnsafePath& e) {
      EXPECT_NE(e.Message().find(member), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("outside the target folder"), std::string::npos) << e.Message();
    }
  }
}

TEST_F(SafePathTest, LinksThatLeadOutAreRefused) {
  fs::create_directory_symlink(outside_, target_ + "/out");
  fs::create_directory(target_ + "/real");
  fs::create_directory_symlink(target_ + "/real", target_ + "/in");
  std::ofstream(outside_ + "/victim") << "x";
  fs::create_symlink(outside_ + "/victim", target_ + "/file-link");
  fs::create_symlink(root_ + "nowhere", target_ + "/dangling");

  EXPECT_THROW(SafeExtractPath(target_, "out\\x"), EUnsafePath);
  EXPECT_THROW(SafeExtractPath(target_, "out/sub/x"), EUnsafePath);
  EXPECT_THROW(SafeExtractPath(target_, "file-link"), EUnsafePath);  // writing would follow it
  EXPECT_THROW(SafeExtractPath(target_, "dangling"), EUnsafePath);   // would create outside
  EXPECT_THROW(SafeExtractPath(target_, "x\\..\\out\\y"), EUnsafePath);
  // A link that stays inside is fine, as are names not yet on disk.
  EXPECT_EQ(SafeExtractPath(target_, "in\\x"), target_ + "/in/x");
  EXPECT_EQ(SafeExtractPath(target_, "new\\deep\\x"), target_ + "/new/deep/x");
  // A target that is itself reached through a link is the user's choice.
  fs::create_directory_symlink(target_, root_ + "target-link");
  EXPECT_EQ(SafeExtractPath(root_ + "target-link", "in\\x"), root_ + "target-link/in/x");
  EXPECT_THROW(SafeExtractPath(root_ + "target-link", "out\\x"), EUnsafePath);
}

// "d/d/d/..." of `size` bytes: names below the folder d, not there yet.
std::string LongText(size_t size) {
  std::string text = "d";
  while (text.size() + 2 <= size) text += "/d";
  if (text.size() < size) text += '/';
  return text;
}

// A link's text is followed through the links already on disk. Each row makes its
// links in order in a fresh folder and expects the last one judged as given.
TEST_F(SafePathTest, LinksAreJudgedWhereTheyLeadThroughLinksOnDisk) {
  struct Row {
    std::vector<std::pair<std::string, std::string>> made;  // links on disk first
    std::string link;
    std::string text;
    bool inside;
  };
  const std::vector<Row> rows = {
      {{}, "s", ".", true},                            // the target itself
      {{}, "d/up", "..", true},                        // from d back to the target
      {{}, "up", "..", false},
      {{}, "a", "/etc/passwd", false},
      {{}, "a", "", false},
      {{{"d/up", ".."}}, "e", "d/up/..", false},       // d/up is the target: .. leaves
      {{{"s", "."}}, "t", "s/s/s/..", false},
      {{{"s", "."}}, "t", "s/s/s/x", true},
      {{{"d/sub", "."}}, "f", "d/sub/..", true},       // d/sub is d: .. is the target
      {{{"d/loop", "loop"}}, "g", "d/loop/x", false},  // a loop never ends inside
      {{}, "h", "later/../x", false},                  // ".." after a name not there yet
      {{}, "d/i", "../d/x", true},                     // d is there
      {{{"d/j", "x"}}, "d/j", "../..", false},         // another text over a link
      {{{"d/j", "x"}}, "d/j", "x", true},              // the same text again
      {{}, "k", "d/../d/../d/x", true},                // up and down through folders
      {{{"d/back", ".."}}, "k", "d/back/d/back/d/x", true},
      {{{"d/back", ".."}}, "k", "d/back/d/back/..", false},
      {{}, "k", "d/file/../x", true},                  // back from a file on disk
      {{}, "k", "d/file/x/..", false},                 // nothing can be below a file
      {{}, "k", LongText(kMaxLinkText), true},         // as long as a link may be
      {{}, "k", LongText(kMaxLinkText + 1), false},    // longer than any link
      {{}, "k", LongText(80 * 1024), false},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const std::string target = root_ + "links" + std::to_string(i);
    fs::create_directories(target + "/d");
    std::ofstream(target + "/d/file") << "x";
    for (const auto& [name, text] : row.made) fs::create_symlink(text, target + "/" + name);
    EXPECT_EQ(LinkResolvesInside(target, target + "/" + row.link, row.text), row.inside)
        << i << ": " << row.link << " -> " << row.text;
  }
  // A link under a folder reached through a link that points out is refused.
  fs::create_directory_symlink(outside_, target_ + "/out");
  EXPECT_FALSE(LinkResolvesInside(target_, target_ + "/out/x", "."));
  EXPECT_FALSE(LinkResolvesInside(target_, outside_ + "/x", "."));
}

// Shown up to the NUL, which would cut the message there anyway, and said why.
TEST_F(SafePathTest, ANameWithANulIsNamedUpToIt) {
  try {
    SafeExtractName(target_, std::string("dir/evil.txt\0.png", 17));
    FAIL();
  } catch (const EUnsafePath& e) {
    EXPECT_EQ(e.Message().find('\0'), std::string::npos);
    EXPECT_NE(e.Message().find("\"dir/evil.txt\" in the archive is cut by a NUL byte"),
              std::string::npos)
        << e.Message();
  }
}

TEST_F(SafePathTest, NameOnlyExtraction) {
  EXPECT_EQ(SafeExtractName(target_, "docs\\sub\\a.txt"), target_ + "/a.txt");
  EXPECT_EQ(SafeExtractName(target_, "docs\\c:a.txt"), target_ + "/c:a.txt");
  for (const char* absolute : {"C:\\a.txt", "c:a.txt", "/etc/a.txt", "\\a.txt"})
    EXPECT_THROW(SafeExtractName(target_, absolute), EUnsafePath) << absolute;
  EXPECT_EQ(SafeExtractName(target_, "x/\xE9.txt"), target_ + "/\xE9.txt");
  EXPECT_THROW(SafeExtractName(target_, "docs\\.."), EUnsafePath);
  EXPECT_THROW(SafeExtractName(target_, ".."), EUnsafePath);
  EXPECT_THROW(SafeExtractName(target_, std::string("a\0b", 3)), EUnsafePath);
  fs::create_directory_symlink(outside_, target_ + "/out");
  EXPECT_THROW(SafeExtractName(target_, "x\\out"), EUnsafePath);
}

}  // namespace
}  // namespace quarno
