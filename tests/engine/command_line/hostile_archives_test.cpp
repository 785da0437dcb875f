// Hostile and damaged archives through the program's jobs: nothing hangs, nothing
// of the user's is replaced, and every member not extracted whole is named with
// exit status 1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <thread>

#include "formats/arc/arc_crc16.hpp"
#include "platform/base/safe_path.hpp"
#include "tests/engine/adapters/reader_fixtures.hpp"
#include "tests/engine/command_line/program_fixture.hpp"
#include "tests/support/archive_bytes.hpp"
#include "tests/support/noise_bytes.hpp"
#include "tests/support/process_state.hpp"

namespace quarno {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ProcessEnded;
using testing::ReadFile;
using testing::WriteFile;

// Waits without a time assertion; false after twenty seconds.
bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The names in a folder that start with prefix.
std::vector<std::string> Leftovers(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> found;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (std::string(entry->d_name).rfind(prefix, 0) == 0) found.push_back(entry->d_name);
    }
    ::closedir(dir);
  }
  return found;
}

bool IsLink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Renames the members of an ARJ archive as a DOS program would have stored them
// (host 0, no path flag): the n-th member's name, of the same length, becomes
// names[n] (empty: kept). Each header's CRC is made right again.
std::string RenameArjMembers(std::string bytes, const std::vector<std::string>& names) {
  auto header_end = [&](size_t at) {
    size_t pos = at + 4 + ReadLe16(bytes.data() + at + 2) + 4;
    while (size_t extended = ReadLe16(bytes.data() + pos)) pos += 2 + extended + 4;
    return pos + 2;
  };
  size_t at = header_end(0);  // past the main header
  for (const std::string& name : names) {
    const size_t size = ReadLe16(bytes.data() + at + 2);
    char* basic = bytes.data() + at + 4;
    const size_t first = static_cast<unsigned char>(basic[0]);
    const std::uint32_t packed = ReadLe32(basic + 12);
    if (!name.empty()) {
      EXPECT_EQ(std::string(basic + first).size(), name.size()) << name;
      std::copy(name.begin(), name.end(), basic + first);
      basic[3] = 0;                                 // DOS
      basic[4] = static_cast<char>(basic[4] & ~0x10);  // names not converted to '/'
      testing::PutLe32(bytes, at + 4 + size, testing::Crc32(std::string_view(basic, size)));
    }
    at = header_end(at) + packed;
  }
  return bytes;
}

// An LZH archive of stored (-lh0-) members with level-0 headers, under exactly the
// names given (NUL bytes and all).
std::string BuildStoredLzh(const testing::Members& members) {
  std::string out;
  for (const auto& [name, data] : members) {
    std::string body = "-lh0-";
    testing::AppendLe32(body, static_cast<std::uint32_t>(data.size()));
    testing::AppendLe32(body, static_cast<std::uint32_t>(data.size()));
    testing::AppendLe32(body, 0x5A8C6000);  // 2025-04-12 12:00
    body += '\x20';  // attribute
    body += '\0';    // level 0
    body += static_cast<char>(name.size());
    body += name;
    // LZH members carry the same CRC-16 as ARC ones.
    testing::AppendLe16(body, ArcCrc16(0, reinterpret_cast<const std::uint8_t*>(data.data()),
                                       data.size()));
    unsigned sum = 0;
    for (unsigned char byte : body) sum += byte;
    out += static_cast<char>(body.size());
    out += static_cast<char>(sum & 0xFF);
    out += body + data;
  }
  out += '\0';
  return out;
}

class HostileArchives : public testing::ProgramTest {
 protected:
  // The user's archive user_b (holding real.txt) and a.EXT in the work folder holding
  // a b.EXT of its own, which holds evil.txt. `make` is the peer's command up to the
  // archive's place.
  void MakeImpostor(const std::vector<std::string>& make, const std::string& ext,
                    const std::string& user_b) {
    const std::string work = sandbox_.Work();
    ForceDirectories(work + "real");
    ForceDirectories(work + "fake");
    WriteFile(work + "real/real.txt", "real");
    WriteFile(work + "fake/evil.txt", "evil");
    const auto peer = [&](const std::string& archive, const std::string& member,
                          const std::string& folder) {
      std::vector<std::string> arguments(make.begin() + 1, make.end());
      arguments.push_back(archive);
      arguments.push_back(member);
      ASSERT_TRUE(Peer(make.front(), arguments, folder)) << archive;
    };
    peer(user_b, "real.txt", work + "real");
    peer(work + "fake/b." + ext, "evil.txt", work + "fake");
    peer(work + "a." + ext, "b." + ext, work + "fake");
  }

  // An extraction into the folder that holds the job's archives, as "here/": a.EXT
  // (made, holding real.txt, sub/two.txt, an empty folder and members named like
  // the archives) and b.EXT (user_b). Only the refused members, each named with the
  // archive it would replace, are not written; empty/ comes back with folders.
  // The tree the archive of the job is made from, in work/src: real.txt,
  // sub/two.txt, an empty folder, and members named like the archives (ln/a.EXT
  // lands on a.EXT through the link extraction finds in the target).
  void WriteBesideSource(const std::string& ext) {
    const std::string work = sandbox_.Work();
    ForceDirectories(work + "src/empty");
    ForceDirectories(work + "src/sub");
    ForceDirectories(work + "src/ln");
    WriteFile(work + "src/a." + ext, "not the archive");
    WriteFile(work + "src/ln/a." + ext, "not the archive either");
    WriteFile(work + "src/b." + ext, "not the other archive");
    WriteFile(work + "src/real.txt", "real");
    WriteFile(work + "src/sub/two.txt", "two");
  }
  struct BesideRow {
    std::vector<std::string> arguments;
    const char* use_paths;
    std::vector<std::pair<std::string, std::string>> refused;  // member, archive in the way
  };
  void ExpectOnlyTheMembersInTheWayRefused(const std::string& ext, const std::string& made,
                                           const std::string& user_b,
                                           const std::vector<BesideRow>& rows) {
    const std::string work = sandbox_.Work();
    const std::string a = "a." + ext;
    const std::string b = "b." + ext;
    for (const BesideRow& row : rows) {
      std::string label = row.use_paths;
      for (const std::string& argument : row.arguments) label += " " + argument;
      RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Config", row.use_paths,
                     "ExtractUsePath_Checked");
      RunProcess("rm", {"-rf", work + "here"});
      ForceDirectories(work + "here");
      WriteFile(work + "here/" + a, made);
      WriteFile(work + "here/" + b, user_b);
      // Members under ln/ land beside the archives.
      ASSERT_EQ(::symlink(".", (work + "here/ln").c_str()), 0);
      ProcessOptions options;
      options.working_folder = work + "here";
      const ProcessResult result = Run(row.arguments, options);
      EXPECT_EQ(result.exit_code, 1) << label;
      bool b_kept = false;
      for (const auto& [member, kept] : row.refused) {
        EXPECT_THAT(result.standard_error,
                    HasSubstr(member + " in " + a + " is not extracted: it would replace " + kept +
                              ", an archive of the same job"))
            << label;
        b_kept = b_kept || kept == b;
      }
      EXPECT_THAT(result.standard_error, HasSubstr("Extracting " + a + " failed")) << label;
      EXPECT_TRUE(ReadFile(work + "here/" + a) == made) << label << ": " << a << " was replaced";
      if (b_kept) {
        EXPECT_TRUE(ReadFile(work + "here/" + b) == user_b) << label << ": " << b << " was replaced";
      } else {
        // b is no archive of this job: the member replaces it.
        EXPECT_EQ(ReadFile(work + "here/" + b), "not the other archive") << label;
      }
      EXPECT_EQ(ReadFile(work + "here/real.txt"), "real") << label;
      if (row.use_paths[0] == 'T') {
        EXPECT_EQ(ReadFile(work + "here/sub/two.txt"), "two") << label;
        EXPECT_TRUE(DirectoryExists(work + "here/empty")) << label;
      } else {
        EXPECT_EQ(ReadFile(work + "here/two.txt"), "two") << label;
      }
    }
  }
};

// Names arj cannot be trusted with are refused by name before it runs (one of them
// made it spin for ever); a later member of the same name is said to replace the
// earlier. The other members are extracted, and no work folder stays behind.
TEST_F(HostileArchives, ArjNamesThatClimbOutOrRepeatAreNamedAndTheRestExtracted) {
  if (!Built("unarj32j.so") || !Have({"arj"})) GTEST_SKIP() << "no arj here";
  const std::string work = sandbox_.Work();
  WriteFile(work + "abcx", "first");
  WriteFile(work + "abcy", "second");
  WriteFile(work + "good.txt", "good");
  ASSERT_TRUE(Peer("arj", {"a", "-y", "made.arj", "abcx", "abcy", "good.txt"}));
  const std::string made = ReadFile(work + "made.arj");
  struct Row {
    std::vector<std::string> names;
    std::string said;
    std::string kept;        // a file expected on disk and its content
    std::string content;
  };
  const std::vector<Row> rows = {
      {{"..\\x"}, "Not valid filename: ../x in ", "abcy", "second"},
      {{"c:ab"}, "Not valid filename: c:ab in ", "abcy", "second"},
      {{"\\abx"}, "Not valid filename: /abx in ", "abcy", "second"},
      {{"same", "same"}, "File with same name: same in ", "same", "second"},
  };
  KeepFoldersOnAddAndExtract();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const std::string archive = work + "h" + std::to_string(i) + ".arj";
    WriteFile(archive, RenameArjMembers(made, row.names));
    const std::string out = work + "out" + std::to_string(i) + "/";
    const ProcessResult result = Run({"/e", out, archive});
    EXPECT_EQ(result.exit_code, 1) << row.said << result.standard_error;
    EXPECT_THAT(result.standard_error, HasSubstr(row.said + archive)) << row.said;
    EXPECT_EQ(ReadFile(out + "good.txt"), "good") << row.said;
    EXPECT_EQ(ReadFile(out + row.kept), row.content) << row.said;
    EXPECT_FALSE(Exists(work + "x")) << row.said;
    EXPECT_THAT(Leftovers(out, ".quarno-arj-"), ::testing::IsEmpty()) << row.said;
  }
}

// A tool that stops making progress is ended (the limit kept short here), the job
// fails naming the members it did not give, and nothing of its work stays.
TEST_F(HostileArchives, AToolThatNeverEndsIsStoppedAndTheMembersNamed) {
  if (!Built("unarj32j.so") || !Have({"arj"})) GTEST_SKIP() << "no arj here";
  const std::string work = sandbox_.Work();
  WriteFile(work + "good.txt", "good");
  ASSERT_TRUE(Peer("arj", {"a", "-y", "a.arj", "good.txt"}));
  // An arj that spins without reading or writing, after telling who it is.
  ForceDirectories(work + "bin");
  WriteFile(work + "bin/arj", "#!/bin/sh\necho $PPID > \"" + work + "parent.pid\"\n"
                              "echo $$ > \"" + work + "spinner.pid\"\n"
                              "while :; do :; done\n");
  ::chmod((work + "bin/arj").c_str(), 0755);
  const std::string path = work + "bin:" + std::getenv("PATH");

  ProcessOptions options;
  options.extra_environment = {{"PATH", path}, {"QUARNO_STALL_SECONDS", "1"}};
  const ProcessResult result = Run({"/e", work + "out/", work + "a.arj"}, options);
  EXPECT_EQ(result.exit_code, 1) << result.standard_error;
  EXPECT_THAT(result.standard_error,
              HasSubstr("Stopped: the program made no progress: good.txt in " + work + "a.arj"));
  const pid_t spinner = std::atoi(ReadFile(work + "spinner.pid").c_str());
  ASSERT_GT(spinner, 0);
  EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(spinner); }));
  EXPECT_THAT(Leftovers(work + "out", ".quarno-arj-"), ::testing::IsEmpty());
  EXPECT_FALSE(Exists(work + "out/good.txt"));

  // Killed while the tool runs (the limit long now): the tool dies with it.
  DeleteFile(work + "spinner.pid");
  options.extra_environment = {{"PATH", path}, {"QUARNO_STALL_SECONDS", "600"}};
  options.timeout = std::chrono::seconds(60);
  std::thread job([&] { Run({"/e", work + "out2/", work + "a.arj"}, options); });
  const bool started =
      WaitUntil([&] { return ReadFile(work + "spinner.pid").find('\n') != std::string::npos; });
  const pid_t second = std::atoi(ReadFile(work + "spinner.pid").c_str());
  const pid_t quarno = std::atoi(ReadFile(work + "parent.pid").c_str());
  if (quarno > 0) ::kill(quarno, SIGKILL);
  job.join();
  ASSERT_TRUE(started);
  ASSERT_GT(second, 0);
  ASSERT_GT(quarno, 0);
  EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(second); }));
  if (!ProcessEnded(second)) ::kill(second, SIGKILL);
}

// A work folder that a killed run left in the target (old, locked by no one) is
// removed by the next run into it; folders merely named like ours are kept.
TEST_F(HostileArchives, AWorkFolderLeftByAKilledRunGoesWithTheNextRun) {
  if (!Built("unarj32j.so") || !Have({"arj"})) GTEST_SKIP() << "no arj here";
  const std::string work = sandbox_.Work();
  WriteFile(work + "good.txt", "good");
  ASSERT_TRUE(Peer("arj", {"a", "-y", "a.arj", "good.txt"}));
  const std::string out = work + "out/";
  const std::string left = out + ".quarno-arj-x1Y2z3";
  const std::string mine = out + ".quarno-arj-mine";
  for (const std::string& folder : {left, mine}) {
    ForceDirectories(folder + "/files");
    WriteFile(folder + "/files/good.txt", "half");
    const timespec hour_ago{std::time(nullptr) - 3600, 0};
    const timespec times[2] = {hour_ago, hour_ago};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
  }
  const ProcessResult result = Run({"/e", out, work + "a.arj"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(ReadFile(out + "good.txt"), "good");
  EXPECT_THAT(Leftovers(out, ".quarno-arj-"), ::testing::ElementsAre(".quarno-arj-mine"));
  EXPECT_EQ(ReadFile(mine + "/files/good.txt"), "half");
}

// Adding to a cabinet keeps what it held: a file of a member's name replaces that
// member only. Nothing asks, nothing is lost.
TEST_F(HostileArchives, AddingToACabinetKeepsItsMembers) {
  if (!Built("cabinet_writer.so") || !Have({"gcab", "cabextract"})) GTEST_SKIP() << "no peers";
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "src");
  WriteFile(work + "src/one.txt", "one");
  WriteFile(work + "src/two.txt", "two, old");
  ASSERT_TRUE(Peer("gcab", {"-c", "-z", work + "a.cab", "one.txt", "two.txt"}, work + "src"));
  ForceDirectories(work + "new");
  WriteFile(work + "new/two.txt", "two, new");
  WriteFile(work + "new/three.txt", "three");

  const ProcessResult result =
      Run({"/a", work + "a.cab", work + "new/two.txt", work + "new/three.txt"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_THAT(result.standard_error, Not(HasSubstr("removed")));
  ASSERT_TRUE(Peer("cabextract", {"-q", "-d", work + "theirs", work + "a.cab"}));
  EXPECT_EQ(ReadFile(work + "theirs/one.txt"), "one");
  EXPECT_EQ(ReadFile(work + "theirs/two.txt"), "two, new");
  EXPECT_EQ(ReadFile(work + "theirs/three.txt"), "three");
}

// A member named like another archive of the same job is not written over it: that
// archive is extracted as the user had it.
TEST_F(HostileArchives, AMemberNeverReplacesAnArchiveOfTheSameJob) {
  if (!ZipLibrariesBuilt() || !Have({"zip"})) GTEST_SKIP() << "no zip here";
  const std::string work = sandbox_.Work();
  ASSERT_NO_FATAL_FAILURE(MakeImpostor({"zip", "-q"}, "zip", work + "b.zip"));
  const std::string user_b = ReadFile(work + "b.zip");
  struct Row {
    std::vector<std::string> arguments;
    std::string out;
  };
  const std::vector<Row> rows = {
      {{"/c", work + "a.zip", work + "b.zip"}, work},
      {{"/c", work + "b.zip", work + "a.zip"}, work},
      {{"/e", work, work + "a.zip", work + "b.zip"}, work},
  };
  for (const Row& row : rows) {
    DeleteFile(work + "real.txt");
    const ProcessResult result = Run(row.arguments);
    EXPECT_EQ(result.exit_code, 1) << row.arguments[1];
    EXPECT_THAT(result.standard_error, HasSubstr("b.zip in " + work + "a.zip")) << row.arguments[1];
    EXPECT_EQ(ReadFile(work + "b.zip"), user_b) << row.arguments[1];
    EXPECT_EQ(ReadFile(row.out + "real.txt"), "real") << row.arguments[1];
    EXPECT_FALSE(Exists(row.out + "evil.txt")) << row.arguments[1];
  }
}

// A tar archive is read once when no archive of the job lies in the target folder.
// One that does is found there however the folder or the archive is spelt (relative,
// through a linked folder): the member that would replace it is still held back.
TEST_F(HostileArchives, AJobArchiveInTheTargetIsFoundHoweverItIsSpelt) {
  if (!Built("tar32.so") || !Have({"bsdtar"})) GTEST_SKIP() << "no tar here";
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "t");
  ASSERT_NO_FATAL_FAILURE(MakeImpostor({"bsdtar", "-czf"}, "tgz", work + "t/b.tgz"));
  ASSERT_EQ(::symlink("t", (work + "link").c_str()), 0);
  const std::string user_b = ReadFile(work + "t/b.tgz");
  struct Row {
    std::string folder;  // the job's current folder
    std::vector<std::string> arguments;
    std::string a;    // a.tgz as the job spells it
    bool held_back;   // else a.tgz's b.tgz lands in out/
  };
  const std::vector<Row> rows = {
      {work, {"/e", "t", "a.tgz", "t/b.tgz"}, "a.tgz", true},
      {work + "t", {"/e", ".", "../a.tgz", "b.tgz"}, "../a.tgz", true},
      {work, {"/e", work + "link", work + "a.tgz", work + "t/b.tgz"}, work + "a.tgz", true},
      {work, {"/e", work + "t", work + "a.tgz", work + "link/b.tgz"}, work + "a.tgz", true},
      {work, {"/e", "link/", "a.tgz", "link/b.tgz"}, "a.tgz", true},
      // Elsewhere, the job's archive is not in the way.
      {work, {"/e", "out", "a.tgz", "link/b.tgz"}, "a.tgz", false},
  };
  for (const Row& row : rows) {
    const std::string label = row.folder + " " + row.arguments[1];
    DeleteFile(work + "t/real.txt");
    RunProcess("rm", {"-rf", work + "out"});
    ProcessOptions options;
    options.working_folder = row.folder;
    const ProcessResult result = Run(row.arguments, options);
    const std::string out = row.held_back ? work + "t/" : work + "out/";
    EXPECT_TRUE(ReadFile(work + "t/b.tgz") == user_b) << label << ": t/b.tgz was replaced";
    EXPECT_EQ(ReadFile(out + "real.txt"), "real") << label;
    EXPECT_FALSE(Exists(out + "evil.txt")) << label;
    if (row.held_back) {
      EXPECT_EQ(result.exit_code, 1) << label;
      EXPECT_THAT(result.standard_error,
                  HasSubstr("b.tgz in " + row.a + " is not extracted: it would replace"))
          << label;
    } else {
      EXPECT_EQ(result.exit_code, 0) << label << result.standard_error;
      EXPECT_TRUE(ReadFile(out + "b.tgz") == ReadFile(work + "fake/b.tgz")) << label;
    }
  }
}

// Beside the archive (/c) a tar archive is read once: the member that would replace
// an archive of the job (the one in hand or another, by its own name or through a
// linked folder) is refused by name as it comes, with or without folders, and every
// other member is written, the empty folders the archive stores among them.
TEST_F(HostileArchives, ExtractingBesideATarRefusesOnlyTheMemberInTheWay) {
  if (!Built("tar32.so") || !Have({"bsdtar"})) GTEST_SKIP() << "no tar here";
  const std::string work = sandbox_.Work();
  WriteBesideSource("tgz");
  ASSERT_TRUE(Peer("bsdtar", {"-czf", work + "made.tgz", "real.txt", "a.tgz", "empty", "ln",
                              "b.tgz", "sub/two.txt"},
                   work + "src"));
  ASSERT_TRUE(Peer("bsdtar", {"-czf", work + "user-b.tgz", "real.txt"}, work + "src"));
  const std::string made = ReadFile(work + "made.tgz");
  const std::string user_b = ReadFile(work + "user-b.tgz");
  const std::pair<std::string, std::string> own = {"a.tgz", "a.tgz"};
  const std::pair<std::string, std::string> linked = {"ln/a.tgz", "a.tgz"};
  ExpectOnlyTheMembersInTheWayRefused(
      "tgz", made, user_b,
      {
          {{"/c", "a.tgz"}, "True", {own, linked}},
          {{"/c", "a.tgz", "b.tgz"}, "True", {own, linked, {"b.tgz", "b.tgz"}}},
          {{"/c", "a.tgz"}, "False", {own, linked}},
      });
}

// A zip is read once too, beside it (/c) or into its own folder (/e), with the same
// refusals.
TEST_F(HostileArchives, ExtractingAZipIntoItsFolderRefusesOnlyTheMemberInTheWay) {
  if (!ZipLibrariesBuilt() || !Have({"zip"})) GTEST_SKIP() << "no zip here";
  const std::string work = sandbox_.Work();
  WriteBesideSource("zip");
  ASSERT_TRUE(Peer("zip", {"-qr", work + "made.zip", "real.txt", "a.zip", "empty", "ln", "b.zip",
                           "sub"},
                   work + "src"));
  ASSERT_TRUE(Peer("zip", {"-q", work + "user-b.zip", "real.txt"}, work + "src"));
  const std::string made = ReadFile(work + "made.zip");
  const std::string user_b = ReadFile(work + "user-b.zip");
  const std::pair<std::string, std::string> own = {"a.zip", "a.zip"};
  const std::pair<std::string, std::string> linked = {"ln/a.zip", "a.zip"};
  ExpectOnlyTheMembersInTheWayRefused(
      "zip", made, user_b,
      {
          {{"/c", "a.zip"}, "True", {own, linked}},
          {{"/e", ".", "a.zip"}, "True", {own, linked}},
          {{"/c", "a.zip", "b.zip"}, "True", {own, linked, {"b.zip", "b.zip"}}},
          {{"/c", "a.zip"}, "False", {own, linked}},
      });
}

// A link the archive itself makes is followed too: a zip holding "ln" -> "." and
// then "ln/a.zip" would write over itself through the link it had just made.
TEST_F(HostileArchives, AZipReachingItsArchiveThroughALinkItMadeIsRefused) {
  if (!ZipLibrariesBuilt() || !Have({"zip"})) GTEST_SKIP() << "no zip here";
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "link");
  ForceDirectories(work + "member/ln");
  ASSERT_EQ(::symlink(".", (work + "link/ln").c_str()), 0);
  WriteFile(work + "member/ln/a.zip", "not the archive");
  WriteFile(work + "member/real.txt", "real");
  ASSERT_TRUE(Peer("zip", {"-qy", work + "made.zip", "ln"}, work + "link"));
  ASSERT_TRUE(Peer("zip", {"-q", work + "made.zip", "ln/a.zip", "real.txt"}, work + "member"));
  const std::string made = ReadFile(work + "made.zip");
  RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Config", "True", "ExtractUsePath_Checked");
  ForceDirectories(work + "here");
  WriteFile(work + "here/a.zip", made);
  ProcessOptions options;
  options.working_folder = work + "here";
  const ProcessResult result = Run({"/c", "a.zip"}, options);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.standard_error,
              HasSubstr("ln/a.zip in a.zip is not extracted: it would replace a.zip, an archive "
                        "of the same job"));
  EXPECT_TRUE(ReadFile(work + "here/a.zip") == made) << "a.zip was replaced";
  EXPECT_EQ(ReadFile(work + "here/real.txt"), "real");
}

// Devices and fifos are never made, and each is named as refused.
TEST_F(HostileArchives, DevicesAndFifosAreRefusedByName) {
  if (!Built("tar32.so") || !Have({"bsdtar"})) GTEST_SKIP() << "no tar here";
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "src");
  WriteFile(work + "src/plain.txt", "plain");
  ASSERT_EQ(::mkfifo((work + "src/pipe").c_str(), 0644), 0);
  std::vector<std::string> members = {"plain.txt", "pipe"};
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::mknod((work + "src/null").c_str(), S_IFCHR | 0644, makedev(1, 3)), 0);
    members.push_back("null");
  }
  for (const std::string& kind : {"tar", "tgz", "tar.bz2"}) {
    const std::string archive = work + "special." + kind;
    std::vector<std::string> arguments = {"-c", "-a", "-f", archive};
    arguments.insert(arguments.end(), members.begin(), members.end());
    ASSERT_TRUE(Peer("bsdtar", arguments, work + "src")) << kind;
    const std::string out = work + "out-" + kind + "/";
    const ProcessResult result = Run({"/e", out, archive});
    EXPECT_EQ(result.exit_code, 1) << kind;
    for (size_t i = 1; i < members.size(); ++i) {
      EXPECT_THAT(result.standard_error,
                  HasSubstr("Refused: a device, fifo or socket is not extracted: " + members[i] +
                            " in " + archive))
          << kind;
      EXPECT_FALSE(Exists(out + members[i])) << kind;
    }
    EXPECT_EQ(ReadFile(out + "plain.txt"), "plain") << kind;
  }
}

// A link is judged by where it leads through the links already made: one that ends
// inside (the target itself included) is made, one that climbs out through them is
// refused by name and not left behind.
TEST_F(HostileArchives, LinksAreJudgedThroughTheLinksAlreadyMade) {
  if (!Have({"bsdtar", "zip"})) GTEST_SKIP() << "no peers";
  const std::string work = sandbox_.Work();
  struct Row {
    std::vector<std::pair<std::string, std::string>> links;  // in archive order
    std::vector<std::string> made;
    std::string refused;
  };
  const std::vector<Row> rows = {
      {{{"d/up", ".."}, {"e", "d/up/.."}}, {"d/up"}, "e"},
      {{{"s", "."}, {"t", "s/s/s/.."}}, {"s"}, "t"},
      {{{"s", "."}, {"u", "s/s/inside.txt"}}, {"s", "u"}, ""},
  };
  KeepFoldersOnAddAndExtract();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const std::string src = work + "src" + std::to_string(i) + "/";
    ForceDirectories(src + "d");
    WriteFile(src + "inside.txt", "inside");
    std::vector<std::string> names = {"inside.txt"};
    for (const auto& [name, text] : row.links) {
      ASSERT_EQ(::symlink(text.c_str(), (src + name).c_str()), 0) << name;
      names.push_back(name);
    }
    for (const std::string& kind : {"tar", "zip"}) {
      if (kind == std::string("tar") && !Built("tar32.so")) continue;
      if (kind == std::string("zip") && !ZipLibrariesBuilt()) continue;
      const std::string archive = work + "links" + std::to_string(i) + "." + kind;
      std::vector<std::string> arguments =
          kind == std::string("tar") ? std::vector<std::string>{"-cf", archive}
                                     : std::vector<std::string>{"-qy", archive};
      arguments.insert(arguments.end(), names.begin(), names.end());
      ASSERT_TRUE(Peer(kind == std::string("tar") ? "bsdtar" : "zip", arguments, src)) << kind;
      const std::string out = work + "out" + std::to_string(i) + "-" + kind + "/";
      const ProcessResult result = Run({"/e", out, archive});
      const std::string what = kind + " " + std::to_string(i);
      EXPECT_EQ(result.exit_code, row.refused.empty() ? 0 : 1) << what << result.standard_error;
      for (const std::string& made : row.made) EXPECT_TRUE(IsLink(out + made)) << what << made;
      if (!row.refused.empty()) {
        EXPECT_FALSE(Exists(out + row.refused)) << what;
        EXPECT_THAT(result.standard_error, HasSubstr(row.refused + " in " + archive)) << what;
      }
    }
  }
}

// A link whose text is longer than any path is refused by name at once, however
// the text is made up (a walk that rebuilt the path per name took minutes on it);
// a long text within the limit, through a chain of links on disk, is made. The
// members around the refused one are extracted and the job fails.
TEST_F(HostileArchives, LinkTextsLongerThanAPathAreRefusedByName) {
  using testing::PaxRecord;
  using testing::TarBlock;
  const std::string work = sandbox_.Work();
  std::string huge;
  while (huge.size() < 80 * 1024) huge += "d/";
  // "s" leads to its own folder: every "s/" is one more link followed.
  std::string chain;
  for (int i = 0; i < 30; ++i) chain += "s/";
  while (chain.size() + 2 < kMaxLinkText) chain += "d/";
  const auto link = [](const std::string& name, const std::string& text) {
    return TarBlock("PaxHeader/" + name, 'x', PaxRecord("linkpath", text)) +
           TarBlock(name, '2', "");
  };
  const std::string tar = TarBlock("before.txt", '0', "before") + link("s", ".") +
                          link("long", huge) + link("chain", chain) +
                          TarBlock("after.txt", '0', "after") + std::string(1024, '\0');
  const std::string zip_writer =
      "import zipfile, sys\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
      "def link(name, text):\n"
      "    info = zipfile.ZipInfo(name)\n"
      "    info.create_system = 3\n"
      "    info.external_attr = 0o120777 << 16\n"
      "    z.writestr(info, text)\n"
      "z.writestr('before.txt', 'before')\n"
      "link('s', '.')\n"
      "link('long', 'd/' * 40960)\n"
      "link('chain', sys.argv[2])\n"
      "z.writestr('after.txt', 'after')\n"
      "z.close()\n";
  struct Row {
    std::string file;
    std::string said;
  };
  const std::vector<Row> rows = {
      {"links.tar", "Refused: the link's text is longer than a path may be: long in "},
      {"links.zip", "long: link target too long"},
  };
  KeepFoldersOnAddAndExtract();
  for (const Row& row : rows) {
    const std::string archive = work + row.file;
    if (row.file.ends_with(".tar")) {
      if (!Built("tar32.so")) continue;
      WriteFile(archive, tar);
    } else {
      if (!ZipLibrariesBuilt() || !Have({"python3"})) continue;
      WriteFile(work + "zip_links.py", zip_writer);
      ASSERT_TRUE(Peer("python3", {work + "zip_links.py", archive, chain})) << row.file;
    }
    const std::string out = work + "out-" + row.file + "/";
    const ProcessResult result = Run({"/e", out, archive});
    EXPECT_EQ(result.exit_code, 1) << row.file << result.standard_error;
    EXPECT_THAT(result.standard_error, HasSubstr(row.said)) << row.file;
    EXPECT_THAT(result.standard_error, HasSubstr("long in " + archive)) << row.file;
    EXPECT_FALSE(Exists(out + "long")) << row.file;
    EXPECT_TRUE(IsLink(out + "chain")) << row.file;
    EXPECT_EQ(ReadFile(out + "before.txt"), "before") << row.file;
    EXPECT_EQ(ReadFile(out + "after.txt"), "after") << row.file;
  }
}

// Absolute names and drive prefixes are refused by name in every kind, never put
// below the target under a changed name; the other members are extracted and the
// job fails. A test writes nothing, so it does not refuse them.
TEST_F(HostileArchives, AbsoluteNamesAreRefusedByNameInEveryKind) {
  const std::string work = sandbox_.Work();
  // The source of the tarballs' absolute member, by its absolute path.
  const std::string absolute = work + "abs/escape.txt";
  ForceDirectories(work + "abs");
  ForceDirectories(work + "src");
  WriteFile(absolute, "bad");
  WriteFile(work + "src/good.txt", "good");
  struct Row {
    std::string file;                  // the archive's name
    std::function<bool(const std::string&)> make;
    std::string said;                  // what names the refused member
    bool tested = false;               // /t passes it
  };
  const auto tarball = [&](std::vector<std::string> options) {
    return [&, options](const std::string& archive) {
      if (!Built("tar32.so") || !Have({"bsdtar"})) return false;
      std::vector<std::string> arguments = options;
      arguments.insert(arguments.end(), {"-P", "-f", archive, absolute, "good.txt"});
      return Peer("bsdtar", arguments, work + "src");
    };
  };
  // gcab keeps names as given: a name of the same length is patched in.
  const auto cabinet = [&](std::string name) {
    return [&, name](const std::string& archive) {
      if (!Built("cabinet_writer.so") || !Have({"gcab"})) return false;
      const std::string folder = archive + ".src/";
      const std::string stand_in(name.size(), 'x');
      ForceDirectories(folder);
      WriteFile(folder + stand_in, "bad");
      WriteFile(folder + "good.txt", "good");
      if (!Peer("gcab", {"-c", archive, stand_in, "good.txt"}, folder)) return false;
      std::string made = ReadFile(archive);
      const size_t at = made.find(stand_in);
      if (at == std::string::npos) return false;
      made.replace(at, name.size(), name);
      return WriteFile(archive, made);
    };
  };
  const auto bytes = [](std::string content) {
    return [content](const std::string& archive) { return WriteFile(archive, content); };
  };
  const auto engine_said = [](const std::string& name) {
    return "The name \"" + name + "\" in the archive is an absolute name (outside the target folder)";
  };
  const std::vector<Row> rows = {
      {"abs.tar", tarball({"-c"}), "Not valid filename: " + absolute + " in ", true},
      {"abs.tgz", tarball({"-c", "-z"}), "Not valid filename: " + absolute + " in ", true},
      {"abs.tar.bz2", tarball({"-c", "-j"}), "Not valid filename: " + absolute + " in ", true},
      {"pax.tar", tarball({"-c", "--format", "pax"}), "Not valid filename: " + absolute + " in ",
       true},
      {"abs.lzh", bytes(BuildStoredLzh({{"\\etc\\escape.txt", "bad"}, {"good.txt", "good"}})),
       "Not valid filename: /etc/escape.txt in ", true},
      {"abs.cab", cabinet("/escape.txt"), engine_said("\\escape.txt"), true},
      {"drive.cab", cabinet("C:escape.txt"), engine_said("C:escape.txt"), true},
      {"abs.pak", bytes(testing::BuildPack({{"/etc/escape.txt", "bad"}, {"good.txt", "good"}})),
       engine_said("\\etc\\escape.txt")},
      {"drive.pak", bytes(testing::BuildPack({{"C:\\escape.txt", "bad"}, {"good.txt", "good"}})),
       engine_said("C:\\escape.txt")},
      {"abs.arc", bytes(testing::BuildArc({{"/ETC/X.TXT", "bad"}, {"GOOD.TXT", "good"}})),
       engine_said("\\ETC\\X.TXT")},
      {"drive.arc", bytes(testing::BuildArc({{"C:X.TXT", "bad"}, {"GOOD.TXT", "good"}})),
       engine_said("C:X.TXT")},
      {"abs.uue", bytes("begin 644 /etc/escape.txt\n#8F%D\n`\nend\n"),
       engine_said("/etc/escape.txt")},
      {"abs.b64", bytes("begin-base64 644 /etc/escape.txt\nYmFk\n====\n"),
       engine_said("/etc/escape.txt")},
      {"abs.zip", bytes(testing::BuildStoredZip({{"/etc/escape.txt", "bad"}, {"good.txt", "good"}})),
       "/etc/escape.txt in ", true},
      {"drive.zip", bytes(testing::BuildStoredZip({{"C:\\escape.txt", "bad"}, {"good.txt", "good"}})),
       "C:/escape.txt in ", true},
  };
  KeepFoldersOnAddAndExtract();
  for (const Row& row : rows) {
    const std::string archive = work + row.file;
    if (!row.make(archive)) continue;  // no peer or library for this kind here
    const std::string out = work + "out-" + row.file + "/";
    const ProcessResult result = Run({"/e", out, archive});
    EXPECT_EQ(result.exit_code, 1) << row.file << result.standard_error;
    EXPECT_THAT(result.standard_error, HasSubstr(row.said)) << row.file;
    // The good member alone (the text-coded files hold only the refused one).
    const bool coded = row.file.find(".uue") != std::string::npos ||
                       row.file.find(".b64") != std::string::npos;
    const std::set<std::string> good = {row.file.find(".arc") != std::string::npos ? "GOOD.TXT"
                                                                                  : "good.txt"};
    EXPECT_EQ(TreeUnder(out), coded ? std::set<std::string>() : good) << row.file;
    EXPECT_EQ(ReadFile(absolute), "bad") << row.file;
    if (row.tested) {
      const ProcessResult tested = Run({"/t", archive});
      EXPECT_EQ(tested.exit_code, 0) << row.file << tested.standard_error;
    }
  }
}

// A member whose stored name a NUL cuts short ("evil.txt\0.png") is refused and named
// up to the NUL, with or without folders; the members around it are extracted and
// the job fails. A test writes nothing, so it does not refuse it.
TEST_F(HostileArchives, NamesCutByANulAreRefusedByName) {
  using testing::PaxRecord;
  using testing::TarBlock;
  const std::string work = sandbox_.Work();
  const std::string evil = std::string("evil.txt\0.png", 13);
  const std::string pax = TarBlock("good.txt", '0', "good") +
                          TarBlock("PaxHeader/evil", 'x', PaxRecord("path", evil)) +
                          TarBlock("evil.txt", '0', "bad") + TarBlock("after.txt", '0', "after") +
                          std::string(1024, '\0');
  const std::string gnu = TarBlock("good.txt", '0', "good") +
                          TarBlock("././@LongLink", 'L', evil + '\0') +
                          TarBlock("evil.txt", '0', "bad") + TarBlock("after.txt", '0', "after") +
                          std::string(1024, '\0');
  const testing::Members members = {{"good.txt", "good"}, {evil, "bad"}, {"after.txt", "after"}};
  const std::string library_said =
      "Refused: a NUL byte cuts the stored name short (shown up to it): evil.txt in ";
  struct Row {
    std::string file;
    std::string bytes;
    std::string compress;  // a program that packs the bytes, or none
    std::string said;
  };
  const std::vector<Row> rows = {
      {"pax.tar", pax, "", library_said},
      {"pax.tgz", pax, "gzip", library_said},
      {"pax.tar.bz2", pax, "bzip2", library_said},
      {"gnu.tar", gnu, "", library_said},
      {"nul.lzh", BuildStoredLzh(members), "", library_said},
      {"nul.zip", testing::BuildStoredZip(members), "",
       "The name \"evil.txt\" in the archive is cut by a NUL byte"},
  };
  for (const Row& row : rows) {
    const std::string archive = work + row.file;
    const bool zip = row.file.ends_with(".zip");
    const std::string library = row.file.ends_with(".lzh") ? "unlha32.so" : "tar32.so";
    if (zip ? !ZipLibrariesBuilt() : !Built(library)) continue;
    if (row.compress.empty()) {
      WriteFile(archive, row.bytes);
    } else {
      if (!Have({row.compress.c_str()})) continue;
      WriteFile(archive + ".raw", row.bytes);
      ASSERT_TRUE(Peer("sh", {"-c", row.compress + " -c \"$0.raw\" > \"$0\"", archive}))
          << row.file;
    }
    for (const char* use_paths : {"True", "False"}) {
      RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Config", use_paths,
                     "ExtractUsePath_Checked");
      const std::string what = row.file + (use_paths[0] == 'T' ? " with folders" : " without");
      const std::string out = work + "out-" + row.file + "-" + use_paths + "/";
      const ProcessResult result = Run({"/e", out, archive});
      EXPECT_EQ(result.exit_code, 1) << what << result.standard_error;
      EXPECT_THAT(result.standard_error, HasSubstr(row.said)) << what;
      // The member is named where the job says what it did not extract.
      if (zip) {
        EXPECT_THAT(result.standard_error, HasSubstr("evil.txt in " + archive)) << what;
      }
      EXPECT_EQ(TreeUnder(out), (std::set<std::string>{"after.txt", "good.txt"})) << what;
      EXPECT_EQ(ReadFile(out + "good.txt"), "good") << what;
    }
    const ProcessResult tested = Run({"/t", archive});
    EXPECT_EQ(tested.exit_code, 0) << row.file << tested.standard_error;
  }
}

// The lines of what a job said that tell of trouble: not the status line it
// starts with, nor a word for each member done, nor its closing "quarno: ...
// failed." line.
std::vector<std::string> TroubleLines(const std::string& said) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < said.size()) {
    size_t end = said.find('\n', from);
    if (end == std::string::npos) end = said.size();
    const std::string line = said.substr(from, end - from);
    from = end + 1;
    const auto ends = [&line](const std::string& tail) {
      return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (line.empty() || line.rfind("quarno: ", 0) == 0 || line == "Extracting archive" ||
        line == "Testing archive" || ends(" is Extracted") || ends(" OK")) {
      continue;
    }
    lines.push_back(line);
  }
  return lines;
}

// An archive cut short: the members wholly before the cut are extracted, the first
// member the cut damages is named and not left half written, the job fails. The
// damage is told once, by the member and the archive; a test says the same. The
// members lie in nested folders, named with '/' as the user writes them.
TEST_F(HostileArchives, ACutArchiveGivesItsWholeMembersAndNamesTheDamagedOne) {
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "src/d/e");
  KeepFoldersOnAddAndExtract();
  std::vector<std::string> names;
  for (int i = 1; i <= 4; ++i) {
    names.push_back("d/e/m" + std::to_string(i) + ".bin");
    // Noise does not shrink, so a cut falls where its share of the bytes says.
    WriteFile(work + "src/" + names.back(), testing::NoiseBytes(60000, i));
  }
  struct Row {
    std::string kind;
    std::string library;
    std::vector<std::string> peer;  // the command, then the archive's place
  };
  const std::vector<Row> rows = {
      {"tar", "tar32.so", {"bsdtar", "-cf"}},
      {"tgz", "tar32.so", {"bsdtar", "-czf"}},
      {"tbz", "tar32.so", {"sh", "-c", "bsdtar -cf - \"$@\" | bzip2 -1 > \"$0\""}},
      {"lzh", "unlha32.so", {"lha", "aq"}},
      {"arj", "unarj32j.so", {"arj", "a", "-y"}},
      {"cab", "cabinet_writer.so", {"gcab", "-c"}},
  };
  for (const Row& row : rows) {
    if (!Built(row.library) || !Have({row.peer[0].c_str()}) ||
        (row.kind == "tbz" && !Have({"bsdtar", "bzip2"}))) {
      continue;
    }
    const std::string whole = work + "whole." + row.kind;
    std::vector<std::string> arguments(row.peer.begin() + 1, row.peer.end());
    arguments.push_back(whole);
    arguments.insert(arguments.end(), names.begin(), names.end());
    ASSERT_TRUE(Peer(row.peer[0], arguments, work + "src")) << row.kind;
    const std::string bytes = ReadFile(whole);
    const std::string archive = work + "cut." + row.kind;
    WriteFile(archive, bytes.substr(0, bytes.size() * 7 / 10));

    const std::string out = work + "out-" + row.kind + "/";
    const ProcessResult result = Run({"/e", out, archive});
    EXPECT_EQ(result.exit_code, 1) << row.kind;
    EXPECT_EQ(ReadFile(out + "d/e/m1.bin"), testing::NoiseBytes(60000, 1)) << row.kind;
    // The first member not on disk is the one named.
    size_t first_missing = 0;
    while (first_missing < names.size() && Exists(out + names[first_missing])) ++first_missing;
    ASSERT_LT(first_missing, names.size()) << row.kind;
    const ProcessResult tested = Run({"/t", archive});
    EXPECT_EQ(tested.exit_code, 1) << row.kind;
    for (const std::string& said : {result.standard_error, tested.standard_error}) {
      const std::vector<std::string> lines = TroubleLines(said);
      EXPECT_THAT(lines, ::testing::Each(HasSubstr("cut." + row.kind))) << row.kind << said;
      EXPECT_THAT(lines, ::testing::Contains(HasSubstr(names[first_missing])).Times(1))
          << row.kind << said;
      EXPECT_THAT(said, Not(HasSubstr("d\\e"))) << row.kind;
    }
    for (size_t i = 0; i < names.size(); ++i) {
      if (Exists(out + names[i])) {
        EXPECT_LT(i, first_missing) << row.kind << " " << names[i];
        EXPECT_EQ(ReadFile(out + names[i]), testing::NoiseBytes(60000, static_cast<int>(i + 1)))
            << row.kind << " " << names[i];
      }
    }
  }
}

// Damage that inflating lets through is caught only by the gzip check at the end of
// the stream, after the members are written: no file that differs from its source is
// left on disk without being named.
TEST_F(HostileArchives, DamageOnlyTheGzipCheckFindsNamesTheMembersWritten) {
  if (!Built("tar32.so") || !Have({"bsdtar"})) GTEST_SKIP() << "no tar library or bsdtar";
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "src");
  const std::vector<std::string> names = {"a.bin", "b.txt", "c.bin"};
  std::string lines;
  for (int i = 1; i <= 20000; ++i) lines += std::to_string(i) + "\n";
  const std::vector<std::string> sources = {testing::NoiseBytes(100000, 1), lines,
                                            testing::NoiseBytes(100000, 3)};
  for (size_t i = 0; i < names.size(); ++i) WriteFile(work + "src/" + names[i], sources[i]);
  std::vector<std::string> arguments = {"-czf", work + "whole.tgz"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  ASSERT_TRUE(Peer("bsdtar", arguments, work + "src"));
  const std::string bytes = ReadFile(work + "whole.tgz");
  // Bytes in the last member's stored block and in the middle of the text's codes.
  for (const size_t at : {bytes.size() - 200, bytes.size() / 2, bytes.size() / 3}) {
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x55);
    const std::string label = "byte " + std::to_string(at);
    const std::string archive = work + "bad" + std::to_string(at) + ".tgz";
    WriteFile(archive, damaged);
    const std::string out = work + "out" + std::to_string(at) + "/";
    const ProcessResult result = Run({"/e", out, archive});
    EXPECT_EQ(result.exit_code, 1) << label;
    for (size_t i = 0; i < names.size(); ++i) {
      if (Exists(out + names[i]) && ReadFile(out + names[i]) != sources[i]) {
        EXPECT_THAT(result.standard_error, HasSubstr(names[i] + " in ")) << label << ": damaged, not named";
      }
    }
  }
}

}  // namespace
}  // namespace quarno
