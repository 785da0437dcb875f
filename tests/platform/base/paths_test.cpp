/*
 * Checks the path functions in their two families: native paths, where only the slash separates,
 * and member paths inside archives, where backslash and slash both do. Most cases are pure text
 * work and touch no disk. ExpandFileName is the exception, as it needs the working folder for
 * relative names and looks up links that a ".." follows, so those cases build a real folder tree.
 */
#include "platform/base/paths.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/scratch_folder.hpp"

namespace quarno {
namespace {

// One path with the expected result of each split function. file_path keeps its closing slash and
// file_dir drops it, except for the root, where both are "/".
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

// A dot in a folder name does not count: "/a.d/b" has no extension and gains one. Only the last
// extension is replaced, so "b.tar.gz" with an empty one becomes "b.tar".
TEST(PathsTest, ChangesExtensionOfLastComponentOnly) {
  EXPECT_EQ(ChangeFileExt("/a/b.txt", ".zip"), "/a/b.zip");
  EXPECT_EQ(ChangeFileExt("/a.d/b", ".zip"), "/a.d/b.zip");
  EXPECT_EQ(ChangeFileExt("b.tar.gz", ""), "b.tar");
  EXPECT_EQ(ChangeFileExt("noext", ".bak"), "noext.bak");
}

TEST(PathsTest, TrailingDelimitersAndJoin) {
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  // An empty path turns into the root here, whereas JoinPath leaves an empty folder out, so
  // joining "" and "b" stays relative.
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");  // the root stays the root
  EXPECT_TRUE(IsPathDelimiter("a/b", 1));
  EXPECT_FALSE(IsPathDelimiter("a\\b", 1));
  // An index past the end is allowed and simply answers false.
  EXPECT_FALSE(IsPathDelimiter("a", 5));
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a/", "/b"), "/a/b");
  EXPECT_EQ(JoinPath("", "b"), "b");
}

TEST(PathsTest, ExpandsTextually) {
  EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
  EXPECT_EQ(ExpandFileName("/a//b/"), "/a/b/");
  // Going up from the root stays at the root, so surplus ".." parts vanish.
  EXPECT_EQ(ExpandFileName("/../../x"), "/x");
  EXPECT_EQ(ExpandFileName("/"), "/");
  EXPECT_EQ(ExpandFileName(""), "");
  std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(ExpandFileName("rel/x.txt"), cwd + "/rel/x.txt");
  EXPECT_EQ(ExpandFileName("."), cwd);
}

// ".." after a symbolic link is taken from where the link leads, as the system
// takes it; parts that are no links, and links no ".." follows, stay as written.
TEST(PathsTest, DotDotAfterALinkGoesWhereTheSystemGoes) {
  testing::ScratchFolder scratch;
  // The expected names are built on the resolved root; if the temporary folder itself lay behind a
  // link, the expansions could come out under another name.
  const std::string root = std::filesystem::canonical(scratch.Bare()).string();
  std::filesystem::create_directories(root + "/far/in/deep");
  std::filesystem::create_directory_symlink("far/in", root + "/sx");
  std::filesystem::create_directory_symlink(root + "/far/in/deep", root + "/abs");
  std::filesystem::create_symlink("nowhere/x", root + "/dangling");
  struct Case {
    std::string given;
    std::string expanded;
  };
  // In the second row "deep" is a plain folder, so the first ".." returns to sx; the next one
  // follows the link sx, which leads to far/in, and so ends in far.
  const Case cases[] = {
      {root + "/sx/../a.zip", root + "/far/a.zip"},
      {root + "/sx/deep/../../a.zip", root + "/far/a.zip"},
      {root + "/abs/../../b", root + "/far/b"},
      {root + "/sx/./x/../y", root + "/sx/y"},  // x is no link: its parent is sx
      {root + "/sx/a.zip", root + "/sx/a.zip"},  // no "..": the link stays
      {root + "/dangling/../c", root + "/c"},    // leads nowhere: taken as written
      {root + "/far/../sx/../d/", root + "/far/d/"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandFileName(c.given), c.expanded) << c.given;
  const std::string cwd = std::filesystem::current_path().string();
  // The working folder belongs to the whole process, so it is put back below. The check in between
  // is an EXPECT, so a failure there does not skip that step.
  ASSERT_EQ(::chdir(root.c_str()), 0);
  EXPECT_EQ(ExpandFileName("sx/../a.zip"), root + "/far/a.zip");
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
}

// Both separators are understood when reading, but a missing one is added as a backslash; "docs/"
// already ends in a separator and stays as it is.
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
