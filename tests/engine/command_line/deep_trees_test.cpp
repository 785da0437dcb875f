// Adding a tree deeper than one path can name at once (PATH_MAX): every file is
// stored, the one at the bottom and the one whose own path is just too long
// alike, and the peer reads every name back.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "tests/engine/command_line/program_fixture.hpp"

namespace quarno {
namespace {

using testing::WriteFile;

// Makes folder/name/name/... (depth times, each level entered by its handle, as
// `mkdir d; cd d` would) and writes `file` at the bottom with `text`. Returns the
// path of the file relative to folder.
std::string MakeChain(const std::string& folder, const std::string& name, int depth,
                      const std::string& file, const std::string& text) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string relative;
  for (int i = 0; i < depth && fd >= 0; ++i) {
    ::mkdirat(fd, name.c_str(), 0755);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
    relative += name + "/";
  }
  if (fd < 0) return {};
  const int out = ::openat(fd, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ::close(fd);
  if (out < 0) return {};
  const bool written = ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(out);
  return written ? relative + file : std::string();
}

class DeepTrees : public testing::ProgramTest {};

TEST_F(DeepTrees, EveryFileOfATreeDeeperThanAPathIsStoredOrNamed) {
  KeepFoldersOnAddAndExtract();
  const std::string work = sandbox_.Work();
  const std::string tree = work + "tree/";
  WriteFile(tree + "top.txt", "top");
  // A file whose folder can still be named at once, but not the file: its path
  // is 4,106 bytes.
  const std::string part(200, 'L');
  int levels = 0;
  while ((tree + "long/").size() + (levels + 1) * (part.size() + 1) < 3900) ++levels;
  const size_t folder_length = (tree + "long/").size() + levels * (part.size() + 1);
  const std::string long_name(4106 - folder_length, 'f');
  ForceDirectories(tree + "long");
  const std::string long_file =
      "long/" + MakeChain(tree + "long", part, levels, long_name, "just too long");
  ASSERT_EQ((tree + long_file).size(), 4106u);
  // A file far below what a path can name (fewer levels than a process may hold
  // open, so the sandbox can take the tree away).
  const std::string deep_file = MakeChain(tree, "dddddddd", 560, "bottom.txt", "bottom");
  ASSERT_FALSE(deep_file.empty());
  ASSERT_GT((tree + deep_file).size(), size_t(PATH_MAX));

  struct Row {
    std::string extension;
    std::string library;
  };
  const std::vector<Row> rows = {{"zip", "zipdll.so"}, {"tgz", "tar32.so"}, {"lzh", "unlha32.so"}};
  if (FindProgram("bsdtar").empty()) GTEST_SKIP() << "bsdtar lists the archives";
  int tried = 0;
  for (const Row& row : rows) {
    if (!Built(row.library)) continue;
    ++tried;
    const std::string archive = work + "deep." + row.extension;
    const ProcessResult added = Run({"/a", archive, work + "tree"});
    // What the peer reads back from the archive.
    const ProcessResult listed = RunProcess("bsdtar", {"-tf", archive});
    std::set<std::string> stored;
    std::istringstream lines(listed.standard_output);
    for (std::string line; std::getline(lines, line);) stored.insert(line);
    for (const std::string& file : {std::string("top.txt"), long_file, deep_file}) {
      const bool in = std::any_of(stored.begin(), stored.end(), [&](const std::string& name) {
        return name.size() >= file.size() &&
               name.compare(name.size() - file.size(), file.size(), file) == 0;
      });
      EXPECT_TRUE(in) << row.extension << ": ..." << file.substr(file.size() > 20 ? file.size() - 20 : 0) << " "
                      << added.standard_error.substr(0, 400);
    }
    EXPECT_EQ(added.exit_code, 0) << row.extension << ": " << added.standard_error.substr(0, 400);
  }
  if (tried == 0) GTEST_SKIP() << "no archive library built";
}

// A tree thousands of folders deep (each level one short name) is walked without
// running out of stack: every kind stores the file at the bottom, or names it and
// fails where its names cannot be that long, and the others are still stored.
TEST_F(DeepTrees, ATreeThousandsOfFoldersDeepIsStoredOrNamed) {
  if (FindProgram("bsdtar").empty()) GTEST_SKIP() << "bsdtar lists the archives";
  KeepFoldersOnAddAndExtract();
  const std::string work = sandbox_.Work();
  struct Kind {
    std::string extension;
    const char* library;  // nullptr: written by the program itself
    bool long_names;      // holds a name of thousands of bytes
  };
  const std::vector<Kind> kinds = {{"zip", "zipdll.so", true},
                                   {"tgz", "tar32.so", true},
                                   {"lzh", "unlha32.so", true},
                                   {"cab", "cabinet_writer.so", false},
                                   {"rs", nullptr, true}};
  // 3,610 and 6,010 bytes of path to the file at the bottom. The walk is the
  // same for every kind: the deeper tree, slow to reach folder by folder, is
  // added to the first kind alone.
  for (const int depth : {1800, 3000}) {
    const std::string tree = work + "t" + std::to_string(depth) + "/";
    WriteFile(tree + "top.txt", "top");
    const std::string bottom = MakeChain(tree, "d", depth, "bottom.txt", "bottom");
    ASSERT_FALSE(bottom.empty());
    for (const Kind& kind : kinds) {
      if (kind.library != nullptr && !Built(kind.library)) continue;
      if (depth > 1800 && &kind != &kinds.front()) continue;
      SCOPED_TRACE(kind.extension + " " + std::to_string(depth));
      const std::string archive = work + "deep" + std::to_string(depth) + "." + kind.extension;
      const ProcessResult added = Run({"/a", archive, tree});
      ASSERT_EQ(added.signal, 0) << added.standard_error.substr(0, 400);
      EXPECT_EQ(added.exit_code, kind.long_names ? 0 : 1) << added.standard_error.substr(0, 400);
      if (!kind.long_names) {
        EXPECT_THAT(added.standard_error,
                    ::testing::HasSubstr("bottom.txt is not added: names in a cabinet"));
      }
      std::set<std::string> stored;
      if (kind.extension == "rs") {
        // No peer reads it: what the program extracts, where a path can name it.
        if (work.size() + 10 + bottom.size() >= size_t(PATH_MAX)) continue;
        const std::string out = work + "out-rs/";
        const ProcessResult extracted = Run({"/e", out, archive});
        EXPECT_EQ(extracted.exit_code, 0) << extracted.standard_error.substr(0, 400);
        for (const std::string& file : {std::string("top.txt"), bottom})
          if (FileExists(out + file)) stored.insert(file);
        RunProcess("rm", {"-rf", out});
      } else {
        const ProcessResult listed = RunProcess("bsdtar", {"-tf", archive});
        std::istringstream lines(listed.standard_output);
        for (std::string line; std::getline(lines, line);) stored.insert(line);
      }
      EXPECT_TRUE(stored.count("top.txt"));
      EXPECT_EQ(stored.count(bottom), kind.long_names ? 1u : 0u);
    }
    // A tree this deep is more than the sandbox's own removal can hold open.
    RunProcess("rm", {"-rf", tree});
  }
}

// A folder of the tree that cannot be read leaves its files out: the add names it
// and is no success.
TEST_F(DeepTrees, AFolderThatCannotBeReadFailsTheAdd) {
  if (!ZipLibrariesBuilt()) GTEST_SKIP() << "no zip libraries";
  if (!CanRunAsUser()) GTEST_SKIP() << "cannot run as another user here";
  KeepFoldersOnAddAndExtract();
  const std::string open = OpenFolder();
  ASSERT_FALSE(open.empty());
  WriteFile(open + "tree/seen.txt", "seen");
  WriteFile(open + "tree/closed/hidden.txt", "hidden");
  RunProcess("chmod", {"-R", "a+rwX", open + "tree"});
  ::chmod((open + "tree/closed").c_str(), 0);
  const ProcessResult result = RunAsUser({"/a", open + "out.zip", open + "tree"});
  ::chmod((open + "tree/closed").c_str(), 0755);
  EXPECT_EQ(result.exit_code, 1) << result.standard_error;
  EXPECT_THAT(result.standard_error, ::testing::HasSubstr(open + "tree/closed"));
}

}  // namespace
}  // namespace quarno
