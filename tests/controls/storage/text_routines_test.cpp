/*
 * Tests the text helpers for replacing and deleting, for picking words between delimiters, and for
 * scrambling with a key and back. They are called directly and need no fixture.
 */
#include "controls/storage/text_routines.hpp"

#include <gtest/gtest.h>

namespace quarno {
namespace {

TEST(TextRoutinesTest, ReplaceAllNeverRescansReplacedText) {
  EXPECT_EQ(ReplaceAll("a.b.c", ".", ".."), "a..b..c");
  // The first two letters become one and the search goes on behind them; looking at the result
  // again would shrink it to a single letter.
  EXPECT_EQ(ReplaceAll("aaa", "aa", "a"), "aa");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAll("", "a", "b"), "");
  EXPECT_EQ(DelChars("&File && &Edit", '&'), "File  Edit");
}

TEST(TextRoutinesTest, WordsAreRunsOutsideTheDelimiters) {
  struct Case {
    const char* text;
    int count;
    int second_position;
    const char* second;
  };
  // Positions count from 1, and 0 means there is no such word. In the second row the 2 of 20 is
  // the seventh character.
  const Case cases[] = {
      {"10,20,300,400", 4, 4, "20"},
      {",,10,,20,", 2, 7, "20"},
      {"10", 1, 0, ""},
      {"", 0, 0, ""},
      {",,,", 0, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WordCount(c.text, ","), c.count) << c.text;
    EXPECT_EQ(WordPosition(2, c.text, ","), c.second_position) << c.text;
    EXPECT_EQ(ExtractWord(2, c.text, ","), c.second) << c.text;
  }
  EXPECT_EQ(ExtractWord(0, "a b", " "), "");
  // Each character of the last argument is a delimiter by itself.
  EXPECT_EQ(WordCount("a b;c", " ;"), 3);
}

TEST(TextRoutinesTest, ScramblingIsKeyedHexAndReversible) {
  EXPECT_EQ(XorEncode("k", "A"), "2a");  // 'A' ^ 'k' = 0x2A
  EXPECT_EQ(XorEncode("", "plain"), "plain");
  const std::string secret = "p\xE4ss word!";
  const std::string scrambled = XorEncode("Key", secret);
  EXPECT_EQ(scrambled.size(), secret.size() * 2);
  EXPECT_EQ(scrambled.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(XorDecode("Key", scrambled), secret);
}

TEST(TextRoutinesTest, UnscramblingReadsWholePairsOnly) {
  const std::string scrambled = XorEncode("k", "AB");
  // A damaged value with a digit too many loses that digit, nothing is read
  // past the end.
  EXPECT_EQ(XorDecode("k", scrambled + "7"), "AB");
  // Half a pair yields nothing.
  EXPECT_EQ(XorDecode("k", "2"), "");
  // A pair that is no hexadecimal counts as 32.
  EXPECT_EQ(XorDecode("k", "zz"), std::string(1, static_cast<char>(32 ^ 'k')));
}

}  // namespace
}  // namespace quarno
