// The file-drop block that carries a selection from the file manager: what the
// host builds and what a reader gets back, including from damaged blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shellext/shell_interfaces.hpp"

namespace quarno {
namespace {

struct BlockDeleter {
  void operator()(DROPFILES* drop) const { std::free(drop); }
};
using Block = std::unique_ptr<DROPFILES, BlockDeleter>;

TEST(DropFilesTest, NamesComeBackInOrderAndWhole) {
  const std::vector<std::string> paths = {"/a/one.zip", std::string(1000, 'x'), "/b"};
  Block drop(NewDropFiles(paths));
  ASSERT_TRUE(drop);
  // kDropQueryCount as the index asks for the number of names. A real index with no buffer gives
  // that name's length without its ending zero, and an index past the last name gives 0.
  EXPECT_EQ(DragQueryFile(drop.get(), kDropQueryCount, nullptr, 0), 3u);
  EXPECT_EQ(DragQueryFiles(drop.get()), paths);
  EXPECT_EQ(DragQueryFile(drop.get(), 1, nullptr, 0), 1000u);
  EXPECT_EQ(DragQueryFile(drop.get(), 3, nullptr, 0), 0u);

  // One byte is kept for the ending zero: 5 bytes take 4 characters, and "/a/one.zip" with its 10
  // needs 11.
  char small[5];
  EXPECT_EQ(DragQueryFile(drop.get(), 0, small, sizeof small), 4u);
  EXPECT_STREQ(small, "/a/o");
  char exact[11];
  EXPECT_EQ(DragQueryFile(drop.get(), 0, exact, sizeof exact), 10u);
  EXPECT_STREQ(exact, "/a/one.zip");
}

TEST(DropFilesTest, HostRefusesNamesThatCannotBeCarried) {
  // In the block a zero byte ends a name, so an embedded one would make two names of one, and an
  // empty name could not be told from the end of the list.
  EXPECT_FALSE(Block(NewDropFiles({"/ok", ""})));
  EXPECT_FALSE(Block(NewDropFiles({std::string("/a\0b", 4)})));
  Block empty(NewDropFiles({}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(DragQueryFile(empty.get(), kDropQueryCount, nullptr, 0), 0u);
}

TEST(DropFilesTest, DamagedBlocksGiveOnlyTheNamesInside) {
  auto make = [](std::uint32_t offset, std::uint32_t size, const std::string& names) {
    std::string block(sizeof(DROPFILES), '\0');
    DROPFILES header{offset, size};
    std::memcpy(block.data(), &header, sizeof header);
    return block + names;
  };
  const std::uint32_t h = sizeof(DROPFILES);
  struct Case {
    const char* what;
    std::string block;
    std::vector<std::string> names;
  };
  // The size counts from the start of the header and ends the list even without a second zero. A
  // name counts only when its own ending zero lies inside: with h + 5 bytes "/b" is never ended,
  // and just "/a" comes back. An offset below the header's length or past the size gives no names.
  const std::vector<Case> cases = {
      {"sound", make(h, h + 6, std::string("/a\0/b\0", 6)), {"/a", "/b"}},
      {"last name not ended", make(h, h + 5, std::string("/a\0/b", 5)), {"/a"}},
      {"offset past the size", make(h + 100, h + 4, std::string("/a\0\0", 4)), {}},
      {"offset inside the header", make(2, h + 4, std::string("/a\0\0", 4)), {}},
      {"size smaller than the header", make(h, 3, std::string("/a\0\0", 4)), {}},
  };
  for (const Case& c : cases) {
    const auto* drop = reinterpret_cast<HDROP>(c.block.data());
    EXPECT_EQ(DragQueryFiles(drop), c.names) << c.what;
    EXPECT_EQ(DragQueryFile(drop, kDropQueryCount, nullptr, 0), c.names.size()) << c.what;
  }
  EXPECT_TRUE(DragQueryFiles(nullptr).empty());
}

}  // namespace
}  // namespace quarno
