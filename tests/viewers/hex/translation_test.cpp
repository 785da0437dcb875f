/*
 * Checks both directions of the hex view's character translation: the character shown for a byte,
 * and the byte stored for a typed character. One test walks a reference file of whole code pages
 * and sends each printable result back through the typing direction. The two tables after it pin
 * single cases, such as masking, refused characters and input after Alt, which the file does not
 * cover.
 */
#include "viewers/hex/translation.hpp"

#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include "tests/support/build_paths.hpp"

namespace quarno {
namespace {

// The reference is written by data/make_code_pages.py from Python's codecs.
TEST(HexTranslation, TablesAgreeWithTheCodePages) {
  std::ifstream in(std::string(QUARNO_SOURCE_DIR) + "/tests/viewers/hex/data/code_pages.txt");
  ASSERT_TRUE(in) << "run tests/viewers/hex/data/make_code_pages.py";
  const std::map<std::string, TTranslationType> tables = {{"oem", ttDos8}, {"mac", ttMac}, {"ebcdic", ttEBCDIC}};
  std::string table;
  // These are ints because extraction into a uint8_t would read one character instead of a number,
  // and because a negative expected value marks a byte without a mapping.
  int byte = 0, expected = 0, checked = 0;
  while (in >> table >> byte >> expected) {
    // Three EBCDIC codes keep the values earlier versions showed.
    if (table == "ebcdic" && (byte == 0x4F || byte == 0x51 || byte == 0x6A)) continue;
    const std::uint8_t shown = ByteToDisplayChar(static_cast<std::uint8_t>(byte), tables.at(table), false, '.');
    if (expected >= 0) {
      EXPECT_EQ(shown, expected) << table << " " << byte;
      ++checked;
      // Typing the character back gives the byte again.
      const auto stored = CharToStoredByte(static_cast<std::uint8_t>(expected), tables.at(table), false);
      // Codes below 32 are left out of the way back, since typing refuses control characters.
      if (expected >= 32) EXPECT_EQ(stored, std::optional<std::uint8_t>(byte)) << table << " " << byte;
    } else if (table == "ebcdic") {
      EXPECT_EQ(shown, '.') << "unmapped EBCDIC shows the mask " << byte;
    }
  }
  // A file that is cut short or malformed ends the loop early without an error, so the count
  // proves that enough entries were compared.
  EXPECT_GT(checked, 400);
}

// mask_white decides whether a control code is replaced: 0x09 in ttAnsi gives the mask with it and
// 0x09 without. An unmapped EBCDIC byte such as 0x00 gives the mask even when it is off.
TEST(HexTranslation, ShownCharacters) {
  const struct {
    std::uint8_t byte;
    TTranslationType translation;
    bool mask_white;
    std::uint8_t shown;
  } cases[] = {
      {0x41, ttAnsi, true, 'A'},     {0x09, ttAnsi, true, '.'},     {0x09, ttAnsi, false, 0x09},
      {0xE9, ttAnsi, true, 0xE9},    {0x82, ttDos8, true, 0xE9},    {0x82, ttASCII, true, '.'},
      {0x41, ttASCII, true, 'A'},    {0x8E, ttMac, true, 0xE9},     {0x41, ttMac, true, 'A'},
      {0xC1, ttEBCDIC, true, 'A'},   {0x00, ttEBCDIC, false, '.'},  {0x40, ttEBCDIC, true, ' '},
      {0xF0, ttEBCDIC, true, '0'},   {0x4F, ttEBCDIC, true, 0xFE},  {0x51, ttEBCDIC, true, '&'},
      {0x6A, ttEBCDIC, true, '|'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ByteToDisplayChar(c.byte, c.translation, c.mask_white, '.'), c.shown)
        << int(c.byte) << " in " << c.translation;
}

// An empty optional means the character is refused and no byte is stored. With after_alt set, 0xE9
// in ttAnsi is stored as 0x82, the byte ttDos8 gives, and the control code 0x01 is accepted.
TEST(HexTranslation, TypedCharacters) {
  const struct {
    std::uint8_t c;
    TTranslationType translation;
    bool after_alt;
    std::optional<std::uint8_t> stored;
  } cases[] = {
      {'A', ttAnsi, false, 'A'},       {0x1F, ttAnsi, false, std::nullopt}, {0xE9, ttDos8, false, 0x82},
      {0xE9, ttASCII, false, std::nullopt}, {'A', ttASCII, false, 'A'},    {0xE9, ttMac, false, 0x8E},
      {0x10, ttMac, false, std::nullopt}, {'A', ttEBCDIC, false, 0xC1},    {'|', ttEBCDIC, false, 0x4F},
      {0x05, ttEBCDIC, false, std::nullopt}, {0xE9, ttAnsi, true, 0x82},   {0x01, ttAnsi, true, 0x01},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CharToStoredByte(c.c, c.translation, c.after_alt), c.stored) << int(c.c) << " in " << c.translation;
}

}  // namespace
}  // namespace quarno
