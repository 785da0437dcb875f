// Zip jobs of the program as a user meets them: self-extractors, passwords,
// folders stored in the archive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "platform/base/little_endian.hpp"
#include "tests/support/archive_bytes.hpp"
#include "tests/engine/command_line/program_fixture.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ReadFile;
using testing::WriteFile;

class ZipJobs : public testing::ProgramTest {
 protected:
  void SetUp() override {
    testing::ProgramTest::SetUp();
    if (IsSkipped()) return;
    if (!ZipLibrariesBuilt()) GTEST_SKIP() << "the zip libraries are not built";
    for (const char* peer : {"zip", "unzip"}) {
      if (FindProgram(peer).empty()) GTEST_SKIP() << peer << " is not installed";
    }
  }
  int Mode(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? int(info.st_mode & 0777) : -1;
  }
};

// Both ways of making a self-extractor give a program the user can run.
TEST_F(ZipJobs, SelfExtractorsAreExecutable) {
  const std::string work = sandbox_.Work();
  WriteFile(work + "a.txt", "inside");
  ASSERT_EQ(Run({"/a", work + "made.exe", work + "a.txt"}).exit_code, 0);
  ASSERT_EQ(Run({"/a", work + "plain.zip", work + "a.txt"}).exit_code, 0);
  ASSERT_EQ(Run({"/s", work + "plain.zip"}).exit_code, 0);
  EXPECT_EQ(Mode(work + "made.exe") & 0111, 0111);
  EXPECT_EQ(Mode(work + "plain.exe") & 0111, 0111);
  EXPECT_EQ(Mode(work + "made.exe"), Mode(work + "plain.exe"));
  EXPECT_TRUE(RunProcess("unzip", {"-tq", work + "made.exe"}).Succeeded());
}

// What is typed at the password prompt decides the message: a wrong password
// is called wrong, not missing.
TEST_F(ZipJobs, APasswordTypedAtThePromptIsJudged) {
  if (FindProgram("script").empty()) GTEST_SKIP() << "script is not installed";
  const std::string work = sandbox_.Work();
  WriteFile(work + "a.txt", "locked");
  ProcessOptions in_work;
  in_work.working_folder = work;
  ASSERT_TRUE(RunProcess("zip", {"-q", "-P", "secret", "locked.zip", "a.txt"}, in_work).Succeeded());
  struct Row {
    std::string typed;  // empty: no terminal to type at
    int status;
    std::string said;
  };
  const std::vector<Row> rows = {
      {"wrong", 1, "a.txt: wrong password"},
      {"", 1, "a.txt: no password given"},
      {"secret", 0, ""},
  };
  for (const Row& row : rows) {
    // The prompt is answered only on a terminal.
    const ProcessResult result = row.typed.empty()
                                     ? Run({"/t", work + "locked.zip"})
                                     : RunAtTerminal(row.typed, {"/t", work + "locked.zip"});
    EXPECT_EQ(result.exit_code, row.status) << row.typed << ": " << result.standard_error;
    if (row.typed == "wrong") {
      // The zip's password check byte lets one wrong password in 256 through; the
      // member then fails its CRC instead. Either way it is named and not passed.
      EXPECT_THAT(result.standard_error,
                  ::testing::AnyOf(HasSubstr(row.said), HasSubstr("a.txt: CRC error")))
          << row.typed;
    } else if (!row.said.empty()) {
      EXPECT_THAT(result.standard_error, HasSubstr(row.said)) << row.typed;
    }
    if (!row.said.empty()) {
      EXPECT_THAT(result.standard_error, HasSubstr("a.txt in " + work + "locked.zip")) << row.typed;
    }
  }
}

// Folders stored in a zip come back on extraction, empty ones too, and so do
// folders marked only by their DOS attribute (no final '/'), which an old
// writer leaves; the latter is made here the way such writers store it.
TEST_F(ZipJobs, StoredFoldersAreMadeOnExtraction) {
  if (FindProgram("python3").empty()) GTEST_SKIP() << "python3 is not installed";
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "src/empty");
  ForceDirectories(work + "src/full/deeper/also-empty");
  WriteFile(work + "src/full/f.txt", "file");
  ProcessOptions in_src;
  in_src.working_folder = work + "src";
  ASSERT_TRUE(RunProcess("zip", {"-qr", work + "peer.zip", "."}, in_src).Succeeded());
  const std::string old_writer =
      "import zipfile, sys\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
      "for name, data, attr in (('dosdir', b'', 0x10), ('dosdir/f.txt', b'file', 0x20),\n"
      "                         ('lonely', b'', 0x10)):\n"
      "    info = zipfile.ZipInfo(name); info.create_system = 0; info.external_attr = attr\n"
      "    z.writestr(info, data)\n"
      "z.close()\n";
  ASSERT_TRUE(RunProcess("python3", {"-c", old_writer, work + "dos.zip"}).Succeeded());
  KeepFoldersOnAddAndExtract();

  ProcessResult result = Run({"/e", work + "out", work + "peer.zip"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_TRUE(DirectoryExists(work + "out/empty"));
  EXPECT_TRUE(DirectoryExists(work + "out/full/deeper/also-empty"));
  EXPECT_EQ(ReadFile(work + "out/full/f.txt"), "file");

  // An archive of empty folders alone.
  ProcessOptions in_empty;
  in_empty.working_folder = work + "src/full/deeper";
  ASSERT_TRUE(RunProcess("zip", {"-qr", work + "folders.zip", "."}, in_empty).Succeeded());
  result = Run({"/e", work + "only", work + "folders.zip"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_TRUE(DirectoryExists(work + "only/also-empty"));

  result = Run({"/e", work + "old", work + "dos.zip"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_TRUE(DirectoryExists(work + "old/dosdir"));
  EXPECT_TRUE(DirectoryExists(work + "old/lonely"));
  EXPECT_EQ(ReadFile(work + "old/dosdir/f.txt"), "file");
  EXPECT_EQ(Run({"/t", work + "dos.zip"}).exit_code, 0);
}

// A new archive of thousands of files is written whole: every kind of entry (empty,
// tiny, stored by its suffix, larger than one read), each in the order found, and
// the peer tests it and gives back the same files.
TEST_F(ZipJobs, ANewArchiveOfThousandsOfFilesIsWhole) {
  const std::string work = sandbox_.Work();
  constexpr int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i)
    WriteFile(work + "src/d" + std::to_string(i / 100) + "/f" + std::to_string(i),
              std::to_string(i));
  WriteFile(work + "src/empty.txt", "");
  WriteFile(work + "src/picture.png", testing::NoiseBytes(5000));
  // Over a megabyte: deflated in blocks rather than whole.
  std::string text;
  while (text.size() < 1500000) text += "line " + std::to_string(text.size()) + "\n";
  WriteFile(work + "src/large.txt", text);
  WriteFile(work + "src/noise.bin", testing::NoiseBytes(1200000, 7));
  KeepFoldersOnAddAndExtract();

  const ProcessResult added = Run({"/a", work + "many.zip", work + "src"});
  ASSERT_EQ(added.exit_code, 0) << added.standard_error;
  const ProcessResult tested = RunProcess("unzip", {"-tq", work + "many.zip"});
  EXPECT_TRUE(tested.Succeeded()) << tested.standard_output;
  const ProcessResult listed = RunProcess("unzip", {"-Z1", work + "many.zip"});
  ASSERT_TRUE(listed.Succeeded());
  int files = 0;
  for (size_t at = 0; (at = listed.standard_output.find('\n', at)) != std::string::npos; ++at)
    if (listed.standard_output[at - 1] != '/') ++files;
  EXPECT_EQ(files, kFiles + 4);

  ASSERT_TRUE(RunProcess("unzip", {"-q", work + "many.zip", "-d", work + "out"}).Succeeded());
  // The names are taken below the folder added.
  EXPECT_EQ(ReadFile(work + "out/d29/f2999"), "2999");
  EXPECT_EQ(ReadFile(work + "out/empty.txt"), "");
  // Compared whole, as the texts are too long to show.
  EXPECT_TRUE(ReadFile(work + "out/picture.png") == testing::NoiseBytes(5000));
  EXPECT_TRUE(ReadFile(work + "out/large.txt") == text);
  EXPECT_TRUE(ReadFile(work + "out/noise.bin") == testing::NoiseBytes(1200000, 7));
}

// Files whose names read like the library's pattern marks (a leading ">" or "|",
// a "<" before a password) are files like any other: each goes in under its own
// name, whether its folder or the file itself is named.
TEST_F(ZipJobs, NamesWithPatternMarksAreAddedAsTheyAre) {
  const std::string work = sandbox_.Work();
  const std::vector<std::string> names = {">up.txt", "|flat.txt", "a<b.txt", "plain.txt"};
  for (const std::string& name : names) WriteFile(work + "src/" + name, "in " + name);
  KeepFoldersOnAddAndExtract();
  struct Row {
    std::string archive;
    std::vector<std::string> added;
  };
  std::vector<Row> rows = {{"folder.zip", {work + "src"}}, {"named.zip", {}}};
  for (const std::string& name : names) rows[1].added.push_back(work + "src/" + name);
  for (const Row& row : rows) {
    std::vector<std::string> arguments = {"/a", work + row.archive};
    arguments.insert(arguments.end(), row.added.begin(), row.added.end());
    const ProcessResult added = Run(arguments);
    EXPECT_EQ(added.exit_code, 0) << row.archive << ": " << added.standard_error;
    const std::string out = work + row.archive + ".out/";
    ASSERT_TRUE(RunProcess("unzip", {"-q", work + row.archive, "-d", out}).Succeeded());
    for (const std::string& name : names)
      EXPECT_EQ(ReadFile(out + name), "in " + name) << row.archive << ": " << name;
  }
}

// A member whose name leads out of the target is refused by name, once, with
// status 1; the good members are still extracted.
TEST_F(ZipJobs, AnUnsafeNameIsRefusedAndTheRestExtracted) {
  if (FindProgram("python3").empty()) GTEST_SKIP() << "python3 is not installed";
  const std::string work = sandbox_.Work();
  const std::string writer =
      "import zipfile, sys\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
      "z.writestr('good.txt', b'good')\n"
      "z.writestr('../escape.txt', b'bad')\n"
      "z.writestr('docs/also-good.txt', b'also good')\n"
      "z.close()\n";
  ASSERT_TRUE(RunProcess("python3", {"-c", writer, work + "unsafe.zip"}).Succeeded());
  KeepFoldersOnAddAndExtract();
  ForceDirectories(work + "out");
  const ProcessResult result = Run({"/e", work + "out/in", work + "unsafe.zip"});
  EXPECT_EQ(result.exit_code, 1) << result.standard_error;
  EXPECT_THAT(result.standard_error, HasSubstr("escape.txt in " + work + "unsafe.zip"));
  EXPECT_THAT(result.standard_error, Not(HasSubstr("Operation OK")));
  EXPECT_FALSE(FileExists(work + "out/escape.txt"));
  EXPECT_EQ(ReadFile(work + "out/in/good.txt"), "good");
  EXPECT_EQ(ReadFile(work + "out/in/docs/also-good.txt"), "also good");
}

// Where the central directory says the member `name` of `zip` has its local header.
size_t LocalHeaderOf(const std::string& zip, const std::string& name) {
  for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos && at + 46 <= zip.size();
       at = zip.find("PK\x01\x02", at + 4)) {
    if (zip.compare(at + 46, ReadLe16(zip.data() + at + 28), name) == 0)
      return ReadLe32(zip.data() + at + 42);
  }
  return std::string::npos;
}

// A member whose local header is damaged costs that member alone: the others the
// central directory leads to are extracted and tested whole, the damaged one is
// named with the reason, nothing of it is left, and the job fails.
TEST_F(ZipJobs, ADamagedLocalHeaderCostsItsMemberOnly) {
  const std::string work = sandbox_.Work();
  const std::map<std::string, std::string> contents = {
      {"a.txt", std::string(3000, 'a') + "end of a"},
      {"b.txt", std::string(3000, 'b') + "end of b"},
      {"c.txt", "small c"}};
  for (const auto& [name, data] : contents) WriteFile(work + name, data);
  ASSERT_TRUE(Peer("zip", {"-q", "peer.zip", "a.txt", "b.txt", "c.txt"}));
  const std::string whole = ReadFile(work + "peer.zip");
  const size_t local = LocalHeaderOf(whole, "b.txt");
  ASSERT_NE(local, std::string::npos);

  struct Row {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* reason;
  };
  const std::vector<Row> rows = {
      {"signature overwritten", [&](std::string& zip) { zip.replace(local, 4, "XXXX"); },
       "its local header's signature is damaged"},
      {"name length too big", [&](std::string& zip) { testing::PutLe16(zip, local + 26, 0x1000); },
       "its local header puts the data past the archive's data"},
      {"data offset beyond the file",
       [&](std::string& zip) { testing::PutLe16(zip, local + 28, 0xFFFF); },
       "its local header puts the data past the archive's data"},
  };
  for (const Row& row : rows) {
    const std::string folder = work + row.what + "/";
    ForceDirectories(folder);
    const std::string archive = folder + "broken.zip";
    std::string broken = whole;
    row.damage(broken);
    WriteFile(archive, broken);

    const ProcessResult tested = Run({"/t", archive});
    const ProcessResult extracted = Run({"/e", folder + "out", archive});
    const ProcessResult beside = Run({"/c", archive});
    for (const ProcessResult* result : {&tested, &extracted, &beside}) {
      EXPECT_EQ(result->exit_code, 1) << row.what << ": " << result->standard_error;
      EXPECT_THAT(result->standard_error, HasSubstr("b.txt: " + std::string(row.reason)))
          << row.what;
      EXPECT_THAT(result->standard_error, HasSubstr("b.txt in " + archive)) << row.what;
      for (const char* good : {"a.txt", "c.txt"}) {
        EXPECT_THAT(result->standard_error, Not(HasSubstr(std::string(good) + " in ")))
            << row.what;
      }
    }
    EXPECT_EQ(TreeUnder(folder + "out"), (std::set<std::string>{"a.txt", "c.txt"})) << row.what;
    EXPECT_EQ(TreeUnder(folder), (std::set<std::string>{"broken.zip", "a.txt", "c.txt", "out",
                                                        "out/a.txt", "out/c.txt"}))
        << row.what;
    for (const std::string& place : {folder, folder + "out/"}) {
      EXPECT_EQ(ReadFile(place + "a.txt"), contents.at("a.txt")) << row.what;
      EXPECT_EQ(ReadFile(place + "c.txt"), contents.at("c.txt")) << row.what;
    }
  }
}

// An entry whose local header names it otherwise than the directory (as a forger
// would have the listing show one name and another be written) is extracted and
// tested under the directory's name, the one the listing shows; the other name is
// told with the member and the archive, and the job fails, as it does for unzip.
// The local name is never written, however far it would climb.
TEST_F(ZipJobs, AnEntryNamedOtherwiseByItsLocalHeaderIsNamedAndFailsTheJob) {
  const std::string work = sandbox_.Work();
  const std::map<std::string, std::string> contents = {
      {"aa.txt", "first"}, {"bb.txt", std::string(2000, 'b') + "end of b"}, {"cc.txt", "third"}};
  for (const auto& [name, data] : contents) WriteFile(work + name, data);
  ASSERT_TRUE(Peer("zip", {"-q", "peer.zip", "aa.txt", "bb.txt", "cc.txt"}));
  const std::string whole = ReadFile(work + "peer.zip");
  const size_t local = LocalHeaderOf(whole, "bb.txt");
  ASSERT_NE(local, std::string::npos);
  for (const std::string local_name : {"zz.txt", "../x.t", "/tmp/x"}) {
    ASSERT_EQ(local_name.size(), std::string("bb.txt").size());
    const std::string folder = work + "case" + std::to_string(local_name[0]) + "/";
    ForceDirectories(folder);
    const std::string archive = folder + "named.zip";
    std::string zip = whole;
    zip.replace(local + 30, local_name.size(), local_name);
    WriteFile(archive, zip);
    // The peer finds the same fault.
    EXPECT_FALSE(RunProcess("unzip", {"-tq", archive}).Succeeded()) << local_name;

    const ProcessResult tested = Run({"/t", archive});
    const ProcessResult extracted = Run({"/e", folder + "out", archive});
    const ProcessResult beside = Run({"/c", archive});
    for (const ProcessResult* result : {&tested, &extracted, &beside}) {
      EXPECT_EQ(result->exit_code, 1) << local_name << ": " << result->standard_error;
      EXPECT_THAT(result->standard_error,
                  HasSubstr("bb.txt in " + archive + ": the local header names it " + local_name))
          << local_name;
      for (const char* good : {"aa.txt", "cc.txt"}) {
        EXPECT_THAT(result->standard_error, Not(HasSubstr(std::string(good) + " in ")))
            << local_name;
      }
    }
    EXPECT_EQ(TreeUnder(folder), (std::set<std::string>{"named.zip", "aa.txt", "bb.txt", "cc.txt",
                                                        "out", "out/aa.txt", "out/bb.txt",
                                                        "out/cc.txt"}))
        << local_name;
    for (const std::string& place : {folder, folder + "out/"}) {
      for (const auto& [name, data] : contents) EXPECT_EQ(ReadFile(place + name), data) << name;
    }
    EXPECT_EQ(TreeUnder(work).count("x.t"), 0u);
  }
}

// A member that fails its CRC is named with the reason, in a folder too: the
// reason must not be lost on the way from the library's message to the verdict.
TEST_F(ZipJobs, ACrcFailureIsNamedWithItsReasonInAnyFolder) {
  const std::string work = sandbox_.Work();
  const std::string text(4000, 'q');
  for (const std::string name : {"flat.txt", "d/deep/in.txt"}) {
    const std::string folder = work + (name == "flat.txt" ? "flat/" : "nested/");
    ForceDirectories(folder + (name == "flat.txt" ? "" : "d/deep"));
    WriteFile(folder + name, text);
    ProcessOptions in_folder;
    in_folder.working_folder = folder;
    ASSERT_TRUE(RunProcess("zip", {"-q0", "crc.zip", name}, in_folder).Succeeded());
    // A stored member: one byte changed in its data fails its CRC alone.
    std::string zip = ReadFile(folder + "crc.zip");
    const size_t data = zip.find(text);
    ASSERT_NE(data, std::string::npos);
    zip[data + 100] = 'x';
    WriteFile(folder + "crc.zip", zip);

    const ProcessResult tested = Run({"/t", folder + "crc.zip"});
    const ProcessResult extracted = Run({"/e", folder + "out", folder + "crc.zip"});
    for (const auto& [result, done] :
         {std::pair{&tested, "tested"}, std::pair{&extracted, "extracted"}}) {
      EXPECT_EQ(result->exit_code, 1) << name << ": " << result->standard_error;
      EXPECT_THAT(result->standard_error,
                  HasSubstr(name + " in " + folder + "crc.zip was not " + done + ": CRC error."))
          << result->standard_error;
    }
  }
}

// A member whose data lie over an earlier member's (the trick of archives that
// expand without end) is refused by name. A test, which writes nothing, still tests
// the members around it, those after it too; an extraction refuses the archive
// before anything is written.
TEST_F(ZipJobs, AMemberOverAnEarlierOneIsRefusedByName) {
  const std::string work = sandbox_.Work();
  WriteFile(work + "a.txt", std::string(2000, 'a'));
  WriteFile(work + "copy.txt", std::string(2000, 'a'));
  WriteFile(work + "c.txt", "the last member");
  ASSERT_TRUE(Peer("zip", {"-q", "-0", "peer.zip", "a.txt", "copy.txt", "c.txt"}));
  std::string zip = ReadFile(work + "peer.zip");
  // copy.txt's directory header leads to a.txt's local header: the same bytes, so
  // it would test sound if its data were read.
  for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos;
       at = zip.find("PK\x01\x02", at + 4)) {
    if (zip.compare(at + 46, 8, "copy.txt") == 0) testing::PutLe32(zip, at + 42, 0);
  }
  ASSERT_EQ(LocalHeaderOf(zip, "copy.txt"), LocalHeaderOf(zip, "a.txt"));
  std::string damaged_last = zip;
  damaged_last[zip.find("the last member")] = 'T';

  struct Row {
    const char* what;
    std::string bytes;
    std::vector<std::string> named;  // members the test names as not tested
  };
  const std::vector<Row> rows = {
      {"sound around it", zip, {"copy.txt"}},
      {"the member after it damaged", damaged_last, {"copy.txt", "c.txt"}},
  };
  for (const Row& row : rows) {
    const std::string folder = work + row.what + "/";
    ForceDirectories(folder);
    const std::string archive = folder + "over.zip";
    WriteFile(archive, row.bytes);

    const ProcessResult tested = Run({"/t", archive});
    EXPECT_EQ(tested.exit_code, 1) << row.what << ": " << tested.standard_error;
    EXPECT_THAT(tested.standard_error,
                HasSubstr("copy.txt in " + archive + " was not tested: it lies over an earlier entry"))
        << row.what;
    for (const char* member : {"a.txt", "c.txt"}) {
      const bool named = std::count(row.named.begin(), row.named.end(), member) != 0;
      EXPECT_EQ(tested.standard_error.find(std::string(member) + " in ") != std::string::npos, named)
          << row.what << ": " << member << "\n" << tested.standard_error;
    }

    const ProcessResult extracted = Run({"/e", folder + "out", archive});
    EXPECT_EQ(extracted.exit_code, 1) << row.what << ": " << extracted.standard_error;
    EXPECT_EQ(TreeUnder(folder + "out"), std::set<std::string>{}) << row.what;
  }
}

// A fault of the whole archive that only the walk of its directory finds fails a
// test, with the archive named, even when its end record reads well.
TEST_F(ZipJobs, ADirectoryFaultFailsATest) {
  const std::string work = sandbox_.Work();
  WriteFile(work + "a.txt", "alpha");
  WriteFile(work + "b.txt", "beta");
  ASSERT_TRUE(Peer("zip", {"-q", "peer.zip", "a.txt", "b.txt"}));
  const std::string zip = ReadFile(work + "peer.zip");
  const size_t end = zip.size() - 22;
  struct Row {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* said;
  };
  // A damaged header costs its own entry, named with the archive; a count the
  // directory cannot hold, the archive.
  const std::vector<Row> rows = {
      {"first header damaged", [](std::string& z) { z[z.find("PK\x01\x02") + 2] = 9; },
       "a.txt in {} was not tested: its central directory header is damaged"},
      {"last header damaged", [](std::string& z) { z[z.rfind("PK\x01\x02") + 2] = 9; },
       "b.txt in {} was not tested: its central directory header is damaged"},
      {"count beyond the directory",
       [&](std::string& z) {
         testing::PutLe16(z, end + 8, 200);
         testing::PutLe16(z, end + 10, 200);
       },
       "{}: the entry count does not fit the central directory"},
  };
  for (const Row& row : rows) {
    const std::string archive = work + row.what + ".zip";
    std::string damaged = zip;
    row.damage(damaged);
    WriteFile(archive, damaged);
    const ProcessResult tested = Run({"/t", archive});
    EXPECT_EQ(tested.exit_code, 1) << row.what << ": " << tested.standard_error;
    std::string said = row.said;
    said.replace(said.find("{}"), 2, archive);
    EXPECT_THAT(tested.standard_error, HasSubstr(said)) << row.what;
  }
}

// The kind (1 or 2) of each AES entry of a zip, by name, from its central directory.
std::map<std::string, int> AesKinds(const std::string& zip) {
  std::map<std::string, int> kinds;
  for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos && at + 46 <= zip.size();
       at = zip.find("PK\x01\x02", at + 4)) {
    const size_t name_size = ReadLe16(zip.data() + at + 28);
    const size_t extra_size = ReadLe16(zip.data() + at + 30);
    const std::string name = zip.substr(at + 46, name_size);
    const std::string extra = zip.substr(at + 46 + name_size, extra_size);
    for (size_t e = 0; e + 6 <= extra.size(); e += 4 + ReadLe16(extra.data() + e + 2)) {
      if (ReadLe16(extra.data() + e) == 0x9901) kinds[name] = ReadLe16(extra.data() + e + 4);
    }
  }
  return kinds;
}

// AES-encrypted members as the peers write them: of the first kind, which keeps
// the CRC, and of the second, which stores none (a zero) and is vouched for by its
// authentication code alone. Both are tested and extracted whole with the right
// password; a wrong one fails by name, and so does a member whose encrypted bytes
// were damaged (its code no longer matches), while the others are extracted.
TEST_F(ZipJobs, AesMembersOfBothKindsAreCheckedByTheirOwnMeans) {
  if (!Have({"7z", "bsdtar", "script"})) GTEST_SKIP() << "7z, bsdtar or script is missing";
  const std::string work = sandbox_.Work();
  const std::string small = testing::NoiseBytes(100, 7);  // stored: noise does not shrink
  std::string big;
  for (int i = 0; i < 20000; ++i) big += std::to_string(i) + "\n";
  WriteFile(work + "small.bin", small);
  WriteFile(work + "big.txt", big);
  WriteFile(work + "tiny.txt", "hi\n");
  const std::vector<std::string> files = {"small.bin", "big.txt", "tiny.txt"};
  std::vector<std::string> seven = {"a", "-tzip", "-mem=AES256", "-pSECRET", "seven.zip"};
  std::vector<std::string> tar = {"--format", "zip", "--options", "zip:encryption=aes256",
                                  "--passphrase", "SECRET", "-cf", "tar.zip"};
  seven.insert(seven.end(), files.begin(), files.end());
  tar.insert(tar.end(), files.begin(), files.end());
  ASSERT_TRUE(Peer("7z", seven));
  ASSERT_TRUE(Peer("bsdtar", tar));
  // Which kind each peer wrote: the table below needs both.
  EXPECT_EQ(AesKinds(ReadFile(work + "seven.zip")),
            (std::map<std::string, int>{{"big.txt", 2}, {"small.bin", 2}, {"tiny.txt", 2}}));
  EXPECT_EQ(AesKinds(ReadFile(work + "tar.zip")),
            (std::map<std::string, int>{{"big.txt", 1}, {"small.bin", 1}, {"tiny.txt", 2}}));
  // One byte of small.bin's encrypted data turned over (past its salt and check bytes).
  std::string damaged = ReadFile(work + "seven.zip");
  const size_t local = damaged.find(std::string("PK\x03\x04", 4));
  size_t header = local;
  while (header != std::string::npos && damaged.compare(header + 30, 9, "small.bin") != 0)
    header = damaged.find(std::string("PK\x03\x04", 4), header + 4);
  ASSERT_NE(header, std::string::npos);
  const size_t data = header + 30 + ReadLe16(damaged.data() + header + 26) +
                      ReadLe16(damaged.data() + header + 28);
  damaged[data + 16 + 2 + 50] ^= 0x01;
  WriteFile(work + "damaged.zip", damaged);

  struct Row {
    std::string archive;
    std::string password;
    int status;
    std::vector<std::string> whole;  // members extracted as they were
    std::string said;                // of the member that failed
  };
  const std::vector<Row> rows = {
      {"seven.zip", "SECRET", 0, files, ""},
      {"tar.zip", "SECRET", 0, files, ""},
      {"seven.zip", "wrong", 1, {}, "big.txt: wrong password"},
      {"tar.zip", "wrong", 1, {}, "small.bin: wrong password"},
      {"damaged.zip", "SECRET", 1, {"big.txt", "tiny.txt"},
       "small.bin: the data do not match their authentication code"},
  };
  const std::map<std::string, std::string> contents = {
      {"small.bin", small}, {"big.txt", big}, {"tiny.txt", "hi\n"}};
  for (const Row& row : rows) {
    const std::string what = row.archive + " with " + row.password;
    const std::string archive = work + row.archive;
    const ProcessResult tested = RunAtTerminal(row.password, {"/t", archive});
    EXPECT_EQ(tested.exit_code, row.status) << what << ": " << tested.standard_error;
    const std::string out = work + "out-" + row.archive + "-" + row.password + "/";
    const ProcessResult extracted = RunAtTerminal(row.password, {"/e", out, archive});
    EXPECT_EQ(extracted.exit_code, row.status) << what << ": " << extracted.standard_error;
    for (const ProcessResult& result : {tested, extracted}) {
      if (row.said.empty()) {
        EXPECT_THAT(result.standard_error, Not(HasSubstr(" in " + archive))) << what;
      } else {
        EXPECT_THAT(result.standard_error, HasSubstr(row.said)) << what;
        const std::string member = row.said.substr(0, row.said.find(':'));
        EXPECT_THAT(result.standard_error, HasSubstr(member + " in " + archive)) << what;
      }
    }
    for (const std::string& file : files) {
      const bool whole =
          std::find(row.whole.begin(), row.whole.end(), file) != row.whole.end();
      if (whole) {
        EXPECT_TRUE(ReadFile(out + file) == contents.at(file)) << what << ": " << file;
      } else {
        EXPECT_FALSE(FileExists(out + file)) << what << ": " << file;
      }
    }
  }
}

}  // namespace
}  // namespace quarno
