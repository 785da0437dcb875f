// Adding to and deleting from archives through the zip library's command record.
#include <sys/stat.h>
#include <utime.h>
#include <zip.h>

#include <algorithm>
#include <map>

#include "tests/platform/libs/raw_zip_builder.hpp"
#include "tests/platform/libs/zip_libs_fixture.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno::ziplib_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

// Entry names of an archive, in directory order, read with libzip.
std::vector<std::string> Names(const std::string& archive) {
  std::vector<std::string> names;
  int error = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  // A made-up name instead of an empty list, so that an archive that cannot be read is not taken
  // for an empty one by the IsEmpty checks.
  if (za == nullptr) return {"<cannot open>"};
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
    names.push_back(zip_get_name(za, zip_uint64_t(i), 0));
  // Discarding closes the archive without writing, so looking at it cannot change it.
  zip_discard(za);
  return names;
}

// The entry's data read with the password, or "<error>".
std::string EntryData(const std::string& archive, const std::string& name,
                      const char* password = nullptr) {
  int error = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  if (za == nullptr) return "<cannot open>";
  // Stands until the entry has been opened, so a missing entry or a password refused at that point
  // gives "<error>".
  std::string data = "<error>";
  zip_file_t* file = zip_fopen_encrypted(za, name.c_str(), 0, password);
  if (file != nullptr) {
    data.clear();
    char buffer[4096];
    zip_int64_t n;
    while ((n = zip_fread(file, buffer, sizeof(buffer))) > 0) data.append(buffer, size_t(n));
    // A wrong password can pass the short check made on opening and show up only as bad data or a
    // bad CRC while reading. What was read until then is thrown away, so tests see either the
    // whole entry or "<error>".
    if (n < 0) data = "<error>";
    zip_fclose(file);
  }
  zip_discard(za);
  return data;
}

// The method stays at -1, which no stored entry has, when the archive or the entry cannot be read;
// a check of the method therefore fails instead of passing by accident.
struct EntryFacts {
  int32_t method = -1;
  uint16_t encryption = 0;
};
EntryFacts Facts(const std::string& archive, const std::string& name) {
  EntryFacts facts;
  int error = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  zip_stat_t stat;
  if (za != nullptr && zip_stat(za, name.c_str(), 0, &stat) == 0) {
    facts.method = stat.comp_method;
    facts.encryption = stat.encryption_method;
  }
  if (za != nullptr) zip_discard(za);
  return facts;
}

// Sets access and modification time alike, in seconds, so that which file is newer does not hang
// on how fast the test runs.
void SetTime(const std::string& path, time_t when) {
  const struct utimbuf times = {when, when};
  utime(path.c_str(), &times);
}

// Holds the sample tree most of these tests add from. It is built by calling MakeTree, not in
// SetUp, because some tests lay out a folder of their own and leave src_ empty.
class ZipAddTest : public ZipLibrariesTest {
 protected:
  // Five files and three folders (sub, sub/deep and empty), so adding the lot makes 8 entries. The
  // files hold 6 + 10000 + 6 + 6 + 1 = 10019 bytes. Counts in the tests below rest on this layout.
  void MakeTree() {
    src_ = Folder("src");
    WriteFile(src_ + "/a.txt", "alpha\n");
    WriteFile(src_ + "/b.dat", std::string(10000, 'b'));
    WriteFile(src_ + "/sub/c.txt", "gamma\n");
    WriteFile(src_ + "/sub/deep/d.txt", "delta\n");
    WriteFile(src_ + "/.hidden", "h");
    Folder("src/empty");
  }
  std::string src_;
};

TEST_F(ZipAddTest, ReportsVersionAndRefusesForeignRecords) {
  EXPECT_EQ(zip_version_(), 160);
  EXPECT_EQ(unz_version_(), 160);
  EXPECT_EQ(zip_exec_(nullptr), 0);
  EXPECT_EQ(unz_exec_(nullptr), 0);
  // Filled by hand because the fixture's own methods put the right check value into each record.
  ZipCommandRecord command{};
  command.caller = &script_;
  command.version = kZipRecordVersion;
  command.checkValue = 6;  // not the closing constant
  // A lambda without captures converts to the plain function pointer the record wants; the script
  // is reached through caller instead.
  command.callback = [](ZipCallbackRecord* record) -> int32_t {
    CallbackCall call;
    call.action = record->actionCode;
    call.number = record->number;
    static_cast<CallbackScript*>(record->caller)->calls.push_back(call);
    return 0;
  };
  EXPECT_EQ(zip_exec_(&command), 0);
  // The refusal arrives through the callback of the very record that is refused; the return value
  // alone, 0, would not tell the reason.
  EXPECT_TRUE(script_.HasError(zleBadRecord));
}

TEST_F(ZipAddTest, AddsTreeWithFolderEntriesBelowRootFolder) {
  MakeTree();
  AddOptions options;
  options.root = src_;
  // The mask *.* also takes names without a dot, such as sub and empty, so the count is five files
  // plus three folders.
  EXPECT_EQ(Add(temp_ + "/t.zip", {"*.*"}, options), 8);
  EXPECT_THAT(Names(temp_ + "/t.zip"),
              UnorderedElementsAre(".hidden", "a.txt", "b.dat", "empty/", "sub/", "sub/c.txt",
                                   "sub/deep/", "sub/deep/d.txt"));
  EXPECT_EQ(EntryData(temp_ + "/t.zip", "sub/deep/d.txt"), "delta\n");
  EXPECT_EQ(EntryData(temp_ + "/t.zip", "b.dat"), std::string(10000, 'b'));
  // Progress reaches the component: totals, one begin per file, the end of the batch.
  ASSERT_EQ(script_.Of(zcaTotalFiles).size(), 1u);
  // This total includes the three folders, while zcaFileBegins further down comes for the five
  // files alone.
  EXPECT_EQ(script_.Of(zcaTotalFiles)[0].second, 8);
  EXPECT_EQ(script_.Of(zcaTotalBytes)[0].second, 6 + 10000 + 6 + 6 + 1);
  EXPECT_EQ(script_.Of(zcaFileBegins).size(), 5u);
  EXPECT_EQ(script_.Of(zcaEndOfBatch).size(), 1u);
  EXPECT_TRUE(script_.calls.front().zip);
}

TEST_F(ZipAddTest, SelectionFollowsFolderRecurseHiddenAndExcludeFlags) {
  MakeTree();
  struct Case {
    const char* what;
    AddOptions options;
    std::vector<std::string> names;
  };
  std::vector<Case> cases(4);
  cases[0].what = "without folder names";
  cases[0].options.folder_names = false;
  // Without folder names no folder entries are made either, although folder_entries is still true,
  // and c.txt and d.txt lose their paths.
  cases[0].names = {".hidden", "a.txt", "b.dat", "c.txt", "d.txt"};
  cases[1].what = "not recursing, no hidden files";
  cases[1].options.recurse = false;
  cases[1].options.hidden = false;
  // Neither sub nor empty gets an entry here: without recursion the mask yields plain files alone,
  // even with folder entries switched on.
  cases[1].names = {"a.txt", "b.dat"};
  cases[2].what = "excluding masks, no folder entries";
  // The first mask drops b.dat; the second is matched against the path below the root and drops
  // sub/deep/d.txt.
  cases[2].options.excludes = {"*.dat", "sub/deep/*"};
  cases[2].options.folder_entries = false;
  cases[2].names = {".hidden", "a.txt", "sub/c.txt"};
  cases[3].what = "a mask recursing into every folder";
  cases[3].options.folder_entries = false;
  cases[3].names = {"a.txt", "sub/c.txt", "sub/deep/d.txt"};
  for (size_t i = 0; i < cases.size(); ++i) {
    auto& c = cases[i];
    c.options.root = src_;
    const std::string archive = temp_ + "/case" + std::to_string(i) + ".zip";
    // The last case narrows the mask to show that it applies at each depth: b.dat and .hidden stay
    // out, while d.txt is found two folders down.
    const std::string mask = i == 3 ? "*.txt" : "*";
    EXPECT_EQ(Add(archive, {mask}, c.options), int32_t(c.names.size())) << c.what;
    EXPECT_THAT(Names(archive), UnorderedElementsAreArray(c.names)) << c.what;
  }
}

TEST_F(ZipAddTest, NamesAreTakenRelativeToCurrentFolderAndNeverClimbOut) {
  MakeTree();
  AddOptions options;
  options.folder_entries = false;
  // The fixture runs in temp_, so "src/sub" is stored with its folder; ".." and
  // absolute parts never reach the stored name.
  EXPECT_EQ(Add(temp_ + "/t.zip", {"src/sub", "src/../src/./a.txt", src_ + "/b.dat"}, options), 4);
  // The folder gives two files and the other two patterns one each, hence 4. The absolute path
  // lies below the current folder, so it is stored as src/b.dat, and the middle one is reduced to
  // src/a.txt.
  EXPECT_THAT(Names(temp_ + "/t.zip"), UnorderedElementsAre("src/sub/c.txt", "src/sub/deep/d.txt",
                                                            "src/a.txt", "src/b.dat"));

  // From a root folder below, a relative path that climbs out keeps only its own
  // words; an absolute one outside the root keeps its whole path, less the "/".
  WriteFile(temp_ + "/other/e.txt", "epsilon\n");
  options.root = src_;
  // The relative path is looked up from the root, as src/../other/e.txt, not from the current
  // folder. Both patterns reach the same file but give different names, so two entries are made.
  EXPECT_EQ(Add(temp_ + "/u.zip", {"../other/e.txt", temp_ + "/other/e.txt"}, options), 2);
  EXPECT_THAT(Names(temp_ + "/u.zip"),
              UnorderedElementsAre("other/e.txt", temp_.substr(1) + "/other/e.txt"));
}

TEST_F(ZipAddTest, StoresListedSuffixesAndLevelZeroWithoutCompression) {
  MakeTree();
  AddOptions options;
  options.root = src_;
  options.store_suffixes = ".gif:.dat:.jar";
  EXPECT_GT(Add(temp_ + "/t.zip", {"*"}, options), 0);
  // Ten thousand equal bytes would shrink well, so being stored can come from the suffix list
  // alone.
  EXPECT_EQ(Facts(temp_ + "/t.zip", "b.dat").method, ZIP_CM_STORE);
  // Six bytes gain nothing from compression, yet the entry still counts as deflated.
  EXPECT_EQ(Facts(temp_ + "/t.zip", "sub/c.txt").method, ZIP_CM_DEFLATE);
  // The list is taken away so that level 0 is the one reason left for storing sub/c.txt.
  options.store_suffixes = nullptr;
  options.level = 0;
  EXPECT_GT(Add(temp_ + "/s.zip", {"*"}, options), 0);
  EXPECT_EQ(Facts(temp_ + "/s.zip", "sub/c.txt").method, ZIP_CM_STORE);
}

// The general purpose flags of each entry's local header, by name, read in order
// from the start of the archive (no data descriptors: sizes are in the headers).
std::map<std::string, uint16_t> LocalFlags(const std::string& bytes) {
  // Zip numbers are little-endian. The casts to uint8_t keep bytes of 0x80 and above from turning
  // negative before they are shifted and joined.
  const auto u16 = [&](size_t at) {
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
  };
  const auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
  std::map<std::string, uint16_t> flags;
  size_t at = 0;
  // The walk ends at the first signature that is not a local header, normally the central
  // directory; the length check keeps the fixed 30 bytes within the string.
  while (at + 30 <= bytes.size() && u32(at) == 0x04034b50) {
    const size_t name_length = u16(at + 26);
    const size_t extra_length = u16(at + 28);
    flags[bytes.substr(at + 30, name_length)] = u16(at + 6);
    // Steps over the fixed part, the name, the extra field and the compressed data. A name of 5
    // bytes, no extra field and 8 bytes of data give 30 + 5 + 0 + 8 = 43.
    at += 30 + name_length + extra_length + u32(at + 18);
  }
  return flags;
}

// Small files are deflated by the library's own reused stream and larger ones by
// libzip's compressor: both kinds read back whole (the CRC checked as they are
// read), at every level, and record the same compression class in their headers.
TEST_F(ZipAddTest, SmallAndLargeFilesDeflateAlikeAtEveryLevel) {
  const std::string src = Folder("sizes");
  std::string text;
  // Runs until the text holds at least one byte more than 1 MiB, so that the cuts below come out
  // at their exact lengths.
  for (int i = 0; text.size() < (size_t(1) << 20) + 1; ++i)
    text += "line " + std::to_string(i % 977) + " of the same few words\n";
  // The last two differ by a single byte, 1048576 against 1048577, to try both sides of 1 MiB.
  const std::map<std::string, std::string> files = {
      {"one.txt", "x"},
      {"small.txt", text.substr(0, 300)},
      {"limit.txt", text.substr(0, size_t(1) << 20)},
      {"over.txt", text.substr(0, (size_t(1) << 20) + 1)}};
  for (const auto& [name, data] : files) WriteFile(src + "/" + name, data);
  for (const int level : {1, 6, 9}) {
    const std::string archive = temp_ + "/level" + std::to_string(level) + ".zip";
    AddOptions options;
    options.root = src;
    options.level = level;
    ASSERT_GT(Add(archive, {"*"}, options), 0);
    const auto flags = LocalFlags(ReadFile(archive));
    // Shows that the header walk got through all entries; had it stopped early, flags.at below
    // would throw.
    ASSERT_EQ(flags.size(), files.size()) << level;
    for (const auto& [name, data] : files) {
      EXPECT_EQ(EntryData(archive, name), data) << name << " at " << level;
      EXPECT_EQ(Facts(archive, name).method, ZIP_CM_DEFLATE) << name;
      // Mask 0x6 picks the two flag bits in which a deflated entry records its compression class;
      // over.txt serves as the yardstick for the other files.
      EXPECT_EQ(flags.at(name) & 0x6, flags.at("over.txt") & 0x6) << name << " at " << level;
    }
    // Pins the yardstick itself: level 1 sets the fast bit, level 9 the maximum bit and level 6
    // neither.
    EXPECT_EQ(flags.at("over.txt") & 0x6, level == 1 ? 0x4 : level == 9 ? 0x2 : 0) << level;
  }
}

// The new archive is written through a buffer and the old one read through
// another: an entry far larger than the buffer (its header rewritten long after
// it left it), many entries, and an update that reads a directory larger than
// one read all come out whole, and the archive keeps its mode.
TEST_F(ZipAddTest, LargeEntriesAndLongDirectoriesComeThroughAnUpdateWhole) {
  const std::string src = Folder("many");
  const std::string noise = testing::NoiseBytes(3 << 20);
  WriteFile(src + "/noise.bin", noise);
  // A central directory record takes 46 bytes plus the name, here up to 38, so the directory comes
  // to more than 160 KB.
  const int count = 2000;
  for (int i = 0; i < count; ++i)
    WriteFile(src + "/a-rather-long-folder-name/file" + std::to_string(i) + ".txt",
              "file " + std::to_string(i) + "\n");
  AddOptions options;
  options.root = src;
  options.folder_entries = false;
  const std::string archive = temp_ + "/big.zip";
  // The mask can be read only by setting it, so the old value is put back at once.
  const mode_t mask = umask(022);
  umask(mask);
  ASSERT_EQ(Add(archive, {"*"}, options), count + 1);
  struct stat info {};
  ASSERT_EQ(stat(archive.c_str(), &info), 0);
  // With a mask of 022 this is 0644, the mode a file created in the ordinary way would have.
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);

  // A mode other than the usual default, so that finding it after the update shows it was carried
  // over to the rewritten archive.
  chmod(archive.c_str(), 0640);
  WriteFile(src + "/late.txt", "late\n");
  options.recurse = false;
  ASSERT_EQ(Add(archive, {"late.txt"}, options), 1);
  ASSERT_EQ(stat(archive.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // The 2000 small files, noise.bin and late.txt make 2002.
  EXPECT_EQ(Names(archive).size(), size_t(count + 2));
  EXPECT_EQ(EntryData(archive, "noise.bin"), noise);
  EXPECT_EQ(EntryData(archive, "a-rather-long-folder-name/file1999.txt"), "file 1999\n");
  EXPECT_EQ(EntryData(archive, "late.txt"), "late\n");
  std::string output;
  EXPECT_EQ(Run("unzip -tq " + Quote(archive), &output), 0) << output;
  // Tree gives folders a trailing slash and nested files a path, so names without a slash are the
  // files lying directly in temp_. Anything besides the archive would be a leftover of the
  // writing.
  std::vector<std::string> left;
  for (const auto& [name, data] : Tree(temp_))
    if (name.find('/') == std::string::npos) left.push_back(name);
  EXPECT_THAT(left, ElementsAre("big.zip"));
}

TEST_F(ZipAddTest, TheComponentMayRenameFilesAsTheyAreAdded) {
  MakeTree();
  AddOptions options;
  options.root = src_;
  options.folder_entries = false;
  options.recurse = false;
  // A new name may come with backslashes. They are stored as slashes, and parts that climb out are
  // dropped, so the second one ends as up.dat.
  script_.renames = {{"a.txt", "docs\\first.txt"}, {"b.dat", "..\\..\\up.dat"}};
  EXPECT_EQ(Add(temp_ + "/r.zip", {"a.txt", "b.dat"}, options), 2);
  EXPECT_THAT(Names(temp_ + "/r.zip"), UnorderedElementsAre("docs/first.txt", "up.dat"))
      << "a new name cannot climb out either";
  EXPECT_EQ(script_.Of(zcaNewName).size(), 2u);
}

TEST_F(ZipAddTest, ForcedDosNamesAreShortUpperCaseNames) {
  const std::string folder = Folder("dos");
  WriteFile(folder + "/Long File Name.text", "1");
  WriteFile(folder + "/sub dir/ab+c.d.txt", "2");
  AddOptions options;
  options.root = folder;
  options.force_dos = true;
  // The blank and the plus sign turn into underscores, as does each dot but the last. Then the
  // name is cut to eight characters and the extension to three, which makes "Long File Name.text"
  // into LONG_FIL.TEX. The folder is an entry too, hence 3.
  EXPECT_EQ(Add(temp_ + "/d.zip", {"*"}, options), 3);
  EXPECT_THAT(Names(temp_ + "/d.zip"),
              UnorderedElementsAre("LONG_FIL.TEX", "SUB_DIR/", "SUB_DIR/AB_C_D.TXT"));
}

// Two files that end up with one name in a new archive (given it by the component,
// or by the DOS form), whichever comes first, fail the add with the name; no
// archive is left.
TEST_F(ZipAddTest, TwoFilesGivenOneNameFailTheAdd) {
  const std::string folder = Folder("one");
  WriteFile(folder + "/a.txt", "1");
  WriteFile(folder + "/b.txt", "2");
  WriteFile(folder + "/Long name one.txt", "3");
  WriteFile(folder + "/Long name two.txt", "4");
  struct Row {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> renames;
    bool force_dos;
    std::string name;
  };
  // In the last row nothing is renamed: both long names shorten to LONG_NAM.TXT by themselves.
  const std::vector<Row> rows = {
      {{"a.txt", "b.txt"}, {{"b.txt", "a.txt"}}, false, "a.txt"},  // the later one renamed
      {{"a.txt", "b.txt"}, {{"a.txt", "b.txt"}}, false, "b.txt"},  // the earlier one
      {{"Long name one.txt", "Long name two.txt"}, {}, true, "LONG_NAM.TXT"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The script lives through all rows, so a message left from an earlier one could satisfy the
    // check below.
    script_.calls.clear();
    script_.renames = row.renames;
    AddOptions options;
    options.root = folder;
    options.recurse = false;
    options.force_dos = row.force_dos;
    const std::string archive = temp_ + "/one.zip";
    EXPECT_EQ(Add(archive, row.files, options), 0);
    const std::vector<std::string> messages = script_.Messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
      return m.find(row.name + ": File already exists") != std::string::npos;
    })) << ::testing::PrintToString(messages);
    // Also what lets the next row start with a new archive, as the rows share this path.
    EXPECT_FALSE(Exists(archive));
  }
}

TEST_F(ZipAddTest, WritesUtf8NamesWithTheUtf8Flag) {
  const std::string folder = Folder("u");
  // Split after \x9F because the e that follows is a hex digit and would become part of the
  // escape.
  const std::string name =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC.txt";  // "Grüße €.txt"
  WriteFile(folder + "/" + name, "x");
  AddOptions options;
  options.root = folder;
  ASSERT_EQ(Add(temp_ + "/u.zip", {"*"}, options), 1);
  const std::string bytes = ReadFile(temp_ + "/u.zip");
  const size_t central = bytes.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  // The flags lie at offset 8 of a central directory record, two bytes further than in a local
  // header. Bit 0x0800 marks the name as UTF-8.
  const unsigned flags = static_cast<unsigned char>(bytes[central + 8]) |
                         (static_cast<unsigned char>(bytes[central + 9]) << 8);
  EXPECT_NE(flags & 0x0800, 0u);
  // Searching from the central directory on keeps the copy of the name in the local header from
  // passing the check.
  EXPECT_NE(bytes.find(name, central), std::string::npos);
}

// A name that is not UTF-8 would be stored, and extracted, as another name
// ("caf\xE9.txt" as "caf\u00E9.txt"): the add fails naming the file, and a new
// archive is not made, an old one not changed.
TEST_F(ZipAddTest, ANameThatIsNotUtf8IsRefusedByName) {
  const std::string folder = Folder("latin");
  const std::string odd = folder + "/caf\xE9.txt";
  WriteFile(odd, "x");
  WriteFile(folder + "/a.txt", "1");
  AddOptions options;
  options.root = folder;
  options.recurse = false;
  const std::string fresh = temp_ + "/fresh.zip";
  const std::string old = temp_ + "/old.zip";
  // Made with a plain name first, so the second round has an archive whose bytes can be compared.
  ASSERT_EQ(Add(old, {"a.txt"}, options), 1);
  const std::string before = ReadFile(old);
  for (const std::string& archive : {fresh, old}) {
    SCOPED_TRACE(archive);
    script_.calls.clear();
    // The good file is listed first and still is not added: one bad name fails the whole command.
    EXPECT_EQ(Add(archive, {"a.txt", "caf\xE9.txt"}, options), 0);
    const std::vector<std::string> messages = script_.Messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
      return m.find(odd + ": the name is not UTF-8") != std::string::npos;
    })) << ::testing::PrintToString(messages);
    EXPECT_TRUE(script_.HasError(zleReadFile));
  }
  EXPECT_FALSE(Exists(fresh));
  EXPECT_EQ(ReadFile(old), before);
}

TEST_F(ZipAddTest, EncryptsPerLineOrWithTheRecordPassword) {
  MakeTree();
  AddOptions options;
  options.root = src_;
  options.encrypt = true;
  options.password = "global";
  // ">sub\*.txt<own": recursing, own password; "|*.dat<": not recursing, not encrypted;
  // "a.txt": the record's flag and password.
  const std::vector<Pattern> patterns = {
      {"sub/*.txt", true, true, "own"}, {"*.dat", false, false, ""}, {"a.txt", false, true, ""}};
  options.folder_entries = false;
  // Two files below sub match the recursing line, and b.dat and a.txt add one each.
  EXPECT_EQ(AddPatterns(temp_ + "/p.zip", patterns, options), 4);
  const std::string archive = temp_ + "/p.zip";
  EXPECT_EQ(Facts(archive, "sub/deep/d.txt").encryption, ZIP_EM_TRAD_PKWARE);
  EXPECT_EQ(EntryData(archive, "sub/deep/d.txt", "own"), "delta\n");
  // A line's own password replaces the record's for its files; it is not tried beside it.
  EXPECT_EQ(EntryData(archive, "sub/c.txt", "global"), "<error>");
  EXPECT_EQ(Facts(archive, "b.dat").encryption, ZIP_EM_NONE);
  EXPECT_EQ(EntryData(archive, "a.txt", "global"), "alpha\n");
}

TEST_F(ZipAddTest, RefusesPasswordsLongerThanEightyCharactersAndKeepsTheArchive) {
  MakeTree();
  AddOptions options;
  options.root = src_;
  options.folder_entries = false;
  ASSERT_EQ(Add(temp_ + "/p.zip", {"a.txt"}, options), 1);
  const std::string before = ReadFile(temp_ + "/p.zip");

  options.encrypt = true;
  // One character over the limit, while the last part of the test uses exactly 80.
  options.password = std::string(81, 'k');
  EXPECT_EQ(Add(temp_ + "/p.zip", {"b.dat"}, options), 0);
  EXPECT_TRUE(script_.HasError(zlePasswordTooLong));
  EXPECT_EQ(ReadFile(temp_ + "/p.zip"), before);
  // The same through a line's own password.
  options.password.clear();
  // The record's password has just been cleared, so the line's own 100 characters are the one
  // possible cause of the refusal.
  EXPECT_EQ(AddPatterns(temp_ + "/p.zip", {Pattern{"b.dat", false, true, std::string(100, 'x')}},
                        options),
            0);
  EXPECT_EQ(ReadFile(temp_ + "/p.zip"), before);

  options.encrypt = false;  // a long password that nothing uses is no reason to refuse
  options.password = std::string(100, 'k');
  EXPECT_EQ(Add(temp_ + "/plain.zip", {"b.dat"}, options), 1);

  options.encrypt = true;
  options.password = std::string(80, 'k');  // the longest allowed is used whole
  EXPECT_EQ(Add(temp_ + "/p.zip", {"b.dat"}, options), 1);
  EXPECT_EQ(EntryData(temp_ + "/p.zip", "b.dat", options.password.c_str()),
            std::string(10000, 'b'));
  // If the last character were dropped on the way, 79 would open the entry as well; the error
  // shows that all 80 count.
  EXPECT_EQ(EntryData(temp_ + "/p.zip", "b.dat", std::string(79, 'k').c_str()), "<error>");
}

TEST_F(ZipAddTest, AsksForAMissingPasswordAndAddsNothingWithoutOne) {
  MakeTree();
  AddOptions options;
  options.root = src_;
  options.encrypt = true;
  // With encrypt set and no password in the record or the line, the library asks through
  // zcaPassword, and this reply is used for the entry.
  script_.passwords.push_back({"asked", true});
  EXPECT_EQ(Add(temp_ + "/p.zip", {"a.txt"}, options), 1);
  ASSERT_EQ(script_.Of(zcaPassword).size(), 1u);
  EXPECT_EQ(script_.Of(zcaPassword)[0].number & 1, 1) << "marked as a zip operation";
  EXPECT_EQ(EntryData(temp_ + "/p.zip", "a.txt", "asked"), "alpha\n");

  // A reply without a password ends the add with 0 and leaves no file behind, not even an empty
  // archive.
  script_.passwords.push_back({"", false});
  EXPECT_EQ(Add(temp_ + "/q.zip", {"a.txt"}, options), 0);
  EXPECT_TRUE(script_.HasError(zleNoPassword));
  EXPECT_FALSE(Exists(temp_ + "/q.zip"));
}

TEST_F(ZipAddTest, FreshenReplacesNewerEntriesUpdateAlsoAddsNewFiles) {
  MakeTree();
  AddOptions options;
  options.root = src_;
  options.folder_entries = false;
  options.recurse = false;
  // The times used in this test lie far apart, so the two-second steps of DOS times in zip files
  // cannot blur which one is newer.
  SetTime(src_ + "/a.txt", 1000000000);
  SetTime(src_ + "/b.dat", 1000000000);
  ASSERT_EQ(Add(temp_ + "/f.zip", {"a.txt", "b.dat"}, options), 2);
  WriteFile(src_ + "/a.txt", "alpha 2\n");
  SetTime(src_ + "/a.txt", 1100000000);
  WriteFile(src_ + "/new.txt", "new\n");

  AddOptions freshen = options;
  freshen.freshen = true;
  // Just a.txt counts: b.dat has the time of its entry, and new.txt matches the mask but has no
  // entry to freshen.
  EXPECT_EQ(Add(temp_ + "/f.zip", {"*.txt", "b.dat"}, freshen), 1);
  EXPECT_THAT(Names(temp_ + "/f.zip"), UnorderedElementsAre("a.txt", "b.dat"));
  EXPECT_EQ(EntryData(temp_ + "/f.zip", "a.txt"), "alpha 2\n");

  // Nothing newer: nothing to do, the archive is left alone.
  const std::string before = ReadFile(temp_ + "/f.zip");
  EXPECT_EQ(Add(temp_ + "/f.zip", {"a.txt"}, freshen), 0);
  EXPECT_EQ(ReadFile(temp_ + "/f.zip"), before);

  AddOptions update = options;
  update.update = true;
  // This time new.txt is the one added; a.txt was brought up to date by the freshen and is not
  // newer any more.
  EXPECT_EQ(Add(temp_ + "/f.zip", {"*.txt", "b.dat"}, update), 1);
  EXPECT_THAT(Names(temp_ + "/f.zip"), UnorderedElementsAre("a.txt", "b.dat", "new.txt"));

  // The archive can take the time of its latest entry.
  SetTime(src_ + "/new.txt", 1050000000);
  AddOptions latest = options;
  latest.latest_time = true;
  EXPECT_EQ(Add(temp_ + "/l.zip", {"a.txt", "b.dat", "new.txt"}, latest), 3);
  struct stat info {};
  ASSERT_EQ(stat((temp_ + "/l.zip").c_str(), &info), 0);
  // The entries have 1100000000, 1000000000 and 1050000000. The latest belongs to a.txt, the first
  // one added, so taking the time of the last entry would not pass.
  EXPECT_EQ(info.st_mtime, 1100000000);
}

TEST_F(ZipAddTest, MoveRemovesTheAddedFilesAndTheirEmptiedFolders) {
  MakeTree();
  AddOptions options;
  options.root = src_;
  options.move = true;
  options.excludes = {"b.dat"};
  // All 8 entries of the tree except the excluded b.dat.
  EXPECT_EQ(Add(temp_ + "/m.zip", {"*"}, options), 7);
  EXPECT_THAT(Names(temp_ + "/m.zip"),
              UnorderedElementsAre(".hidden", "a.txt", "empty/", "sub/", "sub/c.txt", "sub/deep/",
                                   "sub/deep/d.txt"));
  // The excluded file stays where it was, and with it src_. The folders sub, sub/deep and empty
  // are gone because nothing was left in them.
  EXPECT_THAT(Tree(src_),
              ElementsAre(std::make_pair(std::string("b.dat"), std::string(10000, 'b'))));
}

TEST_F(ZipAddTest, AFailedOrStoppedAddLeavesTheArchiveAsItWas) {
  MakeTree();
  AddOptions options;
  options.root = src_;
  ASSERT_GT(Add(temp_ + "/k.zip", {"a.txt"}, options), 0);
  const std::string before = ReadFile(temp_ + "/k.zip");

  script_.stop_at_action = zcaProgress;  // the component stops during the write
  // The result is 0 even if some entries had been written by then: an add counts as a whole or not
  // at all.
  EXPECT_EQ(Add(temp_ + "/k.zip", {"*"}, options), 0);
  EXPECT_TRUE(script_.HasError(zleCancelled));
  EXPECT_EQ(ReadFile(temp_ + "/k.zip"), before);
  // No temporary file is left beside it.
  std::vector<std::string> left;
  for (const auto& [name, data] : Tree(temp_))
    if (name.find('/') == std::string::npos) left.push_back(name);
  EXPECT_THAT(left, ElementsAre("k.zip"));

  // A file that is no zip archive is never replaced by one.
  WriteFile(temp_ + "/not.zip", "this is plain text, not an archive");
  // The path is taken, but not by an archive, so the add refuses with zleOpenArchive instead of
  // starting a new one there.
  EXPECT_EQ(Add(temp_ + "/not.zip", {"a.txt"}, options), 0);
  EXPECT_TRUE(script_.HasError(zleOpenArchive));
  EXPECT_EQ(ReadFile(temp_ + "/not.zip"), "this is plain text, not an archive");
}

// A file that was readable when found but cannot be opened when its data is read
// (here it is gone by then) fails the add with its name; the archive stays.
TEST_F(ZipAddTest, AFileThatCannotBeOpenedAfterAllIsNamed) {
  MakeTree();
  AddOptions options;
  options.root = src_;
  options.recurse = false;
  ASSERT_EQ(Add(temp_ + "/g.zip", {"a.txt"}, options), 1);
  const std::string before = ReadFile(temp_ + "/g.zip");
  for (const std::string name : {"b.dat", "sub/c.txt"}) {  // deflated whole, or streamed
    SCOPED_TRACE(name);
    const std::string path = src_ + "/" + name;
    script_.calls.clear();
    // The library asks for a new name after it has found the file and before it reads the data.
    // Removing the file at that call opens exactly the gap this test needs.
    script_.on_call = [&](const CallbackCall& call) {
      if (call.action == zcaNewName && call.text == name) std::remove(path.c_str());
    };
    // Level 6 sends b.dat the way of small deflated files, and level 0 makes sub/c.txt a stored
    // one.
    options.level = name == "b.dat" ? 6 : 0;
    EXPECT_EQ(Add(temp_ + "/g.zip", {name, "a.txt"}, options), 0);
    const std::vector<std::string> messages = script_.Messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
      return m.find("cannot read " + path + ": No such file or directory") != std::string::npos;
    })) << ::testing::PrintToString(messages);
    EXPECT_TRUE(script_.HasError(zleReadFile));
    EXPECT_EQ(ReadFile(temp_ + "/g.zip"), before);
  }
  // The hook holds references to name and path, which ended with the loop, so it must not be left
  // in place for a later call.
  script_.on_call = nullptr;
}

TEST_F(ZipAddTest, DeletesByMaskWithEitherSeparatorAndKeepsAnEmptyArchive) {
  MakeTree();
  AddOptions options;
  options.root = src_;
  const std::string archive = temp_ + "/d.zip";
  ASSERT_EQ(Add(archive, {"*"}, options), 8);

  // The first mask takes both the folder entry sub/deep/ and d.txt in it; the second finds b.dat
  // although the case differs. That makes 3.
  EXPECT_EQ(Delete(archive, {"sub\\deep\\*", "*.DAT"}), 3);
  EXPECT_THAT(Names(archive),
              UnorderedElementsAre(".hidden", "a.txt", "empty/", "sub/", "sub/c.txt"));

  const std::string before = ReadFile(archive);
  EXPECT_EQ(Delete(archive, {"nothing.here"}), 0);
  EXPECT_TRUE(script_.HasError(zleNothingToDo));
  EXPECT_EQ(ReadFile(archive), before);

  // Stops the next Delete at its first entry. Answer clears the setting then, so the same call can
  // succeed right after.
  script_.stop_at_action = zcaFileBegins;
  EXPECT_EQ(Delete(archive, {"*"}), 0);
  EXPECT_EQ(ReadFile(archive), before);

  EXPECT_EQ(Delete(archive, {"*"}), 5);
  EXPECT_THAT(Names(archive), IsEmpty());
  // An archive without entries is just the end record, which takes 22 bytes when it has no
  // comment.
  EXPECT_EQ(ReadFile(archive).size(), 22u);
  EXPECT_EQ(Delete(temp_ + "/missing.zip", {"*"}), 0);
  EXPECT_TRUE(script_.HasError(zleOpenArchive));
}

TEST_F(ZipAddTest, ANameWithMaskCharactersDeletesOnlyThatEntry) {
  const std::string folder = Folder("m");
  for (const char* name : {"photo[1].jpg", "photo1.jpg", "photo2.jpg"})
    WriteFile(folder + "/" + name, name);
  AddOptions options;
  options.root = folder;
  const std::string archive = temp_ + "/m.zip";
  ASSERT_EQ(Add(archive, {"*"}, options), 3);
  // Read as a mask, this would match photo1.jpg. An entry with exactly that name comes first, so
  // it alone goes and photo1.jpg stays.
  EXPECT_EQ(Delete(archive, {"photo[1].jpg"}), 1);
  EXPECT_THAT(Names(archive), UnorderedElementsAre("photo1.jpg", "photo2.jpg"));
  EXPECT_EQ(Delete(archive, {"photo[2].jpg"}), 1) << "no such entry: a mask";
  EXPECT_THAT(Names(archive), ElementsAre("photo1.jpg"));
}

TEST_F(ZipAddTest, KeepsTheProgramPartOfASelfExtractorThroughAddAndDelete) {
  MakeTree();
  const std::string stub(3000, 'S');
  // A new self-extractor: the program part and an empty end record pointing after it.
  std::string fresh = stub;
  std::string end(22, '\0');
  end[0] = 'P', end[1] = 'K', end[2] = 5, end[3] = 6;
  // The offset of the directory stands at byte 16, low byte first: 3000 is 0x0BB8, stored as B8
  // 0B. The counts stay zero, as there are no entries.
  end[16] = char(stub.size() & 0xFF), end[17] = char(stub.size() >> 8);
  WriteFile(temp_ + "/new.exe", fresh + end);
  // An existing one, its offsets counted from the start of the file, and one whose
  // offsets still count from the zip data (the program was put in front of it).
  std::string output;
  // The shell builds the same 3000 letters S as stub. The copy raw.exe is taken before zip -A
  // corrects the offsets, so they differ in old.exe alone.
  ASSERT_EQ(Run("cd " + Quote(src_) +
                    " && zip -q ../plain.zip a.txt b.dat && cd .. && "
                    "printf '%3000s' '' | tr ' ' S > old.exe && cat plain.zip >> old.exe && "
                    "cp old.exe raw.exe && zip -q -A old.exe",
                &output),
            0)
      << output;
  const std::string out = Folder("raw-out");
  // Offsets in raw.exe fall 3000 bytes short of the true places, and the library has to make up
  // for that when reading.
  EXPECT_EQ(Extract(temp_ + "/raw.exe", out, {}, {}), 2);
  EXPECT_EQ(ReadFile(out + "/a.txt"), "alpha\n");

  AddOptions options;
  options.root = src_;
  options.folder_entries = false;
  for (const std::string name : {"new.exe", "old.exe", "raw.exe"}) {
    const std::string archive = temp_ + "/" + name;
    EXPECT_GT(Add(archive, {"sub/*.txt"}, options), 0) << name;
    EXPECT_EQ(ReadFile(archive).substr(0, stub.size()), stub) << name;
    EXPECT_EQ(Run("unzip -tq " + Quote(archive), &output), 0) << name << output;
    // unzip gives this warning when the offsets do not allow for the program in front. Its absence
    // shows that they count from the start of the file after the add, even in raw.exe.
    EXPECT_EQ(output.find("extra bytes"), std::string::npos) << output;
    EXPECT_EQ(EntryData(archive, "sub/deep/d.txt"), "delta\n") << name;
    EXPECT_EQ(Delete(archive, {"sub\\c.txt"}), 1) << name;
    EXPECT_EQ(ReadFile(archive).substr(0, stub.size()), stub) << name;
    EXPECT_EQ(Run("unzip -tq " + Quote(archive), &output), 0) << name << output;
    // Of the two added files d.txt is left; old.exe and raw.exe also still hold a.txt and b.dat.
    EXPECT_EQ(Delete(archive, {"*"}), name == "new.exe" ? 1 : 3) << name;
    EXPECT_EQ(ReadFile(archive).substr(0, stub.size()), stub) << name;
    EXPECT_THAT(Names(archive), IsEmpty()) << name;
  }
  std::vector<std::string> left;
  for (const auto& [name, data] : Tree(temp_))
    if (name.starts_with(".quarno")) left.push_back(name);
  EXPECT_THAT(left, IsEmpty());
}

TEST_F(ZipAddTest, KeepsTheProgramPartInFrontOfZip64Offsets) {
  MakeTree();
  RawZipEntry one{"one.txt", "first"};
  one.zip64_offset = true;
  RawZipEntry two{"two.txt", "second"};
  two.zip64_offset = true;
  RawZipOptions raw;
  // The prefix plays the part of the program, so its 2000 bytes must come through the add
  // unchanged.
  raw.prefix = std::string(2000, 'P');
  const std::string archive = temp_ + "/z64.exe";
  WriteFile(archive, BuildRawZip({one, two}, raw));
  const std::string out = Folder("out");
  // Reading is tried before the add, so a failure further down points at the writing.
  EXPECT_EQ(Extract(archive, out, {}, {}), 2);
  EXPECT_EQ(ReadFile(out + "/two.txt"), "second");

  AddOptions options;
  options.root = src_;
  options.recurse = false;
  EXPECT_EQ(Add(archive, {"a.txt"}, options), 1);
  EXPECT_EQ(ReadFile(archive).substr(0, 2000), raw.prefix);
  // Read with libzip rather than the library that wrote it, so an entry carried over with a wrong
  // offset would show up here.
  EXPECT_EQ(EntryData(archive, "two.txt"), "second");
  EXPECT_EQ(EntryData(archive, "a.txt"), "alpha\n");
  std::string output;
  EXPECT_EQ(Run("unzip -tq " + Quote(archive), &output), 0) << output;
}

}  // namespace
}  // namespace quarno::ziplib_test
