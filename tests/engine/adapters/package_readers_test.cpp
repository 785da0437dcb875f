// The game-package, ARC and ZOO readers, driven through TArkDir as the windows
// drive them: set ArchiveName and the options, run the operation, read the
// member list and the files on disk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/adapters/arc_reader.hpp"
#include "engine/adapters/pak_reader.hpp"
#include "engine/adapters/zoo_reader.hpp"
#include "engine/ark_dir.hpp"
#include "formats/coders/text_file_coding.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "tests/engine/adapters/archive_fixtures.hpp"
#include "tests/engine/adapters/reader_fixtures.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno::testing {
namespace {

// An engine whose overwrite question is answered by the test.
struct ReaderEngine : EngineUnderTest {
  // Full paths the engine asked about, in the order it asked. The list grows over the life of the
  // engine, so a test that extracts twice sees both rounds in it.
  std::vector<std::string> asked;
  bool overwrite_answer = false;
  ReaderEngine() {
    // The lambda captures this, so the object has to stay where it was built: a copy's callback
    // would still write to the first one's fields. Leaving apply_to_all false makes the engine ask
    // again for the next existing file, which is what lets a test count the questions.
    engine.OnCOverwrite = [this](TObject*, const std::string& file, bool& overwrite,
                                 bool& apply_to_all) {
      asked.push_back(file);
      overwrite = overwrite_answer;
      apply_to_all = false;
    };
  }
  // The range includes both ends. With one.pak set by SetArchiveName and two.wad added by
  // AddArchive, ArchiveCount is 2 and the call is List(0, 1).
  bool ListAll() { return engine.List(0, engine.ArchiveCount - 1); }
  // SelectAll marks what is in the member list, so a listing has to come first, through Open, List
  // or ListAll. The returned value is Extract's own, and a false one does not mean that nothing
  // was written.
  bool ExtractAllTo(const std::string& folder, bool use_path) {
    engine.SelectAll();
    engine.SetExtractTo(folder);
    engine.SetExtractUsepath(use_path);
    return engine.Extract();
  }
};

// The explicit length 6 is needed because the literal holds a NUL: built from the bare pointer,
// the string would stop after "BSP". The first member is thus 6 + 300 = 306 bytes, with a zero
// byte that must survive extraction.
const Members kPackageMembers = {
    {"maps/e1m1.bsp", std::string("BSP\0\x01\x02", 6) + std::string(300, 'm')},
    {"readme.txt", "read me"},
    {"empty.dat", ""},
    {"block.bin", std::string(120, 'b')},  // exactly one old copy block
};

// One package layout: how to build it from a set of members, and what its name field can hold. The
// label also becomes the name of the test instance, so it may contain only letters, digits and
// underscores.
struct LayoutCase {
  const char* label;
  std::function<std::string(const Members&)> build;
  const char* extension;
  bool keeps_folders;  // the layout's names are long enough for "maps/e1m1.bsp"
};

class PackageLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PackageLayouts, ListsAndExtractsEveryMember) {
  const LayoutCase& layout = GetParam();
  ScratchFolder folder;
  // A copy, since the names may be replaced below while the shared constant has to stay as it is
  // for the other layouts.
  Members members = kPackageMembers;
  if (!layout.keeps_folders) {
    // Eight-character names: no room for folders or extensions.
    const char* short_names[] = {"E1M1", "README", "EMPTY", "BLOCK"};
    // Names are replaced by position and the data stay, so short_names must keep the order and the
    // number of kPackageMembers. "maps/e1m1.bsp" becomes "E1M1" with the same 306 bytes.
    for (size_t i = 0; i < members.size(); ++i) members[i].first = short_names[i];
  }
  const std::string archive = folder / (std::string("game") + layout.extension);
  WriteFile(archive, layout.build(members));

  ReaderEngine run;
  run.Open(archive);
  ASSERT_EQ(run.engine.ArchiveType(), _Pak);
  ASSERT_EQ(run.engine.ContentCount, 4) << layout.label;
  // These members are expected to show the date of the package file itself. It is taken from the
  // disk after writing, so the test does not depend on the clock.
  const TDateTime file_date = FileDateToDateTime(static_cast<uint32_t>(FileAge(archive)));
  for (int i = 0; i < 4; ++i) {
    const ContentType& member = run.engine.Contents[i];
    EXPECT_EQ(member.FullName(), SlashesToBackslashes(members[i].first));
    EXPECT_EQ(member.Size, static_cast<int64_t>(members[i].second.size()));
    // Packed size and ratio are expected as 0 and the CRC as empty text even for members that hold
    // data. Only the unpacked size is reported from the package.
    EXPECT_EQ(member.PackedSize, 0);
    EXPECT_EQ(member.Ratio, 0);
    EXPECT_EQ(member.CRC, "");
    EXPECT_EQ(member.DateTime, file_date);
    EXPECT_EQ(member.Archive, archive);
  }
  if (layout.keeps_folders) {
    // Index 0, not merely present: the folder of the only member that has one must be the first
    // entry of the list.
    EXPECT_EQ(run.engine.FolderList.IndexOf("maps\\"), 0);
  }

  const std::string out = folder / "out/";
  EXPECT_TRUE(run.ExtractAllTo(out, true));
  for (const auto& [name, data] : members) {
    EXPECT_EQ(ReadFile(out + name), data) << layout.label << " " << name;
    // The extracted file takes the age of the archive, matching the date shown in the listing. For
    // the empty member this also checks that a file was really created.
    EXPECT_EQ(FileAge(out + name), FileAge(archive));
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllLayouts, PackageLayouts,
    ::testing::Values(
        LayoutCase{"PACK", [](const Members& m) { return BuildPack(m); }, ".pak", true},
        LayoutCase{"SPAK", [](const Members& m) { return BuildPack(m, true); }, ".pak", true},
        LayoutCase{"WAD2", [](const Members& m) { return BuildWad2(m, "WAD2"); }, ".wad", true},
        LayoutCase{"WAD3", [](const Members& m) { return BuildWad2(m, "WAD3"); }, ".wad", true},
        LayoutCase{"IWAD", [](const Members& m) { return BuildIwad(m, "IWAD"); }, ".wad", false},
        LayoutCase{"PWAD", [](const Members& m) { return BuildIwad(m, "PWAD"); }, ".wad", false},
        LayoutCase{"PFF32", [](const Members& m) { return BuildPff(m, 32); }, ".pak", true},
        LayoutCase{"PFF36", [](const Members& m) { return BuildPff(m, 36); }, ".pak", true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PackageReader, DirectoryLengthGivesTheEntryCountByLayout) {
  // 128 bytes of directory: two PACK entries, one SPAK entry.
  const std::string pack = BuildPack({{"a", "1"}, {"b", "2"}});
  // Declared outside the block so that the first result is read after its stream is gone: the
  // entries may not depend on the stream staying alive.
  PackageDirectory listed;
  {
    TStringStream stream(pack);
    // Only a stream is passed, with no file name, so the layout has to be recognised from the
    // bytes and not from an extension.
    listed = ReadPackageDirectory(stream);
  }
  EXPECT_EQ(listed.layout, PackageLayout::kPack);
  EXPECT_EQ(listed.listing.entries.size(), 2u);

  std::string spak = BuildPack({{"a", "1"}}, true);
  // One SPAK entry takes the same 128 bytes as the two PACK entries above. Counting in steps of 64
  // here would give a second entry made from the middle of the first.
  TStringStream stream(spak);
  listed = ReadPackageDirectory(stream);
  EXPECT_EQ(listed.layout, PackageLayout::kSpak);
  ASSERT_EQ(listed.listing.entries.size(), 1u);
  EXPECT_EQ(listed.listing.entries[0].stored_name, "a");
}

// Sixteen characters fill a WAD2 name field and eight fill an IWAD one, leaving no room for a
// terminating NUL. The reader must stop at the width of the field, neither dropping the last
// character nor running on into the next field.
TEST(PackageReader, NamesFillingTheirFieldKeepEveryCharacter) {
  TStringStream wad2(BuildWad2({{"ABCDEFGHIJKLMNOP", "x"}}));
  EXPECT_EQ(ReadPackageDirectory(wad2).listing.entries.at(0).stored_name, "ABCDEFGHIJKLMNOP");
  TStringStream iwad(BuildIwad({{"LONGNAME", "x"}}));
  EXPECT_EQ(ReadPackageDirectory(iwad).listing.entries.at(0).stored_name, "LONGNAME");
}

TEST(PackageReader, EntriesOutsideTheFileAreLeftOutAndReported) {
  ScratchFolder folder;
  std::string bytes = BuildPack({{"good.txt", "good"}, {"bad.txt", "bad"}, {"tail.txt", "t"}});
  // The second entry's data start at 16; its length runs past the end, and
  // offset + length wraps to 0 in 32 bits.
  const size_t second = 12 + 4 + 3 + 1 + 64;
  // The header's 12 bytes and the 4 + 3 + 1 bytes of data put the directory at 20. The first
  // 64-byte entry ends at 84, where the second begins, so its length field lies at 84 + 60 = 144.
  // A bounds check done in 32-bit arithmetic would see the sum 0 and accept the entry.
  PutLe32(bytes, second + 60, 0xFFFFFFF0u);
  const std::string archive = folder / "broken.pak";
  WriteFile(archive, bytes);

  ReaderEngine run;
  run.engine.SetArchiveName(archive);
  // A false result and a filled list go together here: the entry in the middle is dropped and
  // reported by name, while those before and after it stay usable.
  EXPECT_FALSE(run.engine.List(0, 0));
  EXPECT_EQ(run.Names(), (std::vector<std::string>{"good.txt", "tail.txt"}));
  EXPECT_TRUE(run.Said("bad.txt"));
}

TEST(PackageReader, DirectoriesThatLeaveTheFileListNothing) {
  struct Case {
    const char* label;
    std::string bytes;
  };
  std::string pack_long = BuildPack({{"a", "1"}});
  // Three entries where the file holds one: offset + count fits, the
  // directory's bytes do not.
  PutLe32(pack_long, 8, 64 * 3);
  std::string wad_count = BuildIwad({{"A", "1"}});
  // An IWAD entry takes 16 bytes, and 16 * 0x40000000 is 0x400000000, whose low 32 bits are zero.
  // The product has to be formed in 64 bits for the directory to be seen as too long for the file.
  PutLe32(wad_count, 4, 0x40000000);  // count whose directory bytes wrap in 32 bits
  std::string pff_short = BuildPff({{"a", "1"}});
  PutLe32(pff_short, 12, 8);  // records shorter than an entry
  const std::vector<Case> cases = {
      {"long directory", pack_long},
      {"wrapping count", wad_count},
      {"short records", pff_short},
      {"not a package", "hello, this is text"},
      {"too short", "PAC"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    const std::string archive = folder / "x.pak";
    WriteFile(archive, c.bytes);
    ReaderEngine run;
    run.engine.SetArchiveName(archive);
    EXPECT_FALSE(run.engine.List(0, 0)) << c.label;
    EXPECT_EQ(run.engine.ContentCount, 0) << c.label;
    // A false result must come with some message, so that the user is told why the list is empty.
    EXPECT_FALSE(run.messages.empty()) << c.label;
  }
}

TEST(PackageReader, NamesThatWouldLeaveTheTargetAreRefused) {
  ScratchFolder folder;
  const std::string archive = folder / "evil.pak";
  WriteFile(archive, BuildPack({{"../../escaped.txt", "x"},
                                {"/etc/abs.txt", "abs"},
                                {"ok/inner.txt", "fine"}}));
  ReaderEngine run;
  run.Open(archive);
  // All three names are listed. They are refused only on extraction, where the target folder is
  // known.
  ASSERT_EQ(run.engine.ContentCount, 3);
  const std::string out = folder / "deep/out/";
  // Two refused names make the whole result false, yet the run goes on to the third member, whose
  // file is checked below.
  EXPECT_FALSE(run.ExtractAllTo(out, true));
  // Two levels up from deep/out/ is the scratch folder itself, so this is where the name would
  // lead if it were followed. The next check covers a climb of just one level.
  EXPECT_FALSE(FileExists(folder / "escaped.txt"));
  EXPECT_FALSE(FileExists(folder / "deep/escaped.txt"));
  EXPECT_FALSE(FileExists(out + "etc/abs.txt")) << "an absolute name is refused, not re-rooted";
  EXPECT_EQ(ReadFile(out + "ok/inner.txt"), "fine");
  EXPECT_TRUE(run.Said("escaped.txt"));
  EXPECT_TRUE(run.Said("is an absolute name"));
}

TEST(PackageReader, ExistingFilesAreReplacedOnlyWhenTheUserSaysSo) {
  ScratchFolder folder;
  const std::string archive = folder / "game.pak";
  WriteFile(archive, BuildPack({{"a.txt", "new a"}, {"b.txt", "new b"}}));
  const std::string out = folder / "out/";
  WriteFile(out + "a.txt", "old a");

  ReaderEngine run;
  run.Open(archive);
  run.overwrite_answer = false;
  // Declining to replace a file is the user's choice and not a failure, so Extract still returns
  // true and goes on to b.txt.
  EXPECT_TRUE(run.ExtractAllTo(out, false));
  EXPECT_EQ(ReadFile(out + "a.txt"), "old a");
  EXPECT_EQ(ReadFile(out + "b.txt"), "new b");
  // Only a.txt existed beforehand, so it is the only file asked about, and by its full target
  // path. In the second run b.txt exists as well.
  EXPECT_EQ(run.asked, std::vector<std::string>{out + "a.txt"});

  run.overwrite_answer = true;
  EXPECT_TRUE(run.ExtractAllTo(out, false));
  EXPECT_EQ(ReadFile(out + "a.txt"), "new a");
}

TEST(PackageReader, ExtractsOnlyTheSelectedMembers) {
  ScratchFolder folder;
  const std::string archive = folder / "game.pak";
  WriteFile(archive, BuildPack({{"a.txt", "a"}, {"sub/b.txt", "b"}}));
  ReaderEngine run;
  run.Open(archive);
  // The member is stored as "sub/b.txt" but selected with a backslash, the form that listed names
  // have. The archive is given too, since the same name may occur in several listed archives.
  run.engine.SelectByName("sub\\b.txt", archive);
  run.engine.SetExtractTo(folder / "out/");
  run.engine.SetExtractUsepath(false);
  EXPECT_TRUE(run.engine.Extract());
  // Comparing the whole tree shows two things at once: a.txt was not written, and without the path
  // option b.txt lands directly in the target with no "sub" folder.
  EXPECT_EQ(ReadTree(folder / "out"), (std::map<std::string, std::string>{{"b.txt", "b"}}));
}

TEST(PackageReader, SeveralArchivesListedTogetherKeepAllTheirMembers) {
  ScratchFolder folder;
  WriteFile(folder / "one.pak", BuildPack({{"a.txt", "a"}}));
  WriteFile(folder / "two.wad", BuildIwad({{"B", "b"}, {"C", "c"}}));
  ReaderEngine run;
  run.engine.SetArchiveName(folder / "one.pak");
  run.engine.AddArchive(folder / "two.wad");
  EXPECT_TRUE(run.ListAll());
  // The members of the second archive follow those of the first, and the two may use different
  // layouts: PACK here, then IWAD. Each member remembers its own archive, which is how extraction
  // can find its data again.
  EXPECT_EQ(run.Names(), (std::vector<std::string>{"a.txt", "B", "C"}));
  EXPECT_EQ(run.engine.Contents[0].Archive, folder / "one.pak");
  EXPECT_EQ(run.engine.Contents[2].Archive, folder / "two.wad");
}

TEST(PackageReader, ReadsWadFilesThatDeutexBuilds) {
  // The games folder is often not on the search path, so the full path is tried before the bare
  // name.
  const std::string deutex = FileExists("/usr/games/deutex") ? "/usr/games/deutex" : "deutex";
  if (!HaveProgram(deutex)) GTEST_SKIP() << "deutex is not installed";
  ScratchFolder folder;
  // deutex wants a main WAD with a palette, colour maps and texture lists.
  std::string palette;
  // Fourteen palettes of 256 colours with three bytes a colour: 14 * 3 * 256 = 10752 bytes. The
  // values simply count from 0 to 255 over and over, since the colours do not matter.
  for (int i = 0; i < 14 * 3; ++i)
    for (int c = 0; c < 256; ++c) palette += static_cast<char>(c);
  std::string zero4(4, '\0');
  WriteFile(folder / "doom2.wad", BuildIwad({{"PLAYPAL", palette},
                                             {"COLORMAP", std::string(8704, '\0')},
                                             {"PNAMES", zero4},
                                             {"TEXTURE1", zero4}},
                                            "IWAD"));
  WriteFile(folder / "lumps/mylump.lmp", "hello lump");
  WriteFile(folder / "lumps/longname.lmp", std::string(1000, 'L'));
  WriteFile(folder / "wadinfo.txt", "[lumps]\nMYLUMP\nLONGNAME\n");
  // The qualification is needed: inside a test body a plain Run would find the member function of
  // that name in GoogleTest's Test class first.
  ASSERT_TRUE(testing::Run(folder.Path(), deutex,
                  {"-doom2", folder.Path(), "-build", "wadinfo.txt", "made.wad"}));

  ReaderEngine run;
  run.Open(folder / "made.wad");
  // The lump files have lower-case names, but the entries are expected in capitals and in the
  // order of wadinfo.txt.
  EXPECT_EQ(run.Names(), (std::vector<std::string>{"MYLUMP", "LONGNAME"}));
  EXPECT_TRUE(run.ExtractAllTo(folder / "out/", false));
  EXPECT_EQ(ReadFile(folder / "out/MYLUMP"), "hello lump");
  EXPECT_EQ(ReadFile(folder / "out/LONGNAME"), std::string(1000, 'L'));
}

// ---- ARC -------------------------------------------------------------------------

TEST(ArcReader, ListsAndExtractsArchivesMadeByArc) {
  if (!HaveProgram("arc")) GTEST_SKIP() << "arc is not installed";
  ScratchFolder folder;
  std::string text;
  // Each line is 19 bytes, so the text is 400 * 19 = 7600 bytes and repeats after seven lines.
  // That gives the ratio check below a wide margin.
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i % 7) + " of the text\n";
  std::string binary;
  // Bytes that look irregular but are the same on each run: i = 1 gives 7919 >> 3 = 989, or 0x3DD,
  // of which the cast keeps 0xDD. The largest product, 2999 * 7919, still fits an int.
  for (int i = 0; i < 3000; ++i) binary += static_cast<char>((i * 7919) >> 3);
  const std::map<std::string, std::string> files = {
      {"TEXT.TXT", text}, {"BINARY.BIN", binary}, {"EMPTY.DAT", ""}, {"SHORT.TXT", "abc"}};
  WriteTree(folder / "src", files);
  ASSERT_TRUE(testing::Run(folder / "src", "arc",
                  {"a", folder / "made.arc", "TEXT.TXT", "BINARY.BIN", "EMPTY.DAT",
                   "SHORT.TXT"}));

  ReaderEngine run;
  run.Open(folder / "made.arc");
  ASSERT_EQ(run.engine.ArchiveType(), _SArc);
  ASSERT_EQ(run.engine.ContentCount, 4) << ::testing::PrintToString(run.messages);
  for (int i = 0; i < 4; ++i) {
    const ContentType& member = run.engine.Contents[i];
    // Members are looked up by name and not by position, so the test does not rely on the order in
    // which arc stores them. The assertion also guards the calls to at() below, which would throw
    // on an unknown name.
    ASSERT_TRUE(files.count(member.Name)) << member.Name;
    EXPECT_EQ(member.Size, static_cast<int64_t>(files.at(member.Name).size()));
    EXPECT_EQ(member.CRC.size(), 4u);
    // The ratio is the share saved, in percent: 1000 bytes packed to 400 give (1 - 0.4) * 100 =
    // 60. An empty member counts as 0, which also avoids dividing by zero.
    const int expected =
        member.Size == 0
            ? 0
            : static_cast<int>(std::nearbyint((1.0 - double(member.PackedSize) / member.Size) * 100));
    EXPECT_EQ(member.Ratio, expected) << member.Name;
    EXPECT_GT(member.DateTime, 0);
  }
  // Points into the engine's own list, so it is good only until the next listing. It is checked
  // for null before use, in case the member is absent.
  const ContentType* text_member = nullptr;
  for (const ContentType& m : run.engine.Contents)
    if (m.Name == "TEXT.TXT") text_member = &m;
  ASSERT_NE(text_member, nullptr);
  EXPECT_GT(text_member->Ratio, 50);  // text that repeats compresses well

  EXPECT_TRUE(run.ExtractAllTo(folder / "out/", false)) << ::testing::PrintToString(run.messages);
  EXPECT_EQ(ReadTree(folder / "out"), files);
}

TEST(ArcReader, MethodOneHeadersAreShorter) {
  ScratchFolder folder;
  const std::string archive = folder / "old.arc";
  // A method 1 header has no field for the original size, which makes it four bytes shorter. Read
  // at the usual length, the data of FIRST.TXT would start too late and SECOND.TXT would not be
  // found.
  WriteFile(archive, BuildArc({{"FIRST.TXT", "first data", 1}, {"SECOND.TXT", "second", 2}}));
  ReaderEngine run;
  run.Open(archive);
  ASSERT_EQ(run.Names(), (std::vector<std::string>{"FIRST.TXT", "SECOND.TXT"}));
  // "first data" is 10 bytes. With no original size stored, the packed size has to serve for both.
  EXPECT_EQ(run.engine.Contents[0].Size, 10);
  EXPECT_EQ(run.engine.Contents[0].PackedSize, 10);
  EXPECT_EQ(run.engine.Contents[0].Ratio, 0);
  // The date comes from the member's header, unlike in the packages, where it is the age of the
  // archive file.
  EXPECT_EQ(run.engine.Contents[0].DateTime, EncodeDateTime(2025, 4, 12, 12, 0, 0, 0));
  EXPECT_TRUE(run.ExtractAllTo(folder / "out/", false));
  EXPECT_EQ(ReadFile(folder / "out/FIRST.TXT"), "first data");
  EXPECT_EQ(ReadFile(folder / "out/SECOND.TXT"), "second");
}

TEST(ArcReader, DamagedArchivesReportAndKeepWhatCameBefore) {
  // A.TXT takes 29 bytes of header and 4 of data and ends at 33. The header of B.TXT ends at 62
  // and its data at 162, and the end marker brings the file to 164 bytes.
  const std::string whole = BuildArc({{"A.TXT", "aaaa"}, {"B.TXT", std::string(100, 'b')}});
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::string> listed;
  };
  // Cutting 50 bytes leaves 114, inside the data of B.TXT; the cut at 43 falls ten bytes into its
  // header. In both cases B.TXT is incomplete and must not be listed. At 162 both members are
  // whole and listed, but the missing end marker still makes the result false.
  const std::vector<Case> cases = {
      {"no marker", "plain text without the marker byte", {}},
      {"cut inside data", whole.substr(0, whole.size() - 50), {"A.TXT"}},
      {"cut inside a header", whole.substr(0, 29 + 4 + 10), {"A.TXT"}},
      {"no end marker", whole.substr(0, whole.size() - 2), {"A.TXT", "B.TXT"}},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    WriteFile(folder / "x.arc", c.bytes);
    ReaderEngine run;
    run.engine.SetArchiveName(folder / "x.arc");
    EXPECT_FALSE(run.engine.List(0, 0)) << c.label;
    EXPECT_EQ(run.Names(), c.listed) << c.label;
    EXPECT_FALSE(run.messages.empty()) << c.label;
  }
}

TEST(ArcReader, ExtractionAsksBeforeReplacingAndWarnsOfBadCrc) {
  ScratchFolder folder;
  const std::string archive = folder / "x.arc";
  WriteFile(archive, BuildArc({{"KEEP.TXT", "new"}, {"BAD.TXT", "bad crc", 2, 0x5A8C, 0x6000,
                                                     true}}));
  WriteFile(folder / "out/KEEP.TXT", "old");
  ReaderEngine run;
  run.Open(archive);
  run.overwrite_answer = false;
  // The false result goes with the CRC failure of BAD.TXT. In the package test above, a declined
  // overwrite alone leaves the result true.
  EXPECT_FALSE(run.ExtractAllTo(folder / "out/", false));
  EXPECT_EQ(ReadFile(folder / "out/KEEP.TXT"), "old");
  EXPECT_EQ(run.asked.size(), 1u);
  EXPECT_EQ(ReadFile(folder / "out/BAD.TXT"), "bad crc");  // kept, but warned of
  EXPECT_TRUE(run.Said("WARNING: File BAD.TXT fails CRC check"));
}

TEST(ArcReader, StoredNamesCannotLeaveTheTarget) {
  ScratchFolder folder;
  WriteFile(folder / "x.arc", BuildArc({{"..", "dots"}, {"../UP.TXT", "up"}, {"OK.TXT", "ok"}}));
  ReaderEngine run;
  run.Open(folder / "x.arc");
  ASSERT_EQ(run.engine.ContentCount, 3);
  // From in/out/ the name "../UP.TXT" would lead to in/UP.TXT, the path checked next, and ".."
  // would name a folder instead of a file. The good member after them is still extracted.
  EXPECT_FALSE(run.ExtractAllTo(folder / "in/out/", true));
  EXPECT_FALSE(FileExists(folder / "in/UP.TXT"));
  EXPECT_EQ(ReadFile(folder / "in/out/OK.TXT"), "ok");
}

// A link already in the target folder that leads outside is never written
// through, whether it stands for a folder of the member's path or for the file.
TEST(Readers, LinksInTheTargetThatLeadOutsideAreNotFollowed) {
  struct Case {
    const char* label;
    const char* archive;
    std::string bytes;
    // Needed for the folder link: only when the member's path is used does "dir/evil.txt" go
    // through out/dir.
    bool use_path;
  };
  const std::vector<Case> cases = {
      {"package, folder link", "x.pak", BuildPack({{"dir/evil.txt", "evil"}}), true},
      {"package, file link", "x.pak", BuildPack({{"file.txt", "evil"}}), false},
      {"ARC, file link", "x.arc", BuildArc({{"FILE.TXT", "evil"}}), false},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    WriteFile(folder / "outside/file.txt", "precious");
    WriteFile(folder / "outside/FILE.TXT", "precious");
    // Writing this file brings the out folder into being. The links below are made inside it, and
    // create_symlink throws when the parent folder is missing.
    WriteFile(folder / "out/keep", "");
    std::filesystem::create_symlink(folder / "outside", folder / "out/dir");
    std::filesystem::create_symlink(folder / "outside/file.txt", folder / "out/file.txt");
    std::filesystem::create_symlink(folder / "outside/FILE.TXT", folder / "out/FILE.TXT");
    WriteFile(folder / c.archive, c.bytes);

    ReaderEngine run;
    // The answer is yes to replacing, so a file that stays unchanged is due to the link check and
    // not to the overwrite question.
    run.overwrite_answer = true;
    run.Open(folder / c.archive);
    ASSERT_EQ(run.engine.ContentCount, 1) << c.label;
    EXPECT_FALSE(run.ExtractAllTo(folder / "out/", c.use_path)) << c.label;
    EXPECT_FALSE(FileExists(folder / "outside/evil.txt")) << c.label;
    EXPECT_EQ(ReadFile(folder / "outside/file.txt"), "precious") << c.label;
    EXPECT_EQ(ReadFile(folder / "outside/FILE.TXT"), "precious") << c.label;
    EXPECT_TRUE(run.Said("link")) << c.label << ::testing::PrintToString(run.messages);
  }
}

TEST(ArcReader, SeveralArchivesListedTogetherKeepAllTheirMembers) {
  ScratchFolder folder;
  WriteFile(folder / "one.arc", BuildArc({{"A.TXT", "a"}}));
  WriteFile(folder / "two.arc", BuildArc({{"B.TXT", "b"}, {"C.TXT", "c"}}));
  ReaderEngine run;
  run.engine.SetArchiveName(folder / "one.arc");
  run.engine.AddArchive(folder / "two.arc");
  EXPECT_TRUE(run.ListAll());
  EXPECT_EQ(run.Names(), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT"}));
  // One extraction draws on both archives, so the reader has to move to the right file for each
  // member.
  EXPECT_TRUE(run.ExtractAllTo(folder / "out/", false));
  EXPECT_EQ(ReadTree(folder / "out"),
            (std::map<std::string, std::string>{{"A.TXT", "a"}, {"B.TXT", "b"}, {"C.TXT", "c"}}));
}

// ---- ZOO -------------------------------------------------------------------------

TEST(ZooReader, FollowsTheChainToTheEndEntry) {
  ScratchFolder folder;
  WriteFile(folder / "x.zoo", BuildZoo({{"readme.txt", 1000, 400, 0xBEEF},
                                        {"empty.dat", 0, 0, 0x0000}}));
  ReaderEngine run;
  run.Open(folder / "x.zoo");
  ASSERT_EQ(run.engine.ArchiveType(), _Zoo);
  // The entry that ends the chain is not a member: two names are expected, with no empty third
  // one.
  ASSERT_EQ(run.Names(), (std::vector<std::string>{"readme.txt", "empty.dat"}));
  const ContentType& first = run.engine.Contents[0];
  EXPECT_EQ(first.Size, 1000);
  EXPECT_EQ(first.PackedSize, 400);
  EXPECT_EQ(first.CRC, "BEEF");
  EXPECT_EQ(first.Ratio, 60);
  EXPECT_EQ(first.DateTime, EncodeDateTime(2025, 4, 12, 12, 0, 0, 0));
  // An empty member has nothing to divide by and gets ratio 0. Its CRC is still shown, padded to
  // four digits.
  EXPECT_EQ(run.engine.Contents[1].Ratio, 0);
  EXPECT_EQ(run.engine.Contents[1].CRC, "0000");
}

TEST(ZooReader, DamagedChainsEndTheWalk) {
  const std::vector<ZooMember> three = {{"a.txt", 1, 1}, {"b.txt", 2, 2}, {"c.txt", 3, 3}};
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::string> listed;
  };
  std::string bad_tag = BuildZoo(three);
  // This overwrites the tag in the archive header, before the first entry at 34, so the walk must
  // not begin at all.
  PutLe32(bad_tag, 20, 0x12345678);
  std::string cut = BuildZoo(three);
  // The 34-byte header and the 51 bytes of the first entry are kept, and the file ends 20 bytes
  // later, before the second entry is complete.
  cut.resize(34 + 51 + 20);
  // In the braces after the members stand the index of an entry and the offset put into its link
  // to the next one. {0, 34} makes the first entry, at 34, its own successor: it must be listed
  // once, and the walk must notice the repeat instead of going on forever. An entry whose link is
  // bad is itself still listed.
  const std::vector<Case> cases = {
      // The second entry points back at the first: once round, then stop.
      {"loop", BuildZoo(three, {1, 34}), {"a.txt", "b.txt"}},
      {"points at itself", BuildZoo(three, {0, 34}), {"a.txt"}},
      {"points past the end", BuildZoo(three, {1, 0x7FFFFFF0}), {"a.txt", "b.txt"}},
      {"bad tag", bad_tag, {}},
      {"cut in an entry", cut, {"a.txt"}},
      {"not a zoo", "short", {}},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    WriteFile(folder / "x.zoo", c.bytes);
    ReaderEngine run;
    run.engine.SetArchiveName(folder / "x.zoo");
    EXPECT_FALSE(run.engine.List(0, 0)) << c.label;
    EXPECT_EQ(run.Names(), c.listed) << c.label;
    EXPECT_FALSE(run.messages.empty()) << c.label;
  }
}

TEST(ZooReader, OnlyListsAndSaysSo) {
  ScratchFolder folder;
  WriteFile(folder / "x.zoo", BuildZoo({{"a.txt", 1, 1}}));
  ReaderEngine run;
  run.Open(folder / "x.zoo");
  // Listing succeeds, but extraction must return false with an explanation, so that nobody takes
  // the missing files for a finished job.
  EXPECT_FALSE(run.ExtractAllTo(folder / "out/", false));
  EXPECT_TRUE(run.Said("only be listed"));
  EXPECT_FALSE(FileExists(folder / "out/a.txt"));
}

// ---- every kind, cut short ------------------------------------------------------

// The text of a coded file holding `data` under `name`, ending right after its
// last mark (no line end), so that any shorter prefix lacks something.
std::string CodedText(TextEncoding encoding, const std::string& name, const std::string& data) {
  // The name is set before any data goes in, because the coded text starts with a line that
  // carries it.
  std::unique_ptr<TEncCoder> encoder = CreateTextEncoder(encoding);
  encoder->SetFileName(name);
  std::string out;
  // Each call gives one item of coded data, "0;" and the text, or nothing.
  for (const std::string& item : {encoder->ProcessString(data), encoder->FinishInput()}) {
    // Drops the "0;" in front of the text; an item of two characters or fewer has no text to add.
    // The braced list above is evaluated from left to right, so FinishInput does run after
    // ProcessString.
    if (item.size() > 2) out += item.substr(2);
  }
  // For Base64 the opening line and the closing "====" are added here around the coder's output.
  // That closing mark is what tells a complete file from a cut one.
  if (encoding == TextEncoding::kBase64) out = "begin-base64 644 " + name + "\n" + out + "\n====";
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(Readers, EveryCutOfAnArchiveFailsCleanlyAndSparesTheNextArchive) {
  // Data of a length divisible by three: Base64 without padding needs its end mark.
  const std::string one = "first member, " + std::string(22, '1');
  // The lengths are 14 + 22 = 36 and 14 + 19 = 33 bytes, or 12 and 11 whole groups of three, so
  // neither text ends in padding.
  const std::string two = "second member " + std::string(19, '2');
  struct KindCase {
    const char* extension;
    std::function<std::string(const std::string& name, const std::string& data)> build;
    // False for a kind that can only be listed; its cuts must then be noticed by the listing
    // alone.
    bool extracts;
  };
  const std::vector<KindCase> kinds = {
      {".pak", [](auto& n, auto& d) { return BuildPack({{n, d}, {"e", ""}}); }, true},
      {".pak", [](auto& n, auto& d) { return BuildPack({{n, d}}, true); }, true},
      {".wad", [](auto& n, auto& d) { return BuildWad2({{n, d}}); }, true},
      {".wad", [](auto& n, auto& d) { return BuildIwad({{n, d}}); }, true},
      {".pak", [](auto& n, auto& d) { return BuildPff({{n, d}}, 40); }, true},
      {".arc",
       [](auto& n, auto& d) { return BuildArc({{n, d}, {"X.TXT", "x", 1}}); }, true},
      {".zoo",
       [](auto& n, auto& d) {
         return BuildZoo({{n, static_cast<uint32_t>(d.size()), 7, 0x1234}});
       },
       false},
      {".uue", [](auto& n, auto& d) { return CodedText(TextEncoding::kUU, n, d); }, true},
      {".xxe", [](auto& n, auto& d) { return CodedText(TextEncoding::kXX, n, d); }, true},
      {".b64", [](auto& n, auto& d) { return CodedText(TextEncoding::kBase64, n, d); }, true},
      {".zip", [](auto& n, auto& d) { return BuildStoredZip({{n, d}}); }, true},
  };
  const std::string bin = QUARNO_BIN_DIR;
  // The zip case relies on two libraries in the build folder and is left out when either is
  // absent, while the other kinds still run.
  const bool have_zip = FileExists(bin + "/zipdll.so") && FileExists(bin + "/unzdll.so");
  for (const KindCase& kind : kinds) {
    if (std::string(kind.extension) == ".zip" && !have_zip) continue;
    std::string whole = kind.build("one.bin", one);
    if (std::string(kind.extension) == ".zoo") {
      // The end entry is read only as far as its next-entry field: what
      // follows it may be cut without loss.
      whole.resize(whole.rfind("\xDC\xA7\xC4\xFD") + 10);
    }
    // The same builder with another name and other data, so a file found in the target can be
    // traced to its archive.
    const std::string good = kind.build("two.bin", two);
    // An empty coded file is a new one that holds nothing yet, not a cut one.
    const std::string extension = kind.extension;
    const bool coded = extension == ".uue" || extension == ".xxe" || extension == ".b64";
    // The bound is exclusive: each shorter prefix is tried, but not the complete archive, which
    // would rightly succeed.
    for (size_t cut = coded ? 1 : 0; cut < whole.size(); ++cut) {
      const std::string label = std::string(kind.extension) + " cut at " + std::to_string(cut);
      ScratchFolder folder;
      const std::string damaged = folder / (std::string("a") + kind.extension);
      const std::string intact = folder / (std::string("b") + kind.extension);
      WriteFile(damaged, whole.substr(0, cut));
      WriteFile(intact, good);
      ReaderEngine run;
      // Both ARC files contain X.TXT, and it can be extracted from a damaged one that lacks only
      // its end marker. The question may therefore come up, and yes lets the run continue.
      run.overwrite_answer = true;
      bool listed = false;
      // Starts true so that it drops out where extraction is not tried: for ZOO the check below
      // then demands that the listing itself failed.
      bool extracted = true;
      try {
        run.engine.SetArchiveName(damaged);
        run.engine.AddArchive(intact);
        listed = run.ListAll();
        if (kind.extracts) extracted = run.ExtractAllTo(folder / "out/", false);
      } catch (const std::exception& e) {
        // An exception counts as a failure of this cut only. The loop goes on, so one run reports
        // all the cuts that throw.
        ADD_FAILURE() << label << ": " << e.what();
        continue;
      }
      // Either step may be the one that notices the damage. A cut in the data of a coded file, for
      // instance, need not show until the text is decoded.
      EXPECT_FALSE(listed && extracted) << label;
      EXPECT_FALSE(run.messages.empty()) << label;
      // The archive after the damaged one lists and extracts as it is.
      std::vector<std::string> from_intact;
      for (int k = 0; k < run.engine.ContentCount; ++k) {
        // The damaged archive may have added members of its own before its fault was met, so only
        // those of the intact one are looked at.
        if (run.engine.Contents[k].Archive == intact)
          from_intact.push_back(run.engine.Contents[k].Name);
      }
      EXPECT_TRUE(std::find(from_intact.begin(), from_intact.end(), "two.bin") !=
                  from_intact.end())
          << label;
      if (kind.extracts) EXPECT_EQ(ReadFile(folder / "out/two.bin"), two) << label;
      // Nothing is written beside the archives.
      std::map<std::string, std::string> tree = ReadTree(folder.Path());
      for (const auto& [path, content] : tree) {
        // Taking off the folder's path leaves the relative name that ReadTree uses as its key,
        // such as "a.pak". Calling rfind with position 0 tests for a prefix: a path counts as
        // output only if it begins with "out/".
        EXPECT_TRUE(path == damaged.substr(folder.Path().size()) ||
                    path == intact.substr(folder.Path().size()) || path.rfind("out/", 0) == 0)
            << label << ": " << path;
      }
    }
  }
}

}  // namespace
}  // namespace quarno::testing
