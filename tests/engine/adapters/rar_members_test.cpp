// RAR members through the engine and the RAR library: names past ASCII (RAR 5's UTF-8,
// RAR 4's UTF-16, four-byte characters), folder entries, links and volume sets. Test
// and extract must agree: what tests sound extracts whole. The archives come from
// fixtures/make_rar_ace.py.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/base/files.hpp"
#include "tests/engine/adapters/archive_fixtures.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno {
namespace {

using testing::EngineUnderTest;
using testing::ScratchFolder;

const std::string kAlpha = "alpha: the first member\n";
std::string Bravo() {
  std::string text;
  for (int i = 0; i < 8; ++i) text += "bravo: the member the test damages. ";
  return text + "\n";
}

std::string Split() {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "split over two volumes. ";
  return text;
}

std::string Fixture(const std::string& name) {
  return std::string(QUARNO_SOURCE_DIR) + "/tests/engine/adapters/fixtures/" + name;
}

struct Case {
  const char* archive;
  std::map<std::string, std::string> files;  // every regular file extracted
  const char* folder;                        // a folder entry that must be made
  const char* one;                           // a member extracted alone
};

std::vector<Case> Cases() {
  const std::string smile = "\xF0\x9F\x98\x80/smile \xF0\x9F\x98\x80.txt";  // U+1F600
  return {
      {"rar5_names.rar", {{"\xC3\x84rger/\xC3\xB6l.txt", kAlpha}, {smile, Bravo()}},
       "\xC3\x84rger", "\xC3\x84rger/\xC3\xB6l.txt"},
      {"rar4_names.rar", {{"\xC3\x84rger/\xC3\xB6l.txt", kAlpha}, {smile, Bravo()}},
       "\xC3\x84rger", "\xC3\x84rger/\xC3\xB6l.txt"},
      // The hard link holds the data it shares; the symbolic one stays a link.
      {"rar5_links.rar",
       {{"target.txt", Bravo()}, {"hard.txt", Bravo()}, {"soft.txt", Bravo()}}, nullptr,
       "hard.txt"},
  };
}

TEST(RarMembers, TestAndExtractAgree) {
  for (const Case& c : Cases()) {
    ScratchFolder folder;
    // Copied with its volumes, which are found beside the file opened.
    const std::string archive = folder / c.archive;
    const std::string stem = std::string(c.archive).substr(0, std::string(c.archive).find('.'));
    for (const std::string& name :
         {std::string(c.archive), stem + ".part1.rar", stem + ".part2.rar"}) {
      if (FileExists(Fixture(name))) CopyFile(Fixture(name), folder / name, false);
    }

    EngineUnderTest t;
    t.Open(archive);
    EXPECT_TRUE(t.engine.Test()) << c.archive;
    t.engine.SelectAll();
    t.engine.SetExtractTo(folder / "all");
    t.engine.SetExtractUsepath(true);
    EXPECT_TRUE(t.engine.Extract()) << c.archive;
    EXPECT_EQ(testing::ReadTree(folder / "all"), c.files) << c.archive;
    if (c.folder) {
      EXPECT_TRUE(DirectoryExists(folder / "all/" + c.folder)) << c.archive;
    }

    // One member alone, as a user picks it in the list.
    EngineUnderTest one;
    one.Open(archive);
    bool found = false;
    for (int k = 0; k < one.engine.ContentCount; ++k) {
      std::string name = one.engine.Contents[k].FullName();
      for (char& ch : name) {
        if (ch == '\\') ch = '/';
      }
      one.engine.Contents[k].Selected = name == c.one;
      found = found || name == c.one;
    }
    ASSERT_TRUE(found) << c.archive << ": " << c.one << " not listed";
    one.engine.SetExtractTo(folder / "one");
    one.engine.SetExtractUsepath(true);
    EXPECT_TRUE(one.engine.Extract()) << c.archive;
    EXPECT_EQ(testing::ReadTree(folder / "one"),
              (std::map<std::string, std::string>{{c.one, c.files.at(c.one)}}))
        << c.archive;
  }
}

std::string Three() {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "split over three volumes. ";
  return text;
}

// Opened from any of its volumes, the whole set is read and the split member comes out
// whole. The later volumes are smaller than the window in which the reader looks for
// the next volume, as a set's last volume often is.
TEST(RarMembers, AVolumeSetIsReadWholeFromAnyVolume) {
  struct Set {
    std::vector<std::string> volumes;
    std::string member;
    std::string content;
  };
  const Set sets[] = {
      {{"rar5_volumes.part1.rar", "rar5_volumes.part2.rar"}, "split.txt", Split()},
      {{"rar5_three.part1.rar", "rar5_three.part2.rar", "rar5_three.part3.rar"}, "three.txt",
       Three()},
  };
  for (const Set& set : sets) {
    for (const std::string& opened : set.volumes) {
      ScratchFolder folder;
      for (const std::string& name : set.volumes) {
        ASSERT_TRUE(CopyFile(Fixture(name), folder / name, false));
      }
      EngineUnderTest t;
      t.Open(folder / opened);
      EXPECT_EQ(t.Names(), std::vector<std::string>{set.member}) << opened;
      EXPECT_TRUE(t.engine.Test()) << opened;
      t.engine.SelectAll();
      t.engine.SetExtractTo(folder / "out");
      t.engine.SetExtractUsepath(true);
      EXPECT_TRUE(t.engine.Extract()) << opened;
      EXPECT_EQ(testing::ReadTree(folder / "out"),
                (std::map<std::string, std::string>{{set.member, set.content}}))
          << opened;
    }
  }
}

// A byte changed in the split member's data, in either volume, fails its CRC-32 (the
// one the last part gives for all of it): test and extract fail and nothing of it is
// written.
TEST(RarMembers, AVolumeSetWithDamagedDataFails) {
  for (const char* damaged : {"rar5_volumes.part1.rar", "rar5_volumes.part2.rar"}) {
    ScratchFolder folder;
    for (const char* name : {"rar5_volumes.part1.rar", "rar5_volumes.part2.rar"}) {
      ASSERT_TRUE(CopyFile(Fixture(name), folder / name, false));
    }
    std::string bytes = testing::ReadFile(folder / damaged);
    const size_t at = bytes.find("split over");
    ASSERT_NE(at, std::string::npos);
    bytes[at] ^= 0x20;
    testing::WriteFile(folder / damaged, bytes);

    EngineUnderTest t;
    t.Open(folder / "rar5_volumes.part1.rar");
    EXPECT_FALSE(t.engine.Test()) << damaged;
    t.engine.SelectAll();
    t.engine.SetExtractTo(folder / "out");
    t.engine.SetExtractUsepath(true);
    EXPECT_FALSE(t.engine.Extract()) << damaged;
    EXPECT_TRUE(t.Said("split.txt")) << damaged;
    EXPECT_TRUE(testing::ReadTree(folder / "out").empty()) << damaged;
  }
}

// Without its last volume the split member is cut short: test and extract both fail,
// and nothing of it is written.
TEST(RarMembers, AVolumeSetWithoutItsLastVolumeFails) {
  ScratchFolder folder;
  const std::string archive = folder / "rar5_volumes.part1.rar";
  ASSERT_TRUE(CopyFile(Fixture("rar5_volumes.part1.rar"), archive, false));
  EngineUnderTest t;
  t.Open(archive);
  EXPECT_FALSE(t.engine.Test());
  t.engine.SelectAll();
  t.engine.SetExtractTo(folder / "out");
  t.engine.SetExtractUsepath(true);
  EXPECT_FALSE(t.engine.Extract());
  EXPECT_TRUE(t.Said("split.txt"));
  EXPECT_TRUE(testing::ReadTree(folder / "out").empty());
}

// Without its middle volume the set is cut short whichever volume is opened: the
// split member is never whole, so test and extract fail, name it, and write nothing
// of it. (Opened from the last volume, the reader passes over the member unlisted.)
TEST(RarMembers, AVolumeSetWithoutAMiddleVolumeFails) {
  for (const char* opened : {"rar5_three.part1.rar", "rar5_three.part3.rar"}) {
    ScratchFolder folder;
    for (const char* name : {"rar5_three.part1.rar", "rar5_three.part3.rar"}) {
      ASSERT_TRUE(CopyFile(Fixture(name), folder / name, false));
    }
    EngineUnderTest t;
    t.Open(folder / opened);
    EXPECT_FALSE(t.engine.Test()) << opened;
    t.engine.SelectAll();
    t.engine.SetExtractTo(folder / "out");
    t.engine.SetExtractUsepath(true);
    EXPECT_FALSE(t.engine.Extract()) << opened;
    EXPECT_TRUE(t.Said("three.txt")) << opened;
    EXPECT_TRUE(testing::ReadTree(folder / "out").empty()) << opened;
  }
}

}  // namespace
}  // namespace quarno
