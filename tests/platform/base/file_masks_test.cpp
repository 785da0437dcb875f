#include "platform/base/file_masks.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quarno {
namespace {

struct MaskCase {
  const char* name;
  const char* mask;
  bool matches;      // MatchesMask
  bool find_matches; // MatchesFindMask (no sets)
};

TEST(FileMasksTest, Table) {
  const MaskCase cases[] = {
      {"readme.txt", "*.txt", true, true},
      {"README.TXT", "*.txt", true, true},       // case-insensitive
      {"readme.txt.bak", "*.txt", false, false},
      {"readme", "*.*", true, true},             // "*.*" matches names without a dot
      {"a.b.c", "*.*", true, true},
      {".hidden", "*.*", true, true},
      {"readme", "readme.*", true, true},        // trailing ".*" may match nothing
      {"readme2", "readme.*", false, false},
      {"a", "?", true, true},
      {"ab", "?", false, false},
      {"", "?", false, false},
      {"", "*", true, true},
      {"abc", "a?c", true, true},
      {"abc", "a*c", true, true},
      {"ac", "a*c", true, true},
      {"abcbc", "a*bc", true, true},             // back-tracking after a false start
      {"abcbd", "a*bc", false, false},
      {"x.zip", "*.zip*", true, true},
      {"b.txt", "[abc].txt", true, false},
      {"B.txt", "[a-c].txt", true, false},       // ranges fold case too
      {"d.txt", "[a-c].txt", false, false},
      {"d.txt", "[!a-c].txt", true, false},
      {"a.txt", "[!a-c].txt", false, false},
      {"[a].txt", "[a].txt", false, true},       // search masks have no sets
      {"[a", "[a", true, true},                  // an unclosed set is a plain '['
      {"]x", "[]]x", true, false},               // ']' first in a set is a member
      {"docs\\readme.txt", "*.txt", true, true},
      {"docs\\readme.txt", "docs\\*", true, true},
      {"\xE9t\xE9.txt", "\xE9*.txt", true, true},
      {"\xC9t\xE9.txt", "\xE9*.txt", false, false},  // only ASCII folds
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
    EXPECT_EQ(MatchesFindMask(c.name, c.mask), c.find_matches) << c.name << " ~ " << c.mask;
  }
}

TEST(FileMasksTest, ManyStarsStayFast) {
  // A hostile mask must not explode into exponential back-tracking.
  std::string name(5000, 'a');
  std::string mask;
  for (int i = 0; i < 200; ++i) mask += "*a";
  mask += "b";
  EXPECT_FALSE(MatchesMask(name, mask));
  EXPECT_TRUE(MatchesMask(name + "b", mask));
}

}  // namespace
}  // namespace quarno
