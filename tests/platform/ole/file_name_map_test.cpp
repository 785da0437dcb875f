/*
 * Checks that file names pass between UTF-8 and UTF-16 and through a wide file name map, with
 * undecodable input turned into U+FFFD instead of failing the parse.
 */
#include "platform/ole/file_name_map.hpp"

#include <gtest/gtest.h>

namespace quarno::ole {
namespace {

TEST(FileNameMap, WideNamesRoundTripAndBadBytesBecomeReplacements) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
    std::string back;  // what the wide form reads back as
  };
  // Replacement goes byte by byte: a stray FF gives one U+FFFD, while E0 80 80 gives three,
  // because 80 may not follow E0 and neither 80 can start a character.
  const Case cases[] = {
      {"plain.txt", u"plain.txt", "plain.txt"},
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},
      {"\xF0\x9F\x93\x81", u"\U0001F4C1", "\xF0\x9F\x93\x81"},  // a pair of surrogates
      {"bad\xFF", u"bad\uFFFD", "bad\xEF\xBF\xBD"},
      {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    GlobalMemory block = MakeFileNameMap({c.utf8}, true);
    std::vector<std::string> names;
    ASSERT_TRUE(ParseFileNameMap(block.data(), block.size(), true, names));
    EXPECT_EQ(names, std::vector<std::string>{c.back});
  }
  EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");  // a lone surrogate
  std::vector<std::string> names;
  // The size claims 4 bytes, yet there is no block; the parser has to refuse the pointer before it
  // reads a count from it.
  EXPECT_FALSE(ParseFileNameMap(nullptr, 4, false, names));
}

}  // namespace
}  // namespace quarno::ole
