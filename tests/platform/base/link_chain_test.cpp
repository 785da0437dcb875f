#include "platform/base/link_chain.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_folder.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;

// Where a name leads: relative texts are read from the link's own folder, a
// chain is followed to its end, a dangling link to the file it would make, and
// a loop leaves the name as it is.
TEST(FileBehindLinks, FollowsTheChainFromEachLinksFolder) {
  const testing::ScratchFolder scratch("linkchain");
  const std::string root = scratch.Path();
  fs::create_directories(root + "real");
  fs::create_directories(root + "links/deeper");
  std::ofstream(root + "real/a.zip") << "PK";
  const struct {
    const char* link;
    const char* text;
  } links[] = {
      {"links/l.zip", "../real/a.zip"},
      {"links/deeper/chain.zip", "../l.zip"},
      {"links/dangling.zip", "../real/later.zip"},
      {"loop1.zip", "loop2.zip"},
      {"loop2.zip", "loop1.zip"},
  };
  for (const auto& link : links) ASSERT_EQ(::symlink(link.text, (root + link.link).c_str()), 0);
  ASSERT_EQ(::symlink((root + "real/a.zip").c_str(), (root + "absolute.zip").c_str()), 0);

  const struct {
    std::string path;
    std::string file;
  } rows[] = {
      {root + "real/a.zip", root + "real/a.zip"},
      {root + "real/missing.zip", root + "real/missing.zip"},
      {root + "links/l.zip", root + "links/../real/a.zip"},
      {root + "links/deeper/chain.zip", root + "links/deeper/../../real/a.zip"},
      {root + "links/dangling.zip", root + "links/../real/later.zip"},
      {root + "absolute.zip", root + "real/a.zip"},
      {root + "loop1.zip", root + "loop1.zip"},
  };
  for (const auto& row : rows) EXPECT_EQ(FileBehindLinks(row.path), row.file) << row.path;
}

}  // namespace
}  // namespace quarno
