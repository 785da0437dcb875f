/*
 * Checks TArkDir's static path helpers on fixed strings, including input that needs no change; no
 * engine object is needed.
 */
#include <gtest/gtest.h>

#include "engine/ark_dir.hpp"

namespace quarno {
namespace {

TEST(NameHelpers, PureFunctions) {
  EXPECT_EQ(TArkDir::SlashesToBackslashes("a/b/c"), "a\\b\\c");
  EXPECT_EQ(TArkDir::ReplaceChar("a.b.c", '.', '_'), "a_b_c");
  EXPECT_EQ(TArkDir::AppendSlash("docs"), "docs\\");
  EXPECT_EQ(TArkDir::AppendSlash("docs\\"), "docs\\");
  EXPECT_EQ(TArkDir::AppendSlash(""), "");
  EXPECT_EQ(TArkDir::RemoveSlash("docs\\"), "docs");
  EXPECT_EQ(TArkDir::RemoveSlash("docs"), "docs");
  // Only the last dot after the last separator starts an extension, so dots in folder names do not
  // count.
  EXPECT_EQ(TArkDir::RemoveExtension("C:\\x.y\\file.tar.gz"), "C:\\x.y\\file.tar");
  EXPECT_EQ(TArkDir::RemoveExtension("C:\\x.y\\file"), "C:\\x.y\\file");
  EXPECT_EQ(TArkDir::RemoveExtension("/x.y/file"), "/x.y/file");
  EXPECT_EQ(TArkDir::RemoveDrive("C:\\dir\\f.txt"), "dir\\f.txt");
  EXPECT_EQ(TArkDir::RemoveDrive("dir\\f.txt"), "dir\\f.txt");
  EXPECT_EQ(TArkDir::CommonPathPrefix("a\\b\\c.txt", "a\\b\\d.txt"), "a\\b\\");
  // The prefix is cut back to a whole folder: both names begin with "a\b", but only "a\" is
  // shared.
  EXPECT_EQ(TArkDir::CommonPathPrefix("a\\bc\\x", "a\\bd\\x"), "a\\");
  EXPECT_EQ(TArkDir::CommonPathPrefix("abc", "abd"), "");
  EXPECT_EQ(TArkDir::SlashesToDashes("a/b\\c"), "a-b-c");
}

}  // namespace
}  // namespace quarno
