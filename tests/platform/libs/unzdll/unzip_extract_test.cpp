// Extracting and testing through the unzip library's command record: folders,
// selection, overwrite and password questions, and archives that are damaged or
// built to escape the target folder or to exhaust the disk.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <zip.h>

#include <cstdio>
#include <ctime>

#include "platform/base/little_endian.hpp"

#include "tests/platform/libs/raw_zip_builder.hpp"
#include "tests/platform/libs/zip_libs_fixture.hpp"

namespace quarno::ziplib_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Tree_t = std::vector<std::pair<std::string, std::string>>;

std::pair<std::string, std::string> F(std::string name, std::string data = "") {
  return {std::move(name), std::move(data)};
}

class UnzipTest : public ZipLibrariesTest {
 protected:
  // An archive made by the zip library from a small tree.
  std::string MakeArchive(const std::string& password = "") {
    src_ = Folder("src");
    WriteFile(src_ + "/a.txt", "alpha\n");
    WriteFile(src_ + "/sub/b.txt", std::string(50000, 'b'));
    WriteFile(src_ + "/sub/deep/c.txt", "");
    Folder("src/empty");
    AddOptions options;
    options.root = src_;
    options.encrypt = !password.empty();
    options.password = password;
    const std::string archive = temp_ + (password.empty() ? "/plain.zip" : "/secret.zip");
    EXPECT_EQ(Add(archive, {"*"}, options), 6);
    script_.calls.clear();
    return archive;
  }
  std::string src_;
};

TEST_F(UnzipTest, ExtractsWithFoldersExactlyAndWithoutFoldersFlat) {
  const std::string archive = MakeArchive();
  const std::string out = Folder("out");
  EXPECT_EQ(Extract(archive, out, {}, {}), 6);
  EXPECT_EQ(Tree(out), Tree(src_));
  EXPECT_EQ(script_.Of(zcaTotalFiles)[0].second, 6);
  EXPECT_EQ(script_.Of(zcaTotalBytes)[0].second, 6 + 50000);
  EXPECT_EQ(script_.Of(zcaEndOfBatch).size(), 1u);
  EXPECT_FALSE(script_.calls.front().zip);

  const std::string flat = Folder("flat");
  ExtractOptions options;
  options.folder_names = false;
  EXPECT_EQ(Extract(archive, flat, {}, options), 3);
  EXPECT_EQ(Tree(flat),
            (Tree_t{F("a.txt", "alpha\n"), F("b.txt", std::string(50000, 'b')), F("c.txt")}));

  const std::string some = Folder("some");
  EXPECT_EQ(Extract(archive, some, {"SUB\\*"}, {}), 4)
      << "masks ignore case, take either separator";
  EXPECT_EQ(Tree(some), (Tree_t{F("sub/"), F("sub/b.txt", std::string(50000, 'b')), F("sub/deep/"),
                                F("sub/deep/c.txt")}));

  const std::string named = Folder("named");
  EXPECT_EQ(Extract(archive, named, {"Sub\\Deep\\", "a.txt"}, {}), 3)
      << "a folder named with its separator stands for everything in it";
  EXPECT_EQ(Tree(named),
            (Tree_t{F("a.txt", "alpha\n"), F("sub/"), F("sub/deep/"), F("sub/deep/c.txt")}));
}

// Dates stored the DOS way are local times; the extracted file must carry the same
// moment the C library gives for those fields, in summer and winter alike, however
// many members the archive holds.
TEST_F(UnzipTest, GivesEachFileItsStoredLocalTime) {
  struct Case {
    const char* name;
    int year, month, day, hour, minute, second;
  };
  const Case cases[] = {
      {"winter.txt", 2021, 1, 15, 8, 30, 10},   {"summer.txt", 2021, 7, 15, 23, 59, 58},
      {"first.txt", 1980, 1, 1, 0, 0, 0},       {"leap.txt", 2024, 2, 29, 12, 0, 2},
      {"late.txt", 2099, 12, 31, 23, 59, 58},
  };
  const std::string archive = temp_ + "/dated.zip";
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  for (const Case& c : cases) {
    zip_source_t* source = zip_source_buffer(zip, c.name, 4, 0);
    const zip_int64_t index = zip_file_add(zip, c.name, source, 0);
    ASSERT_GE(index, 0);
    const zip_uint16_t time = zip_uint16_t((c.hour << 11) | (c.minute << 5) | (c.second / 2));
    const zip_uint16_t date = zip_uint16_t(((c.year - 1980) << 9) | (c.month << 5) | c.day);
    ASSERT_EQ(zip_file_set_dostime(zip, zip_uint64_t(index), time, date, 0), 0);
  }
  ASSERT_EQ(zip_close(zip), 0);

  const std::string out = Folder("dated");
  ASSERT_EQ(Extract(archive, out, {}, {}), int32_t(std::size(cases)));
  for (const Case& c : cases) {
    std::tm fields{};
    fields.tm_year = c.year - 1900;
    fields.tm_mon = c.month - 1;
    fields.tm_mday = c.day;
    fields.tm_hour = c.hour;
    fields.tm_min = c.minute;
    fields.tm_sec = c.second;
    fields.tm_isdst = -1;
    struct stat info {};
    ASSERT_EQ(stat((out + "/" + c.name).c_str(), &info), 0) << c.name;
    EXPECT_EQ(info.st_mtime, std::mktime(&fields)) << c.name;
  }
}

TEST_F(UnzipTest, AsksBeforeOverwritingUnlessTold) {
  const std::string archive = MakeArchive();
  const std::string out = Folder("out");
  WriteFile(out + "/a.txt", "mine");
  const struct utimbuf old_time = {1000000000, 1000000000};
  utime((out + "/a.txt").c_str(), &old_time);

  script_.overwrite = {false};
  EXPECT_EQ(Extract(archive, out, {"a.txt"}, {}), 0);
  EXPECT_EQ(ReadFile(out + "/a.txt"), "mine");
  ASSERT_EQ(script_.Of(zcaOverwrite).size(), 1u);
  const auto question = script_.Of(zcaOverwrite)[0];
  EXPECT_EQ(question.text, "a.txt");
  EXPECT_EQ(question.number & 0x10000, 0x10000) << "the file on disk is older";
  EXPECT_EQ(question.second & 0xFF, 0) << "the default answer keeps the file";
  ASSERT_EQ(script_.Of(zcaSkipped).size(), 1u);
  EXPECT_EQ(script_.Of(zcaSkipped)[0].second, usrExists);

  script_.calls.clear();
  script_.overwrite = {true};
  EXPECT_EQ(Extract(archive, out, {"a.txt"}, {}), 1);
  EXPECT_EQ(ReadFile(out + "/a.txt"), "alpha\n");

  WriteFile(out + "/a.txt", "mine again");
  script_.calls.clear();
  ExtractOptions overwrite;
  overwrite.overwrite = true;
  EXPECT_EQ(Extract(archive, out, {"a.txt"}, overwrite), 1);
  EXPECT_EQ(ReadFile(out + "/a.txt"), "alpha\n");
  EXPECT_THAT(script_.Of(zcaOverwrite), IsEmpty());
}

TEST_F(UnzipTest, FreshenTakesOnlyOlderFilesUpdateAlsoMissingOnes) {
  const std::string archive = MakeArchive();
  const std::string out = Folder("out");
  WriteFile(out + "/a.txt", "old");
  const struct utimbuf old_time = {1000000000, 1000000000};
  utime((out + "/a.txt").c_str(), &old_time);
  WriteFile(out + "/sub/b.txt", "newer than the entry");
  const struct utimbuf future = {4000000000, 4000000000};
  utime((out + "/sub/b.txt").c_str(), &future);

  ExtractOptions freshen;
  freshen.freshen = true;
  freshen.folder_names = true;
  EXPECT_EQ(Extract(archive, out, {"*.txt"}, freshen), 1);
  EXPECT_EQ(ReadFile(out + "/a.txt"), "alpha\n");
  EXPECT_EQ(ReadFile(out + "/sub/b.txt"), "newer than the entry");
  EXPECT_FALSE(Exists(out + "/sub/deep/c.txt"));

  ExtractOptions update;
  update.update = true;
  EXPECT_EQ(Extract(archive, out, {"*.txt"}, update), 1);
  EXPECT_TRUE(Exists(out + "/sub/deep/c.txt"));
  EXPECT_EQ(ReadFile(out + "/sub/b.txt"), "newer than the entry");
}

TEST_F(UnzipTest, AsksForPasswordsThroughTheCallbackAndRemembersTheGoodOne) {
  const std::string archive = MakeArchive("pw");
  const std::string out = Folder("out");
  ExtractOptions options;
  options.password_requests = 3;
  script_.passwords = {{"nope"}, {"pw"}};
  EXPECT_EQ(Extract(archive, out, {"*.txt"}, options), 3);
  EXPECT_EQ(Tree(out),
            (Tree_t{F("a.txt", "alpha\n"), F("sub/"), F("sub/b.txt", std::string(50000, 'b')),
                    F("sub/deep/"), F("sub/deep/c.txt")}));
  const auto asks = script_.Of(zcaPassword);
  ASSERT_EQ(asks.size(), 2u) << "the good password serves the later entries";
  EXPECT_EQ(asks[0].number & 1, 0) << "an unzip request";
  EXPECT_EQ(asks[0].second, 3);
  EXPECT_EQ(asks[1].second, 2);
  EXPECT_EQ(asks[0].text, "a.txt");

  // The record's password needs no question.
  script_.calls.clear();
  options.password = "pw";
  options.overwrite = true;
  EXPECT_EQ(Extract(archive, out, {"a.txt"}, options), 1);
  EXPECT_THAT(script_.Of(zcaPassword), IsEmpty());
}

TEST_F(UnzipTest, CancelAllStopsQuestionsAbortStopsTheRun) {
  const std::string archive = MakeArchive("pw");
  const std::string out = Folder("out");
  ExtractOptions options;
  options.password_requests = 5;
  CallbackScript::Password cancel_all;
  cancel_all.given = false;
  cancel_all.cancel_all = true;
  script_.passwords = {cancel_all};
  EXPECT_EQ(Extract(archive, out, {"*.txt"}, options), 0);
  EXPECT_EQ(script_.Of(zcaPassword).size(), 1u) << "no question after Cancel all";
  EXPECT_EQ(script_.Of(zcaSkipped).size(), 3u);
  EXPECT_TRUE(script_.HasError(zleBadPassword));
  EXPECT_EQ(Tree(out), (Tree_t{F("sub/"), F("sub/deep/")}));

  script_.calls.clear();
  CallbackScript::Password abort;
  abort.abort = true;
  script_.passwords = {abort};
  EXPECT_EQ(Extract(archive, Folder("out2"), {"*.txt"}, options), 0);
  EXPECT_EQ(script_.Of(zcaPassword).size(), 1u);
  EXPECT_THAT(script_.Of(zcaSkipped), IsEmpty()) << "nothing after the abort";

  // No questions allowed: the entries are skipped at once.
  script_.calls.clear();
  options.password_requests = 0;
  EXPECT_EQ(Extract(archive, Folder("out3"), {"a.txt"}, options), 0);
  EXPECT_THAT(script_.Of(zcaPassword), IsEmpty());
}

TEST_F(UnzipTest, TestModeChecksEveryEntryAndReportsCrcErrors) {
  const std::string archive = MakeArchive();
  EXPECT_EQ(Test(archive), 6);
  EXPECT_FALSE(Exists(temp_ + "/a.txt"));

  // A stored entry whose data were changed after the archive was made.
  const std::string bad = BuildRawZip({{"good.txt", "fine"}, {"bad.txt", "data"}});
  std::string damaged = bad;
  const size_t at = damaged.find("data");
  damaged[at] = 'D';
  WriteFile(temp_ + "/crc.zip", damaged);
  script_.calls.clear();
  EXPECT_EQ(Test(temp_ + "/crc.zip"), 1);
  ASSERT_EQ(script_.Of(zcaCrcError).size(), 1u);
  EXPECT_EQ(script_.Of(zcaCrcError)[0].text, "bad.txt");
  EXPECT_TRUE(script_.HasError(zleDataError));

  // When extracting, the component decides whether the damaged file is kept.
  const std::string out = Folder("out");
  script_.crc_answer = 0;
  EXPECT_EQ(Extract(temp_ + "/crc.zip", out, {}, {}), 1);
  EXPECT_FALSE(Exists(out + "/bad.txt"));
  script_.crc_answer = 1;
  EXPECT_EQ(Extract(temp_ + "/crc.zip", out, {"bad.txt"}, {}), 0);
  EXPECT_EQ(ReadFile(out + "/bad.txt"), "Data");
}

// Deflated entries are inflated and checked here: each kind of damage names the
// entry, and the entries around it are still tested and extracted.
TEST_F(UnzipTest, DamagedDeflatedEntriesAreNamedAndTheOthersStillRead) {
  std::string text;
  for (int i = 0; text.size() < 200000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
  const std::string packed = RawDeflate(text);
  RawZipEntry wrong_crc{"bad.txt", "the words first written"};
  wrong_crc.deflate = true;
  wrong_crc.packed = RawDeflate("the words then changed!");
  RawZipEntry cut{"bad.txt", text};
  cut.deflate = true;
  cut.packed = packed.substr(0, packed.size() / 2);
  RawZipEntry garbage{"bad.txt", "anything"};
  garbage.deflate = true;
  garbage.packed = std::string(40, '\xFF');  // a block of the reserved type
  RawZipEntry longer{"bad.txt", text};
  longer.deflate = true;
  longer.declared_size = int64_t(text.size()) - 1;
  RawZipEntry shorter{"bad.txt", text};
  shorter.deflate = true;
  shorter.declared_size = int64_t(text.size()) + 1;
  struct Case {
    const char* what;
    RawZipEntry bad;
    bool crc_error;
  };
  const Case cases[] = {
      {"wrong CRC", wrong_crc, true},         {"data cut short", cut, false},
      {"not deflate data", garbage, false},   {"more data than declared", longer, false},
      {"less data than declared", shorter, false},
  };
  RawZipEntry big{"big.txt", text};
  big.deflate = true;
  RawZipEntry small{"small.txt", "small and deflated"};
  small.deflate = true;
  for (const Case& c : cases) {
    const std::string archive = temp_ + "/deflated.zip";
    WriteFile(archive, BuildRawZip({{"stored.txt", "as it is"}, big, c.bad, small}));
    script_.calls.clear();
    EXPECT_EQ(Test(archive), 3) << c.what;
    const auto skipped = script_.Of(zcaSkipped);
    ASSERT_EQ(skipped.size(), 1u) << c.what;
    EXPECT_EQ(skipped[0].text, "bad.txt") << c.what;
    EXPECT_EQ(skipped[0].second, usrDataError) << c.what;
    EXPECT_EQ(script_.Of(zcaCrcError).size(), c.crc_error ? 1u : 0u) << c.what;
    bool named = false;
    for (const auto& message : script_.Messages()) named |= message.find("bad.txt") != std::string::npos;
    EXPECT_TRUE(named) << c.what;

    const std::string out = Folder(std::string("deflated ") + c.what);
    script_.crc_answer = 0;
    EXPECT_EQ(Extract(archive, out, {}, {}), 3) << c.what;
    EXPECT_EQ(Tree(out), (Tree_t{F("big.txt", text), F("small.txt", "small and deflated"),
                                 F("stored.txt", "as it is")}))
        << c.what;
  }
}

// Entries compressed in other ways, and encrypted ones, still go through the zip
// library, in the same run as the entries read here.
TEST_F(UnzipTest, OtherMethodsAndEncryptedEntriesReadAmongTheOthers) {
  if (!zip_compression_method_supported(ZIP_CM_BZIP2, 1))
    GTEST_SKIP() << "the zip library here cannot write bzip2";
  const std::string archive = temp_ + "/mixed.zip";
  const std::string text(30000, 'm');
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  struct Member {
    const char* name;
    zip_int32_t method;
    bool encrypted;
  };
  const Member members[] = {{"stored.txt", ZIP_CM_STORE, false},
                            {"bzip2.txt", ZIP_CM_BZIP2, false},
                            {"deflated.txt", ZIP_CM_DEFLATE, false},
                            {"secret.txt", ZIP_CM_DEFLATE, true}};
  for (const Member& m : members) {
    const zip_int64_t index =
        zip_file_add(zip, m.name, zip_source_buffer(zip, text.data(), text.size(), 0), 0);
    ASSERT_GE(index, 0);
    ASSERT_EQ(zip_set_file_compression(zip, zip_uint64_t(index), m.method, 0), 0);
    if (m.encrypted)
      ASSERT_EQ(zip_file_set_encryption(zip, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, "pw"), 0);
  }
  ASSERT_EQ(zip_close(zip), 0);

  ExtractOptions options;
  options.password = "pw";
  const std::string out = Folder("mixed");
  EXPECT_EQ(Extract(archive, out, {}, options), 4);
  EXPECT_EQ(Tree(out), (Tree_t{F("bzip2.txt", text), F("deflated.txt", text),
                               F("secret.txt", text), F("stored.txt", text)}));
  EXPECT_EQ(Test(archive, options), 4);
}

// The extended timestamp (UTC) wins over the DOS time: the local header's first,
// then the directory's.
TEST_F(UnzipTest, TakesTheExtendedTimestampLocalHeaderFirst) {
  const auto stamp = [](uint32_t time, uint8_t flags = 1) {
    std::string field("UT\x05\x00", 4);
    field += char(flags);
    for (int i = 0; i < 4; ++i) field += char((time >> (8 * i)) & 0xFF);
    return field;
  };
  RawZipEntry both{"both.txt", "b"};
  both.local_extra = stamp(1600000000);
  both.central_extra = stamp(1500000000);
  RawZipEntry central{"central.txt", "c"};
  central.central_extra = std::string("\x01\x99\x02\x00xy", 6) + stamp(1500000000);
  RawZipEntry no_time{"dos.txt", "d"};
  no_time.local_extra = stamp(1600000000, 0);  // no modification time in it
  no_time.dos_time = (8 << 11) | (30 << 5);     // 08:30:00
  no_time.dos_date = ((2021 - 1980) << 9) | (1 << 5) | 15;
  const std::string archive = temp_ + "/stamped.zip";
  WriteFile(archive, BuildRawZip({both, central, no_time}));
  const std::string out = Folder("stamped");
  ASSERT_EQ(Extract(archive, out, {}, {}), 3);
  std::tm fields{};
  fields.tm_year = 2021 - 1900;
  fields.tm_mday = 15;
  fields.tm_hour = 8;
  fields.tm_min = 30;
  fields.tm_isdst = -1;
  const std::pair<const char*, time_t> expected[] = {
      {"both.txt", 1600000000}, {"central.txt", 1500000000}, {"dos.txt", std::mktime(&fields)}};
  for (const auto& [name, time] : expected) {
    struct stat info {};
    ASSERT_EQ(stat((out + "/" + name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_mtime, time) << name;
  }
}

TEST_F(UnzipTest, RefusesNamesThatLeaveTheTargetAndExtractsTheRest) {
  const std::string outside = Folder("outside");
  const std::string out = Folder("out");
  ASSERT_EQ(symlink(outside.c_str(), (out + "/esc").c_str()), 0);
  const std::string archive = temp_ + "/evil.zip";
  WriteFile(archive, BuildRawZip({{"../evil1.txt", "x"},
                                  {"a/../../evil2.txt", "x"},
                                  {"ok/../fine.txt", "fine"},
                                  {"esc/evil3.txt", "x"},
                                  SymlinkEntry("link", "../outside"),
                                  SymlinkEntry("abslink", "/etc"),
                                  SymlinkEntry("inlink", "fine.txt"),
                                  {"link/evil4.txt", "x"},
                                  {"..\\evil5.txt", "x"},
                                  {"/top.txt", "top"},
                                  {"C:\\drive.txt", "x"},
                                  {"d:rel.txt", "x"},
                                  {"\\\\server\\share.txt", "x"}}));
  EXPECT_EQ(Extract(archive, out, {}, {}), 3);
  EXPECT_TRUE(Tree(outside).empty()) << "nothing was written outside";
  EXPECT_FALSE(Exists(temp_ + "/evil1.txt"));
  EXPECT_FALSE(Exists(temp_ + "/evil2.txt"));
  EXPECT_FALSE(Exists(temp_ + "/evil5.txt"));
  EXPECT_EQ(ReadFile(out + "/fine.txt"), "fine");
  for (const char* name : {"top.txt", "drive.txt", "rel.txt", "share.txt", "server"})
    EXPECT_FALSE(Exists(out + "/" + name)) << "absolute names are refused, not re-rooted";
  EXPECT_EQ(ReadFile(out + "/link/evil4.txt"), "x") << "the refused link never existed";
  char target[64] = {};
  ASSERT_GT(readlink((out + "/inlink").c_str(), target, sizeof(target) - 1), 0);
  EXPECT_STREQ(target, "fine.txt");
  EXPECT_FALSE(Exists(out + "/abslink"));
  int refused = 0;
  for (const auto& call : script_.Of(zcaSkipped)) refused += call.second == usrUnsafeName;
  EXPECT_EQ(refused, 10);
  EXPECT_TRUE(script_.HasError(zleUnsafeName));
}

// The files the caller keeps are never replaced, however an entry's name reaches
// them: by their own name, through a linked folder, as a link to one, or flat; each
// such entry is skipped by name and the others are written, over files not kept too.
TEST_F(UnzipTest, NeverReplacesAKeptFileAndSaysWhichEntryWouldHave) {
  const std::string out = Folder("out");
  Folder("out/inner");
  WriteFile(out + "/keep.zip", "the job's archive");
  WriteFile(out + "/inner/other.zip", "another archive of the job");
  WriteFile(out + "/free.zip", "not kept");
  ASSERT_EQ(symlink("inner", (out + "/via").c_str()), 0);
  ASSERT_EQ(symlink("keep.zip", (out + "/alias.zip").c_str()), 0);
  const auto identity = [](const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return UnzKeptFile{uint64_t(info.st_dev), uint64_t(info.st_ino)};
  };
  ExtractOptions options;
  options.overwrite = true;
  options.kept = {identity(out + "/keep.zip"), identity(out + "/inner/other.zip")};
  const std::string archive = temp_ + "/in-the-way.zip";
  WriteFile(archive, BuildRawZip({{"keep.zip", "member"},
                                  {"via/other.zip", "member"},
                                  {"alias.zip", "member"},
                                  {"free.zip", "member"},
                                  {"sub/real.txt", "real"}}));
  EXPECT_EQ(Extract(archive, out, {}, options), 2);
  EXPECT_EQ(ReadFile(out + "/keep.zip"), "the job's archive");
  EXPECT_EQ(ReadFile(out + "/inner/other.zip"), "another archive of the job");
  EXPECT_EQ(ReadFile(out + "/free.zip"), "member");
  EXPECT_EQ(ReadFile(out + "/sub/real.txt"), "real");
  std::vector<std::string> refused;
  for (const auto& call : script_.Of(zcaSkipped)) {
    EXPECT_EQ(call.second, usrKeptFile) << call.text;
    EXPECT_EQ(call.number, zleKeptFile) << call.text;
    refused.push_back(call.text);
  }
  EXPECT_THAT(refused, ElementsAre("keep.zip", "via/other.zip", "alias.zip"));

  // Without folders the last part of the name is what lands in the target.
  script_.calls.clear();
  options.folder_names = false;
  const std::string flat = temp_ + "/flat.zip";
  WriteFile(flat, BuildRawZip({{"deep/keep.zip", "member"}, {"deep/real.txt", "flat"}}));
  EXPECT_EQ(Extract(flat, out, {}, options), 1);
  EXPECT_EQ(ReadFile(out + "/keep.zip"), "the job's archive");
  EXPECT_EQ(ReadFile(out + "/real.txt"), "flat");
  ASSERT_EQ(script_.Of(zcaSkipped).size(), 1u);
  EXPECT_EQ(script_.Of(zcaSkipped)[0].text, "deep/keep.zip");
}

TEST_F(UnzipTest, ReadsNamesWithoutTheFlagAsCodePage437UnlessUtf8) {
  const std::string archive = temp_ + "/names.zip";
  RawZipEntry dos{
      "\x81"
      "ber.txt",
      "dos"};                                         // "über" in code page 437
  RawZipEntry utf8{"\xC3\xA9t\xC3\xA9.txt", "utf8"};  // "été", valid UTF-8, no flag
  RawZipEntry flagged{"\xE2\x82\xAC.txt", "euro"};    // "€", flagged
  flagged.flags = 0x0800;
  WriteFile(archive, BuildRawZip({dos, utf8, flagged}));
  const std::string out = Folder("out");
  EXPECT_EQ(Extract(archive, out, {}, {}), 3);
  EXPECT_EQ(Tree(out), (Tree_t{F("\xC3\xA9t\xC3\xA9.txt", "utf8"),
                               F("\xC3\xBC"
                                 "ber.txt",
                                 "dos"),
                               F("\xE2\x82\xAC.txt", "euro")}));
}

// The directory need not list the entries in the order of their data: such an
// archive reads whole, and entries that share data are still found.
TEST_F(UnzipTest, ADirectoryOutOfDataOrderReadsAndIsCheckedForOverlaps) {
  RawZipOptions backwards;
  backwards.directory_backwards = true;
  const std::string archive = temp_ + "/backwards.zip";
  WriteFile(archive, BuildRawZip({{"a.txt", "aaa"}, {"b.txt", "bbb"}, {"c.txt", "ccc"}}, backwards));
  const std::string out = Folder("backwards");
  EXPECT_EQ(Extract(archive, out, {}, {}), 3);
  EXPECT_EQ(Tree(out), (Tree_t{F("a.txt", "aaa"), F("b.txt", "bbb"), F("c.txt", "ccc")}));

  RawZipEntry shared{"again.txt", std::string(1000, 'z')};
  shared.share_previous_data = true;
  WriteFile(archive, BuildRawZip({{"first.txt", std::string(1000, 'z')}, shared, {"last.txt", "l"}},
                                 backwards));
  script_.calls.clear();
  const std::string refused = Folder("refused");
  EXPECT_EQ(Extract(archive, refused, {}, {}), 0);
  EXPECT_TRUE(script_.HasError(zleCorruptArchive));
  EXPECT_THAT(Tree(refused), IsEmpty());
}

// Where each entry lies is checked whatever order the directory lists them in:
// entries filling the gaps between others, or with a data descriptor behind
// their data, read whole; one that lies over an entry far before it in the file
// or in the directory is refused before anything is written.
TEST_F(UnzipTest, ChecksWhereEveryEntryLiesInAnyDirectoryOrder) {
  const auto entries = [](bool descriptors, int shares, size_t again_size = 0) {
    std::vector<RawZipEntry> list;
    for (char c = 'a'; c <= 'e'; ++c) {
      RawZipEntry entry{std::string(1, c) + ".txt", std::string(40 + 10 * (c - 'a'), c)};
      entry.data_descriptor = descriptors;
      list.push_back(entry);
    }
    if (shares >= 0) {
      RawZipEntry again{"again.txt", again_size != 0 ? std::string(again_size, 'x')
                                                     : list[size_t(shares)].data};
      again.share_data_of = shares;
      list.push_back(again);
    }
    return list;
  };
  struct Case {
    const char* what;
    std::vector<RawZipEntry> entries;
    std::vector<size_t> order;
    bool sound;
    int64_t count = -1;  // entries the end record claims, when the directory leaves one out
  };
  const std::vector<Case> cases = {
      {"descriptors, in order", entries(true, -1), {}, true},
      {"descriptors, gaps filled later", entries(true, -1), {0, 2, 4, 1, 3}, true},
      {"gaps filled later", entries(false, -1), {4, 0, 2, 3, 1}, true},
      {"the last over the first", entries(false, 0), {}, false},
      {"over an entry between two others", entries(true, 2), {0, 4, 2, 1, 5, 3}, false},
      {"over an entry listed later", entries(false, 3), {5, 0, 1, 2, 3, 4}, false},
      // b.txt is left out of the directory; again.txt starts at its header and runs
      // into c.txt's, not as far as d.txt's.
      {"into the entry behind it", entries(false, 1, 60), {0, 2, 5, 3, 4}, false, 5},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    RawZipOptions options;
    options.directory_order = c.order;
    options.declared_count = c.count;
    const std::string archive = temp_ + "/order" + std::to_string(i) + ".zip";
    WriteFile(archive, BuildRawZip(c.entries, options));
    script_.calls.clear();
    const std::string out = Folder("order" + std::to_string(i));
    if (c.sound) {
      EXPECT_EQ(Extract(archive, out, {}, {}), 5) << c.what;
      EXPECT_EQ(Tree(out).size(), 5u) << c.what;
      EXPECT_EQ(Tree(out)[2], F("c.txt", std::string(60, 'c'))) << c.what;
      EXPECT_EQ(Test(archive), 5) << c.what;
    } else {
      EXPECT_EQ(Extract(archive, out, {}, {}), 0) << c.what;
      EXPECT_TRUE(script_.HasError(zleCorruptArchive)) << c.what;
      EXPECT_THAT(Tree(out), IsEmpty()) << c.what;
      // A test, which writes nothing, tests the others and refuses that one by name.
      script_.calls.clear();
      const int32_t listed = c.count >= 0 ? int32_t(c.count) : int32_t(c.entries.size());
      EXPECT_EQ(Test(archive), listed - 1) << c.what;
      EXPECT_EQ(script_.Of(zcaSkipped).size(), 1u) << c.what;
      EXPECT_TRUE(script_.HasError(zleCorruptArchive)) << c.what;
    }
  }
}

// A test of the whole archive walks its directory once, checking each entry as it
// comes: many entries over one deflated data are refused by name, none of them
// tested (they would test sound), while the sound entries before and after them
// are; the gauge runs over the archive's data, from its total at the start to all
// of it at the end.
TEST_F(UnzipTest, ATestRefusesEntriesOverEarlierOnesAndTestsTheRest) {
  RawZipEntry zeros{"zeros.bin", std::string(1 << 20, '\0')};
  zeros.deflate = true;
  std::vector<RawZipEntry> entries = {{"first.txt", "first"}, zeros};
  constexpr int kCopies = 40;
  for (int i = 0; i < kCopies; ++i) {
    RawZipEntry copy = zeros;
    copy.name = "copy" + std::to_string(i) + ".bin";
    copy.share_data_of = 1;
    entries.push_back(copy);
  }
  entries.push_back({"last.txt", "last"});
  const std::string bytes = BuildRawZip(entries);
  const std::string archive = temp_ + "/copies.zip";
  WriteFile(archive, bytes);

  EXPECT_EQ(Test(archive), 3);
  const auto skipped = script_.Of(zcaSkipped);
  ASSERT_EQ(skipped.size(), size_t(kCopies));
  for (int i = 0; i < kCopies; ++i)
    EXPECT_EQ(skipped[size_t(i)].text, "copy" + std::to_string(i) + ".bin");
  EXPECT_THAT(script_.Messages(),
              Contains(HasSubstr("copy0.bin: it lies over an earlier entry")));
  EXPECT_THAT(script_.Of(zcaCrcError), IsEmpty());
  ASSERT_EQ(script_.Of(zcaTotalFiles).size(), 1u);
  EXPECT_EQ(script_.Of(zcaTotalFiles)[0].second, kCopies + 3);

  // The directory starts where the data end: 32-bit offsets, no comment.
  const int64_t data_bytes = ReadLe32(bytes.data() + bytes.size() - 22 + 16);
  ASSERT_EQ(script_.Of(zcaTotalBytes).size(), 1u);
  EXPECT_EQ(script_.Of(zcaTotalBytes)[0].second, data_bytes);
  int64_t done = 0;
  for (const CallbackCall& call : script_.calls) {
    if (call.action == zcaProgress) {
      EXPECT_GT(call.second, 0);
      done += call.second;
      EXPECT_LE(done, data_bytes);
    }
  }
  EXPECT_EQ(done, data_bytes);
}

// A program put in front of the zip data, its offsets moved to count it or not,
// with the offsets in zip64 fields and the directory out of order.
TEST_F(UnzipTest, ReadsAnArchiveBehindAProgramPart) {
  const std::vector<RawZipEntry> plain = {{"a.txt", "alpha"}, {"sub/b.txt", "beta"}};
  std::vector<RawZipEntry> zip64 = plain;
  for (auto& entry : zip64) entry.zip64_offset = true;
  const std::string program(3000, '\x7f');
  RawZipOptions counted;
  counted.prefix = program;
  RawZipOptions backwards;
  backwards.directory_backwards = true;
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"offsets count the program", BuildRawZip(plain, counted)},
      {"offsets from the zip data", program + BuildRawZip(plain)},
      {"zip64 offsets from the zip data", program + BuildRawZip(zip64)},
      {"directory backwards, offsets from the zip data", program + BuildRawZip(plain, backwards)},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string archive = temp_ + "/sfx" + std::to_string(i) + ".zip";
    WriteFile(archive, cases[i].bytes);
    const std::string out = Folder("sfx" + std::to_string(i));
    EXPECT_EQ(Extract(archive, out, {}, {}), 2) << cases[i].what;
    EXPECT_EQ(Tree(out), (Tree_t{F("a.txt", "alpha"), F("sub/"), F("sub/b.txt", "beta")}))
        << cases[i].what;
    EXPECT_EQ(Test(archive), 2) << cases[i].what;
  }
}

// Many entries: every one is tested and extracted, and masks pick among them.
TEST_F(UnzipTest, TestsAndExtractsEveryOneOfManyEntries) {
  constexpr int kEntries = 20000;
  std::vector<RawZipEntry> entries;
  for (int i = 0; i < kEntries; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "d%02d/%05d", i / 1000, i);
    entries.push_back({name, std::to_string(i)});
  }
  entries[kEntries - 1].data = "damaged";
  entries[kEntries - 1].packed = "damagex";  // the CRC of "damaged" over other bytes
  const std::string archive = temp_ + "/many.zip";
  WriteFile(archive, BuildRawZip(entries));

  EXPECT_EQ(Test(archive), kEntries - 1);
  EXPECT_TRUE(script_.HasError(zleDataError));
  const std::string all = Folder("all");
  EXPECT_EQ(Extract(archive, all, {}, {}), kEntries - 1);
  const auto tree = Tree(all);
  EXPECT_EQ(tree.size(), size_t(kEntries - 1 + 20));  // the files and their 20 folders
  EXPECT_EQ(tree.back(), F("d19/19998", "19998"));
  const std::string some = Folder("some");
  EXPECT_EQ(Extract(archive, some, {"d07/*", "d12/12345"}, {}), 1001);
  EXPECT_EQ(Tree(some).size(), 1001u + 2);
}

// 65,535 entries under a plain end record alone, as writers that add the zip64
// record only above that count leave them: its 0xFFFF is the count.
TEST_F(UnzipTest, TakesAPlainCountOf65535WithoutAZip64Record) {
  constexpr int kEntries = 0xFFFF;
  std::vector<RawZipEntry> entries;
  for (int i = 0; i < kEntries; ++i) entries.push_back({"f" + std::to_string(i), ""});
  const std::string archive = temp_ + "/count.zip";
  WriteFile(archive, BuildRawZip(entries));
  EXPECT_EQ(Test(archive), kEntries) << ::testing::PrintToString(script_.Messages());
}

// A member whose local header is damaged is refused by name with the reason; the
// others are extracted and tested, and nothing of the damaged one is written.
TEST_F(UnzipTest, ADamagedLocalHeaderCostsItsEntryOnly) {
  const std::vector<RawZipEntry> entries = {
      {"a.txt", "first"}, {"b/b.txt", std::string(300, 'b')}, {"c.txt", "third"}};
  const std::string whole = BuildRawZip(entries);
  const size_t local = 30 + 5 + 5;  // behind a.txt's header, name and data
  ASSERT_EQ(whole.compare(local, 4, "PK\x03\x04"), 0);
  struct Case {
    const char* what;
    size_t at;
    std::string bytes;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"signature", local, "XXXX", "its local header's signature is damaged"},
      {"name length", local + 26, std::string("\xFF\x00", 2),
       "its local header puts the data past the archive's data"},
      {"extra length", local + 28, std::string("\xFF\xFF", 2),
       "its local header puts the data past the archive's data"},
  };
  for (const Case& c : cases) {
    std::string broken = whole;
    broken.replace(c.at, c.bytes.size(), c.bytes);
    const std::string archive = temp_ + "/broken-" + c.what + ".zip";
    WriteFile(archive, broken);
    script_.calls.clear();
    const std::string out = Folder(std::string("broken-") + c.what);
    EXPECT_EQ(Extract(archive, out, {}, {}), 2) << c.what;
    EXPECT_EQ(Tree(out), (Tree_t{F("a.txt", "first"), F("c.txt", "third")})) << c.what;
    ASSERT_EQ(script_.Of(zcaSkipped).size(), 1u) << c.what;
    EXPECT_EQ(script_.Of(zcaSkipped)[0].text, "b/b.txt") << c.what;
    EXPECT_EQ(script_.Of(zcaSkipped)[0].second, usrDataError) << c.what;
    EXPECT_THAT(script_.Messages(),
                Contains(HasSubstr("b/b.txt: " + std::string(c.reason))))
        << c.what;
    script_.calls.clear();
    EXPECT_EQ(Test(archive), 2) << c.what;
    EXPECT_EQ(script_.Of(zcaSkipped).size(), 1u) << c.what;
  }
}

// A caller that has just read and checked the directory hands over what it found,
// and the library walks the directory once, for the entries. It takes that only
// for the very file, unchanged, with nothing left out: anything else is checked
// again, so an archive whose entries overlap is still refused.
TEST_F(UnzipTest, TakesTheCallersCheckOfThisVeryFileOnly) {
  RawZipEntry first{"first.txt", std::string(1000, 'z')};
  RawZipEntry again{"again.txt", std::string(1000, 'z')};
  again.share_previous_data = true;
  const std::string good = BuildRawZip({{"one.txt", "1111"}, {"two.txt", "22"}});
  const std::string overlapping = BuildRawZip({first, again});
  const auto checked_of = [&](const std::string& archive, const std::string& bytes) {
    struct stat info {};
    EXPECT_EQ(stat(archive.c_str(), &info), 0);
    const char* end = bytes.data() + bytes.size() - 22;
    UnzCheckedDirectory checked{};
    checked.device = uint64_t(info.st_dev);
    checked.inode = uint64_t(info.st_ino);
    checked.size = int64_t(info.st_size);
    checked.modifiedNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    checked.changedNs = int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    checked.directoryOffset = ReadLe32(end + 16);
    checked.entryCount = ReadLe16(end + 10);
    checked.totalBytes = 6;
    return checked;
  };

  // Handed over: the totals are the caller's, the entries come out as ever.
  const std::string archive = temp_ + "/checked.zip";
  WriteFile(archive, good);
  UnzCheckedDirectory checked = checked_of(archive, good);
  ExtractOptions options;
  options.checked = &checked;
  const std::string out = Folder("checked");
  EXPECT_EQ(Extract(archive, out, {}, options), 2);
  EXPECT_EQ(Tree(out), (Tree_t{F("one.txt", "1111"), F("two.txt", "22")}));
  EXPECT_EQ(script_.Of(zcaTotalFiles)[0].second, 2);
  EXPECT_EQ(script_.Of(zcaTotalBytes)[0].second, 6);

  // The overlapping archive with a hand-over that does not fit it: checked here.
  const std::string bomb = temp_ + "/bomb.zip";
  WriteFile(bomb, overlapping);
  const UnzCheckedDirectory fits = checked_of(bomb, overlapping);
  struct Case {
    const char* what;
    UnzCheckedDirectory checked;
    std::vector<std::string> names;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 7; ++i) cases.push_back({"", fits, {}});
  cases[0] = {"another file", checked_of(archive, good), {}};
  cases[1].what = "another size";
  ++cases[1].checked.size;
  cases[2].what = "changed since";
  ++cases[2].checked.modifiedNs;
  cases[3].what = "its status changed since";
  ++cases[3].checked.changedNs;
  cases[4].what = "another entry count";
  ++cases[4].checked.entryCount;
  cases[5].what = "the directory elsewhere";
  ++cases[5].checked.directoryOffset;
  cases[6] = {"a pattern given", fits, {"*.txt"}};
  for (const Case& c : cases) {
    script_.calls.clear();
    ExtractOptions refused_options;
    refused_options.checked = &c.checked;
    const std::string refused = Folder(std::string("refused-") + c.what);
    EXPECT_EQ(Extract(bomb, refused, c.names, refused_options), 0) << c.what;
    EXPECT_TRUE(script_.HasError(zleCorruptArchive)) << c.what;
    EXPECT_THAT(Tree(refused), IsEmpty()) << c.what;
  }
}

TEST_F(UnzipTest, DamagedAndHostileArchivesGiveAMessageAndNoCrash) {
  const std::string good = BuildRawZip({{"one.txt", "1111"}, {"two.txt", "2222"}});
  RawZipEntry first{"first.txt", std::string(1000, 'z')};
  RawZipEntry overlap{"again.txt", std::string(1000, 'z')};
  overlap.share_previous_data = true;
  RawZipEntry lying{"lying.txt", std::string(5000, 'l')};
  lying.declared_size = 10;
  RawZipOptions more_entries;
  more_entries.declared_count = 500;
  RawZipOptions shifted;
  shifted.directory_offset_shift = 7;
  std::string spanned = good;  // the end record says this is disk 2
  spanned[spanned.size() - 22 + 4] = 2;
  // A zip64 locator in front of the end record, naming a record that is not there.
  std::string bad_zip64 = good.substr(0, good.size() - 22);
  bad_zip64 += std::string("PK\x06\x07", 4) + std::string(4, '\0');
  bad_zip64 += std::string("\x10\x27\0\0\0\0\0\0", 8) + std::string("\x01\0\0\0", 4);
  bad_zip64 += good.substr(good.size() - 22);
  struct Case {
    const char* what;
    std::string bytes;
    int32_t error;
    int32_t tested = 0;  // entries a test passes (it writes nothing: sound ones are tested)
  };
  const std::vector<Case> cases = {
      {"empty file", "", zleCorruptArchive},
      {"not a zip", std::string(300, 'n'), zleCorruptArchive},
      {"truncated", good.substr(0, good.size() / 2), zleCorruptArchive},
      {"entries sharing data", BuildRawZip({first, overlap}), zleCorruptArchive, 1},
      {"count larger than the directory", BuildRawZip({{"a", "a"}}, more_entries),
       zleCorruptArchive},
      {"directory offset off", BuildRawZip({{"a", "a"}}, shifted), zleCorruptArchive},
      {"size smaller than the data", BuildRawZip({lying}), zleDataError},
      {"part of a spanned set", spanned, zleUnsupported},
      {"zip64 locator pointing nowhere", bad_zip64, zleCorruptArchive},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    script_.calls.clear();
    const std::string archive = temp_ + "/bad" + std::to_string(i) + ".zip";
    WriteFile(archive, c.bytes);
    const std::string out = Folder("bad" + std::to_string(i));
    EXPECT_EQ(Extract(archive, out, {}, {}), 0) << c.what;
    EXPECT_TRUE(script_.HasError(c.error)) << c.what;
    EXPECT_THAT(Tree(out), IsEmpty()) << c.what;
    script_.calls.clear();
    EXPECT_EQ(Test(archive), c.tested) << c.what;
    EXPECT_TRUE(script_.HasError(c.error)) << c.what;
  }
}

}  // namespace
}  // namespace quarno::ziplib_test
