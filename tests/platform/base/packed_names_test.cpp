#include "platform/base/packed_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarno {
namespace {

std::vector<std::string> Names(const PackedNames& list) {
  std::vector<std::string> out;
  for (size_t i = 0; i < list.Count(); ++i) out.emplace_back(list[i]);
  return out;
}

// Each name once, in the order first added, through the growth of the set; a
// name that is the start or end of another is a name of its own.
TEST(PackedNames, KeepsEachNameOnceInOrder) {
  PackedNames list;
  std::vector<std::string> expected;
  for (int i = 0; i < 5000; ++i) {
    const std::string name = "/tmp/d" + std::to_string(i % 7) + "/f" + std::to_string(i);
    EXPECT_TRUE(list.Add(name));
    expected.push_back(name);
    if (i % 3 == 0) EXPECT_FALSE(list.Add(expected[size_t(i / 2)])) << i;
  }
  for (const std::string name : {"/tmp/d1/f1x", "/tmp/d1/f", "x/tmp/d1/f1", ""}) {
    EXPECT_FALSE(list.Contains(name)) << name;
    EXPECT_TRUE(list.Add(name)) << name;
    expected.push_back(name);
  }
  EXPECT_EQ(Names(list), expected);
}

// Leaving names out keeps the rest in order and findable; a name left out may
// be added again.
TEST(PackedNames, LeavingOutKeepsTheRestFindable) {
  PackedNames list;
  for (const char* name : {"a", "b", "c", "d", "e"}) list.Add(name);
  list.KeepOnly([](std::string_view name) { return name != "b" && name != "d"; });
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "c", "e"}));
  for (const char* name : {"a", "c", "e"}) EXPECT_FALSE(list.Add(name)) << name;
  EXPECT_TRUE(list.Add("b"));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "c", "e", "b"}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_TRUE(list.Add("a"));
}

}  // namespace
}  // namespace quarno
