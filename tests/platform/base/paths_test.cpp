#include "platform/base/paths.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace quarno {
namespace {

struct SplitCase {
  const char* path;
  const char* file_path;
  const char* file_dir;
  const char* file_name;
  const char* ext;
};

TEST(PathsTest, SplitsNativePaths) {
  const SplitCase cases[] = {
      {"/home/u/a.txt", "/home/u/", "/home/u", "a.txt", ".txt"},
      {"a.b/c", "a.b/", "a.b", "c", ""},  // the extension comes from the last component
      {"/a.tar.gz", "/", "/", "a.tar.gz", ".gz"},
      {"name", "", "", "name", ""},
      {"dir/", "dir/", "dir", "", ""},
      {"/", "/", "/", "", ""},
      {".bashrc", "", "", ".bashrc", ".bashrc"},
      {"x/trailing.", "x/", "x", "trailing.", "."},
      {"back\\slash.txt", "", "", "back\\slash.txt", ".txt"},  // '\' is a name character
      {"", "", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.path), c.file_path) << c.path;
    EXPECT_EQ(ExtractFileDir(c.path), c.file_dir) << c.path;
    EXPECT_EQ(ExtractFileName(c.path), c.file_name) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
  }
}

TEST(PathsTest, ChangesExtensionOfLastComponentOnly) {
  EXPECT_EQ(ChangeFileExt("/a/b.txt", ".zip"), "/a/b.zip");
  EXPECT_EQ(ChangeFileExt("/a.d/b", ".zip"), "/a.d/b.zip");
  EXPECT_EQ(ChangeFileExt("b.tar.gz", ""), "b.tar");
  EXPECT_EQ(ChangeFileExt("noext", ".bak"), "noext.bak");
}

TEST(PathsTest, TrailingDelimitersAndJoin) {
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");  // the root stays the root
  EXPECT_TRUE(IsPathDelimiter("a/b", 1));
  EXPECT_FALSE(IsPathDelimiter("a\\b", 1));
  EXPECT_FALSE(IsPathDelimiter("a", 5));
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a/", "/b"), "/a/b");
  EXPECT_EQ(JoinPath("", "b"), "b");
}

TEST(PathsTest, ExpandsTextually) {
  EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
  EXPECT_EQ(ExpandFileName("/a//b/"), "/a/b/");
  EXPECT_EQ(ExpandFileName("/../../x"), "/x");
  EXPECT_EQ(ExpandFileName("/"), "/");
  EXPECT_EQ(ExpandFileName(""), "");
  std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(ExpandFileName("rel/x.txt"), cwd + "/rel/x.txt");
  EXPECT_EQ(ExpandFileName("."), cwd);
}

TEST(PathsTest, MemberPathsKeepBackslashes) {
  EXPECT_EQ(MemberExtractPath("docs\\sub\\a.txt"), "docs\\sub\\");
  EXPECT_EQ(MemberExtractName("docs\\sub\\a.txt"), "a.txt");
  EXPECT_EQ(MemberExtractName("docs/sub/a.txt"), "a.txt");  // zip-style slashes separate too
  EXPECT_EQ(MemberExtractExt("a.d\\b"), "");
  EXPECT_EQ(MemberExtractExt("a\\b.TXT"), ".TXT");
  EXPECT_EQ(MemberIncludeTrailingDelimiter("docs"), "docs\\");
  EXPECT_EQ(MemberIncludeTrailingDelimiter("docs/"), "docs/");
  EXPECT_EQ(MemberIncludeTrailingDelimiter(""), "\\");
  EXPECT_EQ(MemberExcludeTrailingDelimiter("docs\\"), "docs");
  EXPECT_EQ(SlashesToBackslashes("a/b/c"), "a\\b\\c");
  EXPECT_EQ(MemberPathToNative("docs\\sub\\a.txt"), "docs/sub/a.txt");
  EXPECT_EQ(NativePathToMember("docs/a.txt"), "docs\\a.txt");
  // Bytes other than separators are never touched.
  EXPECT_EQ(MemberPathToNative("\x82\xA0\\\xE9"), "\x82\xA0/\xE9");
}

}  // namespace
}  // namespace quarno
