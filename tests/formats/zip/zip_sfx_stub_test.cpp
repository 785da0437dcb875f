/*
 * Checks the helpers that self-extractors are built from, without making one: the size and bytes
 * of the settings block, the list of places to look for a stub, and the expansion of the command
 * line. Each gets plain values and returns a result, so no files are needed and the tests may run
 * in any order.
 */
#include "formats/zip/sfx_paths.hpp"
#include "formats/zip/zip_sfx_stub.hpp"

#include <gtest/gtest.h>

namespace quarno {
namespace {

// The twelve are 8 bytes of header and a length byte for each of the four texts. "ab" and "c" give
// 15, rounded to 16; "abcde" gives 17, rounded to 20.
TEST(SfxSettingsBlock, SizeIsTwelvePlusTextsRoundedToFour) {
  struct Case {
    std::string caption, dir;
    int size;
  } cases[] = {{"", "", 12}, {"a", "", 16}, {"ab", "c", 16}, {"abcd", "", 16}, {"abcde", "", 20}};
  for (const Case& c : cases) {
    SfxSettings s;
    s.Caption = c.caption;
    s.DefaultDir = c.dir;
    EXPECT_EQ(SfxSettingsBlockSize(s), c.size) << c.caption << c.dir;
    EXPECT_EQ(BuildSfxSettingsBlock(s).size(), static_cast<size_t>(c.size));
  }
}

TEST(SfxSettingsBlock, LayoutOfTheBlock) {
  SfxSettings s;
  s.OptionBits = 0xA5;
  s.Caption = "Cap";
  s.DefaultDir = "/opt";
  s.CommandLine = "";
  s.Message = "Hi";
  // The size 0x18 counts the padding. "Cap" is a literal of its own because its C would otherwise
  // be read as part of the hex escape.
  const std::string expected = std::string("MPV\xA5\x00\x01\x18\x00", 8) + "\x03" "Cap" +
                               "\x04/opt" + std::string("\x00", 1) + "\x02" "Hi" +
                               std::string(3, '\0');  // 21 bytes, padded to 24
  EXPECT_EQ(BuildSfxSettingsBlock(s), expected);
}

TEST(SfxStubSearch, OnlyAbsoluteNamesAndTheGivenFolders) {
  EXPECT_EQ(SfxStubCandidates("/stubs/my.bin", {"/prog"}),
            (std::vector<std::string>{"/stubs/my.bin", "/prog/ZIPSFX.BIN", "/prog/zipsfx.bin"}));
  // A bare name (the default "ZipSFX.bin") is never taken from the current folder.
  EXPECT_EQ(SfxStubCandidates("ZipSFX.bin", {"/prog/", "", "/libs"}),
            (std::vector<std::string>{"/prog/ZipSFX.bin", "/prog/ZIPSFX.BIN",
                                      "/prog/zipsfx.bin", "/libs/ZipSFX.bin",
                                      "/libs/ZIPSFX.BIN", "/libs/zipsfx.bin"}));
  // A relative name with a folder in it is dropped entirely, leaving the standard names.
  EXPECT_EQ(SfxStubCandidates("rel/stub.bin", {"/prog"}),
            (std::vector<std::string>{"/prog/ZIPSFX.BIN", "/prog/zipsfx.bin"}));
}

// "|" splits the program from its arguments; "><" is the extract folder,
// quoted for the shell whatever its name holds.
TEST(SfxCommandLine, BarsAndTheFolderMark) {
  const std::pair<const char*, const char*> cases[] = {
      {"setup.sh|--quiet", "setup.sh --quiet"},
      {"><setup.sh|><", R"('/x/it'\''s here'setup.sh '/x/it'\''s here')"},
      {"plain", "plain"},
      {"", ""},
      {"a>b<c", "a>b<c"},
  };
  // The folder holds an apostrophe, so the quotes must be closed, the apostrophe escaped and the
  // quotes opened again.
  for (const auto& [command, line] : cases) {
    EXPECT_EQ(SfxCommandLine(command, "/x/it's here"), line) << command;
  }
}

}  // namespace
}  // namespace quarno
