/*
 * Checks the byte layout of item id lists and the helpers that walk, join, cut and validate them.
 * A list is a run of items, each starting with a 16-bit little-endian count that includes itself,
 * and ends with a count of zero. Helpers that return a new list hand over ownership, which PidlPtr
 * takes; others return a pointer into the list they were given.
 */
#include "platform/shellns/item_id_list.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quarno {
namespace {

std::string Bytes(PCItemIDList pidl) { return ILToBytes(pidl); }

TEST(ItemIdList, HelpersFollowTheLayout) {
  PidlPtr a(MakeEntryItem("ab"));
  PidlPtr b(MakeEntryItem("c"));
  PidlPtr both(ILCombine(a.get(), b.get()));
  // Count 5 is 2 bytes of count, 1 of tag (0x31) and 2 of name; two zero bytes end the list, 7 in
  // all. The literal is split because "\x31ab" would be read as one long hex escape.
  EXPECT_EQ(Bytes(a.get()), std::string("\x05\x00\x31" "ab\x00\x00", 7));
  // Joining keeps a single terminator: 5 for "ab", 4 for "c" and 2 for the end.
  EXPECT_EQ(ILGetSize(both.get()), 5u + 4u + 2u);
  EXPECT_EQ(ILItemCount(both.get()), 2u);
  EXPECT_EQ(Bytes(PidlPtr(ILCloneFirst(both.get())).get()), Bytes(a.get()));
  // ILFindLastID points into the joined list, so the item is cloned to get a list of its own.
  EXPECT_EQ(Bytes(PidlPtr(ILCloneFirst(ILFindLastID(both.get()))).get()), Bytes(b.get()));
  EXPECT_EQ(Bytes(PidlPtr(ILCloneParent(both.get())).get()), Bytes(a.get()));
  // Stepping past the last item gives null, not a pointer to the terminator, which lets loops stop
  // on null.
  EXPECT_EQ(ILGetNext(ILGetNext(both.get())), nullptr);

  // ILRemoveLastID shortens a list in place, so it works on a clone. Once the list is down to its
  // 2-byte terminator there is nothing left to remove and it returns false.
  PidlPtr cut(ILClone(both.get()));
  ASSERT_TRUE(ILRemoveLastID(cut.get()));
  ASSERT_TRUE(ILRemoveLastID(cut.get()));
  EXPECT_TRUE(ILIsEmpty(cut.get()));
  EXPECT_FALSE(ILRemoveLastID(cut.get()));
  EXPECT_EQ(ILGetSize(cut.get()), 2u);
  EXPECT_TRUE(ILIsEmpty(PidlPtr(ILCombine(nullptr, nullptr)).get()));
  ILFree(nullptr);
}

TEST(ItemIdList, OnlyWellFormedBlocksAreTaken) {
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
  };
  // A count must be 0 or at least 2, since it covers its own two bytes, and must stay within the
  // block: count 9 in a 6-byte block fails. Reading ends at the terminator, so bytes after it do
  // no harm.
  const Case cases[] = {
      {"empty list", std::string("\0\0", 2), true},
      {"one item", std::string("\x04\x00\x41\x42\x00\x00", 6), true},
      {"trailing bytes after the terminator", std::string("\0\0xyz", 5), true},
      {"nothing", std::string(), false},
      {"half a count", std::string("\x04", 1), false},
      {"count past the end", std::string("\x09\x00\x41\x42\x00\x00", 6), false},
      {"no terminator", std::string("\x04\x00\x41\x42", 4), false},
      {"half a terminator", std::string("\x04\x00\x41\x42\x00", 5), false},
      {"count of one", std::string("\x01\x00\x00\x00", 4), false},
  };
  for (const Case& c : cases) {
    auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    EXPECT_EQ(ILIsWellFormed(c.bytes.empty() ? nullptr : data, c.bytes.size()), c.ok) << c.what;
    PidlPtr list(ILFromBytes(c.bytes));
    EXPECT_EQ(list != nullptr, c.ok) << c.what;
  }
}

// Names are bytes, not text, so E9 and FF must come back unchanged. As for length, 70000 bytes of
// name need a count of 70003, which cut to 16 bits would be 4467 and describe a much shorter item.
TEST(ItemIdList, ItemsKeepRawNameBytes) {
  std::string name("caf\xE9\xFF", 5);
  PidlPtr item(MakeEntryItem(name));
  ItemTag tag;
  std::string_view data;
  ASSERT_TRUE(ReadItem(item.get(), tag, data));
  EXPECT_EQ(tag, ItemTag::kEntry);
  EXPECT_EQ(data, name);
  // A name longer than a 16-bit count can hold is refused, not wrapped.
  EXPECT_EQ(MakeEntryItem(std::string(70000, 'a')), nullptr);
}

}  // namespace
}  // namespace quarno
