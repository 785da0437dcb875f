#include "platform/base/code_pages.hpp"

#include <gtest/gtest.h>

#include <set>

namespace quarno {
namespace {

std::string AllBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

class CodePageRoundTrip : public ::testing::TestWithParam<CodePage> {};

TEST_P(CodePageRoundTrip, EveryByteSurvivesAndMapsToItsOwnCodePoint) {
  const CodePage page = GetParam();
  const std::string bytes = AllBytes();
  const std::string utf8 = CodePageToUtf8(page, bytes);
  EXPECT_TRUE(IsValidUtf8(utf8));
  std::string back;
  EXPECT_TRUE(Utf8ToCodePage(page, utf8, back));
  EXPECT_EQ(back, bytes);

  // The table is a bijection: 256 distinct code points.
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b)
    seen.insert(CodePageToCodePoint(page, static_cast<unsigned char>(b)));
  EXPECT_EQ(seen.size(), 256u);
}

INSTANTIATE_TEST_SUITE_P(BothPages, CodePageRoundTrip,
                         ::testing::Values(CodePage::Windows1252, CodePage::Dos437));

TEST(CodePages, KnownMappings) {
  struct Case {
    CodePage page;
    unsigned char byte;
    char32_t cp;
  };
  const Case cases[] = {
      {CodePage::Windows1252, 0x41, U'A'},   {CodePage::Windows1252, 0x80, 0x20AC},
      {CodePage::Windows1252, 0x81, 0x0081}, {CodePage::Windows1252, 0x8D, 0x008D},
      {CodePage::Windows1252, 0x8F, 0x008F}, {CodePage::Windows1252, 0x90, 0x0090},
      {CodePage::Windows1252, 0x9D, 0x009D}, {CodePage::Windows1252, 0x9F, 0x0178},
      {CodePage::Windows1252, 0xE9, 0x00E9}, {CodePage::Windows1252, 0xFF, 0x00FF},
      {CodePage::Dos437, 0x80, 0x00C7},      {CodePage::Dos437, 0x81, 0x00FC},
      {CodePage::Dos437, 0x9E, 0x20A7},      {CodePage::Dos437, 0xB0, 0x2591},
      {CodePage::Dos437, 0xE1, 0x00DF},      {CodePage::Dos437, 0xFF, 0x00A0},
  };
  for (const Case& c : cases) EXPECT_EQ(CodePageToCodePoint(c.page, c.byte), c.cp) << int(c.byte);

  EXPECT_EQ(Cp1252ToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(Cp437ToUtf8("\x81"
                        "ber"),
            "\xC3\xBC"
            "ber");
  EXPECT_EQ(Utf8ToCp437("\xC3\xBC"
                        "ber"),
            "\x81"
            "ber");
  EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC"), "\x80");
}

TEST(CodePages, UnmappableAndMalformedInputIsReplacedAndReported) {
  std::string out;
  // U+4E2D (CJK) has no byte in either page; the lone 0xFF is not UTF-8.
  EXPECT_FALSE(Utf8ToCodePage(CodePage::Windows1252,
                              "a\xE4\xB8\xAD"
                              "b\xFF",
                              out));
  EXPECT_EQ(out, "a?b?");
  EXPECT_FALSE(Utf8ToCodePage(CodePage::Dos437, "\xE2\x82\xAC", out, '_'));
  EXPECT_EQ(out, "_");
  // A sequence cut short at the end does not read past it.
  EXPECT_EQ(Utf8ToCp1252("x\xE2\x82"), "x??");
}

TEST(CodePages, StrictUtf8Validation) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {std::string("nul\0inside", 10), true},
      {"\xC3\xA9", true},           // é
      {"\xE2\x82\xAC", true},       // €
      {"\xF0\x9F\x98\x80", true},   // U+1F600
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xC3", false},              // truncated
      {"\xE2\x82", false},          // truncated
      {"\x80", false},              // lone continuation
      {"\xC0\xAF", false},          // overlong '/'
      {"\xE0\x80\xAF", false},      // overlong '/'
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"caf\xE9", false},  // windows-1252 text
      // Past and across the eight-byte steps over plain ASCII.
      {"abcdefgh\xC3\xA9", true},
      {"abcdefg\xC3\xA9" "defghijk", true},
      {"abcdefghijklmnop\xC3", false},
      {"abcdefghijklmn\x80" "opqrstuvw", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(CodePages, DisplayNames) {
  // Valid UTF-8 stays as it is, flagged or not.
  EXPECT_EQ(ArchiveNameToUtf8("caf\xC3\xA9.txt", true), "caf\xC3\xA9.txt");
  EXPECT_EQ(ArchiveNameToUtf8("caf\xC3\xA9.txt", false), "caf\xC3\xA9.txt");
  // Other bytes are DOS code page 437 in zip names ...
  EXPECT_EQ(ArchiveNameToUtf8("\x81"
                              "ber.txt",
                              false),
            "\xC3\xBC"
            "ber.txt");
  // ... even when the flag claims UTF-8, so the name still shows.
  EXPECT_EQ(ArchiveNameToUtf8("\x81"
                              "ber.txt",
                              true),
            "\xC3\xBC"
            "ber.txt");
  // ... and windows-1252 in the other old formats.
  EXPECT_EQ(LegacyNameToUtf8("\xFC"
                             "ber.txt"),
            "\xC3\xBC"
            "ber.txt");
  EXPECT_EQ(LegacyNameToUtf8("plain.txt"), "plain.txt");
  // Either way the result is valid UTF-8 and converts back to the stored bytes.
  const std::string stored = "a\x81\x8D\x9D\xFF";
  EXPECT_EQ(Utf8ToCp437(ArchiveNameToUtf8(stored, false)), stored);
  EXPECT_EQ(Utf8ToCp1252(LegacyNameToUtf8(stored)), stored);
}

}  // namespace
}  // namespace quarno
