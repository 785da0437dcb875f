// The block-sorting archive handler through TArkDir: new archives, listing by
// the directory's columns, adding to an existing archive, extracting the
// selected members (also of two archives listed together and of members that
// share a name), and what the format cannot do.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/adapters/blocksort_adapter.hpp"
#include "engine/adapters/member_filling.hpp"
#include "engine/conversion.hpp"
#include "engine/ark_dir.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "tests/engine/adapters/archive_fixtures.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno::testing {
namespace {

// Built once, on the first call, and shared by reference afterwards. The keys are paths below src.
// The tests count on four entries whose base names differ: added without folders, two equal base
// names would bring up the question that MembersOfTheSameNameAreKeptApart answers.
const std::map<std::string, std::string>& Files() {
  static const std::map<std::string, std::string> files = {
      {"abc.txt", "abc"},
      {"text.txt", std::string(20000, 'a') + "end"},
      {"empty.txt", ""},
      // More than one block of the format.
      {"sub/noise.bin", NoiseBytes(409601, 3)},
  };
  return files;
}

// Members are destroyed in reverse order: the engine goes first, then the folder its archives lie
// in, and the scripted message box last. Keep boxes_ on top so that it outlives the engine.
class RsAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteTree(folder_ / "src", Files()); }

  // A new archive holding the source files (the format keeps no folders).
  std::string MakeArchive(const std::string& name = "made.rs") {
    const std::string archive = folder_ / name;
    run_.engine.NewArchive(archive);
    // The pattern below names the top of src. The file sub/noise.bin is reached through this
    // switch, and the count of four members in the tests depends on it.
    run_.engine.SetAddSubDir(true);
    run_.engine.AddFiles().Add(folder_ / "src/*");
    // EXPECT and not ASSERT, because an ASSERT macro returns without a value and does not compile
    // in a function that returns a string. After a failed add the caller still gets the path and
    // goes on.
    EXPECT_TRUE(run_.engine.Add()) << ::testing::PrintToString(run_.messages);
    return archive;
  }

  // Compares the bare name, without a folder, and gives the first match or nullptr. The pointer
  // leads into the engine's own list and is no copy, so read it before the engine lists again.
  const ContentType* Member(const std::string& name) const {
    for (int i = 0; i < run_.engine.ContentCount; ++i)
      if (run_.engine.Contents[i].Name == name) return &run_.engine.Contents[i];
    return nullptr;
  }

  // SelectAll marks the members listed at that moment, so the archive has to be opened or listed
  // before this is called.
  bool ExtractAll(const std::string& target) {
    run_.engine.SetExtractTo(target);
    run_.engine.SelectAll();
    return run_.engine.Extract();
  }

  ScopedScriptedMessageBox boxes_;
  ScratchFolder folder_;
  EngineUnderTest run_;
};

// The ties show the rounding: 1 of 8 is 12.5 and goes to the even 12, while 3 of 8 is 37.5 and
// goes to the even 38. A size of zero gives 100, for 0 packed bytes as for 5. The ratio is not
// capped: 12 of 10 gives 120.
TEST(RemainingRatio, IsTheShareThatRemainsRoundedHalfToEven) {
  struct Case {
    int64_t packed, size;
    int ratio;
  } cases[] = {
      {250, 1000, 25}, {1000, 1000, 100}, {1, 3, 33},  {2, 3, 67},
      {1, 8, 12},      {3, 8, 38},        {0, 10, 0},  {0, 0, 100},
      {12, 10, 120},   {5, 0, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RemainingRatio(c.packed, c.size), c.ratio) << c.packed << "/" << c.size;
  }
}

TEST_F(RsAdapterTest, NewArchiveListsEveryFileByTheDirectory) {
  const std::string archive = MakeArchive();
  ASSERT_TRUE(FileExists(archive));

  // A second engine knows nothing of the add, so what it lists has to come from the file on disk.
  EngineUnderTest fresh;
  fresh.Open(archive);
  TArkDir& engine = fresh.engine;
  ASSERT_EQ(engine.ContentCount, 4) << ::testing::PrintToString(fresh.messages);
  EXPECT_EQ(engine.FullContentCount, 4);
  for (int i = 0; i < engine.ContentCount; ++i) {
    const ContentType& member = engine.Contents[i];
    // Name holds the base name alone, so the one file from a subfolder is mapped back to its key
    // in Files(); the other three have a key equal to their name.
    const std::string relative = member.Name == "noise.bin" ? "sub/noise.bin" : member.Name;
    // Fatal, because at() on the next line would throw for a name that is not a key.
    ASSERT_TRUE(Files().count(relative)) << member.Name;
    EXPECT_EQ(member.Size, static_cast<int64_t>(Files().at(relative).size())) << member.Name;
    // Stored whole paths are not shown: the members have no folder.
    EXPECT_EQ(member.Path, "") << member.Name;
    EXPECT_EQ(member.Archive, archive);
    EXPECT_EQ(member.Ratio, RemainingRatio(member.PackedSize, member.Size)) << member.Name;
    // The source file's date, to the two seconds the format keeps.
    const TDateTime file_date = FileDateToDateTime(
        static_cast<uint32_t>(FileAge(folder_ / ("src/" + relative))));
    // Dates are floating-point numbers, so they are compared with a tolerance of a few units in
    // the last place.
    EXPECT_DOUBLE_EQ(member.DateTime, file_date) << member.Name;
  }
  // The explicit return type keeps this a reference into Contents; a deduced one would return a
  // copy. If text.txt were not listed, entry 0 stands in, which exists because the count of four
  // was asserted above.
  const ContentType& text = [&]() -> const ContentType& {
    for (int i = 0; i < engine.ContentCount; ++i)
      if (engine.Contents[i].Name == "text.txt") return engine.Contents[i];
    return engine.Contents[0];
  }();
  EXPECT_LT(text.PackedSize, 1000);
  // Tighter than the line before: the ratio is rounded, so it stays below 5 up to 900 of the 20003
  // bytes (4.4993, giving 4), while 901 bytes (4.504) already give 5.
  EXPECT_LT(text.Ratio, 5);
  EXPECT_EQ(engine.FolderList.Count(), 0);
}

TEST_F(RsAdapterTest, ExtractsEveryMemberAndAddsToAnExistingArchive) {
  const std::string archive = MakeArchive();
  run_.Open(archive);
  ASSERT_TRUE(ExtractAll(folder_ / "out/")) << ::testing::PrintToString(run_.messages);
  std::map<std::string, std::string> flat;
  // The extract runs without folders, so sub/noise.bin comes out as noise.bin directly under out;
  // the expected tree is therefore keyed by base name.
  for (const auto& [name, content] : Files()) flat[ExtractFileName(name)] = content;
  EXPECT_EQ(ReadTree(folder_ / "out"), flat);

  // Adding keeps what was there and lists the new member at once.
  WriteFile(folder_ / "later.txt", "added later");
  // There is no NewArchive here: the archive opened above is still the current one, and the add
  // goes into it.
  run_.engine.AddFiles().Add(folder_ / "later.txt");
  EXPECT_TRUE(run_.engine.Add()) << ::testing::PrintToString(run_.messages);
  EXPECT_EQ(run_.engine.ContentCount, 5);
  ASSERT_NE(Member("later.txt"), nullptr);

  EngineUnderTest fresh;
  fresh.Open(archive);
  EXPECT_EQ(fresh.engine.ContentCount, 5);
  // A new target, so that files left by the first extract cannot make this comparison pass.
  fresh.engine.SetExtractTo(folder_ / "again/");
  fresh.engine.SelectAll();
  EXPECT_TRUE(fresh.engine.Extract()) << ::testing::PrintToString(fresh.messages);
  flat["later.txt"] = "added later";
  EXPECT_EQ(ReadTree(folder_ / "again"), flat);
}

TEST_F(RsAdapterTest, ExtractsOnlyTheSelectedMembers) {
  const std::string archive = MakeArchive();
  run_.Open(archive);
  run_.engine.SetExtractTo(folder_ / "out/");
  run_.engine.SelectByName("abc.txt", archive);
  // A member without bytes must still come out as a file; the expected tree below holds empty.txt
  // with empty content.
  run_.engine.SelectByName("empty.txt", archive);
  EXPECT_TRUE(run_.engine.Extract()) << ::testing::PrintToString(run_.messages);
  // The whole folder is compared, which also shows that text.txt and noise.bin were not written.
  EXPECT_EQ(ReadTree(folder_ / "out"),
            (std::map<std::string, std::string>{{"abc.txt", "abc"}, {"empty.txt", ""}}));
}

// Two files of one name (after Yes to the question) are two members; each is
// extracted as the one selected, not the first of that name.
TEST_F(RsAdapterTest, MembersOfTheSameNameAreKeptApart) {
  WriteFile(folder_ / "one/readme.txt", "first");
  WriteFile(folder_ / "two/readme.txt", "second");
  const std::string archive = folder_ / "twins.rs";
  run_.engine.NewArchive(archive);
  run_.engine.AddFiles().Add(folder_ / "one/readme.txt");
  run_.engine.AddFiles().Add(folder_ / "two/readme.txt");
  // Queued beforehand, because the question comes up inside Add.
  boxes_.Answer(IDYES);
  EXPECT_TRUE(run_.engine.Add()) << ::testing::PrintToString(run_.messages);
  // Two files but one question: the first meets no member of its name, the second does.
  ASSERT_EQ(boxes_.Questions().size(), 1u);
  EXPECT_EQ(boxes_.Questions()[0].caption, "Confirmation");

  run_.Open(archive);
  ASSERT_EQ(run_.engine.ContentCount, 2);
  run_.engine.SetExtractTo(folder_ / "out/");
  // Selected by position, since the name they share could not tell the two apart. The files were
  // handed over in this order, so index 1 is the one with "second".
  run_.engine.Contents[1].Selected = true;
  EXPECT_TRUE(run_.engine.Extract()) << ::testing::PrintToString(run_.messages);
  EXPECT_EQ(ReadFile(folder_ / "out/readme.txt"), "second");
}

// Listed together, two archives give one member list; extracting opens each in
// turn without losing the selection of the other.
TEST_F(RsAdapterTest, TwoArchivesListAndExtractTogether) {
  WriteFile(folder_ / "a.txt", "in a");
  WriteFile(folder_ / "b.txt", "in b");
  for (const char* name : {"a", "b"}) {
    // One engine makes both archives, so the list of files to add must be used up by the first
    // Add. Were a.txt still in it on the second turn, b.rs would hold two members and the count
    // below would be three.
    run_.engine.NewArchive(folder_ / (std::string(name) + ".rs"));
    run_.engine.AddFiles().Add(folder_ / (std::string(name) + ".txt"));
    ASSERT_TRUE(run_.engine.Add()) << ::testing::PrintToString(run_.messages);
  }
  TArkDir& engine = run_.engine;
  // The name set here becomes archive 0 and the one added after it archive 1; List(0, 1) covers
  // both, and Contents is expected in that order.
  engine.SetArchiveName(folder_ / "a.rs");
  engine.AddArchive(folder_ / "b.rs");
  ASSERT_TRUE(engine.List(0, 1)) << ::testing::PrintToString(run_.messages);
  ASSERT_EQ(engine.ContentCount, 2);
  EXPECT_EQ(engine.Contents[0].Archive, folder_ / "a.rs");
  EXPECT_EQ(engine.Contents[1].Archive, folder_ / "b.rs");
  EXPECT_TRUE(ExtractAll(folder_ / "out/")) << ::testing::PrintToString(run_.messages);
  EXPECT_EQ(ReadTree(folder_ / "out"),
            (std::map<std::string, std::string>{{"a.txt", "in a"}, {"b.txt", "in b"}}));
}

// An archive changed on disk since it was opened is read again before adding
// to it: adding from the directory loaded before would drop the other change.
TEST_F(RsAdapterTest, AnArchiveChangedOnDiskIsOpenedAgain) {
  const std::string archive = MakeArchive();
  run_.Open(archive);
  {
    // The other engine lives in a block of its own, so it is gone before run_ adds to the same
    // archive.
    EngineUnderTest other;
    other.engine.SetArchiveName(archive);
    WriteFile(folder_ / "later.txt", "from elsewhere");
    other.engine.AddFiles().Add(folder_ / "later.txt");
    ASSERT_TRUE(other.engine.Add()) << ::testing::PrintToString(other.messages);
  }
  WriteFile(folder_ / "mine.txt", "mine");
  run_.engine.AddFiles().Add(folder_ / "mine.txt");
  EXPECT_TRUE(run_.engine.Add()) << ::testing::PrintToString(run_.messages);
  // Four members from MakeArchive, later.txt and mine.txt make six. When run_ opened the archive
  // it listed four, so a count of five would mean the other engine's file was lost.
  EXPECT_EQ(run_.engine.ContentCount, 6);

  EngineUnderTest fresh;
  fresh.Open(archive);
  EXPECT_EQ(fresh.engine.ContentCount, 6);
  fresh.engine.SetExtractTo(folder_ / "out/");
  fresh.engine.SelectByName("later.txt", archive);
  fresh.engine.SelectByName("mine.txt", archive);
  EXPECT_TRUE(fresh.engine.Extract()) << ::testing::PrintToString(fresh.messages);
  EXPECT_EQ(ReadTree(folder_ / "out"),
            (std::map<std::string, std::string>{{"later.txt", "from elsewhere"},
                                                {"mine.txt", "mine"}}));
}

TEST_F(RsAdapterTest, WhatTheFormatCannotDoIsRefused) {
  const std::string archive = MakeArchive();
  // The whole content is kept, so the comparison at the end notices a refused operation that still
  // touched the archive.
  const std::string before = ReadFile(archive);
  run_.Open(archive);
  EXPECT_FALSE(run_.engine.Test());
  EXPECT_TRUE(run_.Said("Function not avaliable"));
  // Said searches the collected messages; without this the first refusal would also satisfy the
  // check after the delete.
  run_.messages.clear();
  // With members selected, the delete cannot fail merely for want of something to delete.
  run_.engine.SelectAll();
  EXPECT_FALSE(run_.engine.Process(_Delete));
  EXPECT_TRUE(run_.Said("Function not avaliable"));
  EXPECT_EQ(ReadFile(archive), before);
}

TEST_F(RsAdapterTest, ListingAMissingArchiveDoesNotCreateIt) {
  run_.Open(folder_ / "none.rs");
  EXPECT_FALSE(FileExists(folder_ / "none.rs"));
  EXPECT_EQ(run_.engine.ContentCount, 0);
  EXPECT_TRUE(run_.Said("does not exist"));
}

TEST_F(RsAdapterTest, DamagedArchivesGiveAMessageNotACrash) {
  const std::string archive = MakeArchive();
  const std::string good = ReadFile(archive);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"garbage.rs", "this is not an archive at all"},
      {"truncated.rs", good.substr(0, good.size() - 7)},
      {"header-only.rs", good.substr(0, 4)},
      {"bad-offset.rs", good.substr(0, good.size() - 4) + std::string("\xff\xff\xff\x7f", 4)},
  };
  // A new engine for each case, so that members or messages of the file before cannot count for
  // this one.
  for (const Case& c : cases) {
    WriteFile(folder_ / c.name, c.bytes);
    EngineUnderTest damaged;
    damaged.Open(folder_ / c.name);
    EXPECT_EQ(damaged.engine.ContentCount, 0) << c.name;
    EXPECT_FALSE(damaged.messages.empty()) << c.name;
  }

  // A flipped byte in a member's data: that member fails, with a message.
  std::string flipped = good;
  const size_t data = good.find("DATA");
  // Fatal, because npos plus 24 wraps around to 23, and a byte near the start of the archive would
  // be flipped instead.
  ASSERT_NE(data, std::string::npos);
  // XOR with a value other than zero changes the byte whatever it was, and the length and offsets
  // of the archive stay as they were.
  flipped[data + 24] = static_cast<char>(flipped[data + 24] ^ 0x55);
  WriteFile(folder_ / "flipped.rs", flipped);
  EngineUnderTest damaged;
  damaged.Open(folder_ / "flipped.rs");
  // The directory is intact, so the listing still gives four members; the damage shows when the
  // data is read.
  ASSERT_EQ(damaged.engine.ContentCount, 4);
  damaged.engine.SetExtractTo(folder_ / "flipped-out/");
  damaged.engine.SelectAll();
  EXPECT_FALSE(damaged.engine.Extract());
}

// Added with folders, files are stored by their paths below the folder they
// share, never by the whole path they lie under: two files of one name in two
// folders stay apart without a question, and convert out of the format whole.
TEST_F(RsAdapterTest, FilesAddedWithFoldersKeepThemAndConvertOutWhole) {
  WriteFile(folder_ / "tree/one/readme.txt", "first");
  WriteFile(folder_ / "tree/two/readme.txt", "second");
  const std::string archive = folder_ / "paths.rs";
  run_.engine.NewArchive(archive);
  run_.engine.SetAddUsePath(true);
  run_.engine.SetAddSubDir(true);
  run_.engine.AddFiles().Add(folder_ / "tree/*");
  ASSERT_TRUE(run_.engine.Add()) << ::testing::PrintToString(run_.messages);
  EXPECT_TRUE(boxes_.Questions().empty());
  // Names are stored with backslashes, so the folder's path is turned the same way before the
  // search; with slashes the search could miss it.
  EXPECT_EQ(ReadFile(archive).find(SlashesToBackslashes(folder_.Path())), std::string::npos);

  const std::vector<std::string> expected = {"one\\readme.txt", "two\\readme.txt"};
  // The order matters: the first turn checks the archive as added, the second converts that
  // archive to a cabinet and puts the result through the same checks.
  for (const std::string& name : {std::string("paths.rs"), std::string("paths.cab")}) {
    if (name == "paths.cab") {
      ASSERT_TRUE(ConvertArchive(run_.engine, archive, folder_ / name, true, ""))
          << ::testing::PrintToString(run_.messages);
    }
    EngineUnderTest fresh;
    fresh.Open(folder_ / name);
    std::vector<std::string> names = fresh.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected) << name;
    fresh.engine.SetExtractTo(folder_ / ("out-" + name + "/"));
    fresh.engine.SetExtractUsepath(true);
    fresh.engine.SelectAll();
    EXPECT_TRUE(fresh.engine.Extract()) << ::testing::PrintToString(fresh.messages);
    EXPECT_EQ(ReadTree(folder_ / ("out-" + name)),
              (std::map<std::string, std::string>{{"one/readme.txt", "first"},
                                                  {"two/readme.txt", "second"}}))
        << name;
  }
}

// Converting into the format and back out keeps every member whole: folders
// stay (members of one name in two folders do not merge), and the stored names
// are relative, never the path of the conversion's private work folder.
TEST_F(RsAdapterTest, ConversionKeepsFoldersBothWays) {
  if (!HaveProgram("gcab")) GTEST_SKIP() << "gcab is not installed";
  const std::map<std::string, std::string> tree = {
      {"one/readme.txt", "first"},  {"two/readme.txt", "second"},
      {"top.txt", "top"},           {"deep/a/noise.bin", NoiseBytes(409601, 7)},
  };
  WriteTree(folder_ / "tree", tree);
  // The names passed are relative to the tree, so gcab has to run inside that folder to find the
  // files and store them by these names.
  std::vector<std::string> arguments = {"-c", "-z", folder_ / "source.cab"};
  for (const auto& [name, content] : tree) arguments.push_back(name);
  ASSERT_TRUE(RunTool(folder_ / "tree", "gcab", arguments));

  std::vector<std::string> expected;
  // The keys use slashes, the listing the stored spelling. Sorting comes after the change, because
  // a backslash sorts differently from a slash.
  for (const auto& [name, content] : tree) expected.push_back(MemberStoredName(name));
  std::sort(expected.begin(), expected.end());
  const auto listed = [](const std::string& archive) {
    EngineUnderTest fresh;
    fresh.Open(archive);
    std::vector<std::string> names = fresh.Names();
    std::sort(names.begin(), names.end());
    return names;
  };
  // Give each call a target of its own; what an earlier extract left there would be read back as
  // part of the result.
  const auto extracted = [&](const std::string& archive, const std::string& target) {
    EngineUnderTest fresh;
    fresh.Open(archive);
    fresh.engine.SetExtractTo(target);
    fresh.engine.SetExtractUsepath(true);
    fresh.engine.SelectAll();
    EXPECT_TRUE(fresh.engine.Extract()) << ::testing::PrintToString(fresh.messages);
    return ReadTree(target);
  };
  // Names first, so a failure shows them and not megabytes of content.
  const auto same_tree = [&](const std::map<std::string, std::string>& got) {
    std::vector<std::string> got_names, want_names;
    for (const auto& [name, content] : got) got_names.push_back(name);
    for (const auto& [name, content] : tree) want_names.push_back(name);
    EXPECT_EQ(got_names, want_names);
    // Handing back a bool makes the caller's EXPECT_TRUE print true or false instead of both maps.
    return got == tree;
  };

  EXPECT_EQ(listed(folder_ / "source.cab"), expected);
  ASSERT_TRUE(ConvertArchive(run_.engine, folder_ / "source.cab", folder_ / "made.rs", true, ""))
      << ::testing::PrintToString(run_.messages);
  EXPECT_TRUE(boxes_.Questions().empty()) << "no member was taken for a duplicate";
  EXPECT_EQ(listed(folder_ / "made.rs"), expected);
  const std::string raw = ReadFile(folder_ / "made.rs");
  EXPECT_EQ(raw.find(SlashesToBackslashes(run_.engine.TempFolder)), std::string::npos);
  EXPECT_TRUE(same_tree(extracted(folder_ / "made.rs", folder_ / "from-rs/")));

  // Starts from made.rs and not from source.cab, so anything lost on the way in also shows on the
  // way out.
  ASSERT_TRUE(ConvertArchive(run_.engine, folder_ / "made.rs", folder_ / "back.cab", true, ""))
      << ::testing::PrintToString(run_.messages);
  EXPECT_EQ(listed(folder_ / "back.cab"), expected);
  EXPECT_TRUE(same_tree(extracted(folder_ / "back.cab", folder_ / "from-cab/")));
}

}  // namespace
}  // namespace quarno::testing
