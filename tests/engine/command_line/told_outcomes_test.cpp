// Jobs whose outcome must be told as it is: a sound archive is not called damaged,
// a damaged one is not called something else, nothing is stood in for by an empty
// file, and every failure says what happened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/engine/command_line/program_fixture.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ReadFile;
using testing::WriteFile;

using ToldOutcomes = testing::ProgramTest;

// Two members of one name are two members: a test checks each and calls both OK.
TEST_F(ToldOutcomes, ACabinetWithTwoMembersOfOneNameTestsWhole) {
  if (!Built("cabinet_writer.so")) GTEST_SKIP() << "no cabinet library";
  const std::string work = sandbox_.Work();
  WriteFile(work + "same", "first");
  WriteFile(work + "samf", "second");
  if (!Peer("gcab", {"-c", "-n", "twice.cab", "same", "samf"})) GTEST_SKIP() << "no gcab here";
  // gcab refuses a name twice; the second name is changed in place (same length,
  // and a file entry carries no check value).
  std::string bytes = ReadFile(work + "twice.cab");
  const size_t at = bytes.find(std::string("samf\0", 5));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 3] = 'e';
  WriteFile(work + "twice.cab", bytes);

  const ProcessResult result = Run({"/t", work + "twice.cab"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_output << result.standard_error;
  const std::string said = result.standard_output + result.standard_error;
  EXPECT_THAT(said, Not(HasSubstr("FAIL")));
  size_t told = 0;
  for (size_t at = said.find("same OK"); at != std::string::npos; at = said.find("same OK", at + 1)) {
    ++told;
  }
  EXPECT_EQ(told, 2u) << said;

  // Extracted, the later member is the file of that name and the earlier one is
  // named with the reason it is not.
  const std::string out = work + "out/";
  const ProcessResult extracted = Run({"/e", out, work + "twice.cab"});
  EXPECT_EQ(extracted.exit_code, 1);
  EXPECT_THAT(extracted.standard_error,
              HasSubstr("same in " + work + "twice.cab was not extracted: a later member of the "
                        "same name takes its place"));
  EXPECT_EQ(ReadFile(out + "same"), "second");
}

// An LZH archive without its end mark (some writers leave it out, a cut takes it):
// the last member is whole and is extracted and tested as such, as the lha tools
// do. A member cut inside its data is still named.
TEST_F(ToldOutcomes, AnLzhWithoutItsEndMarkKeepsItsLastMember) {
  if (!Built("unlha32.so")) GTEST_SKIP() << "no LZH library";
  const std::string work = sandbox_.Work();
  std::string text;
  for (int i = 0; i < 3000; ++i) text += std::to_string(i) + "\n";
  WriteFile(work + "noise.bin", testing::NoiseBytes(20000, 3));
  WriteFile(work + "last.txt", text);  // compressed: its decoder reads ahead
  int tried = 0;
  for (const std::string level : {"0", "1", "2"}) {
    const std::string whole = "whole" + level + ".lzh";
    if (!Peer("lha", {"a" + level + "q", whole, "noise.bin", "last.txt"})) continue;
    ++tried;
    const std::string bytes = ReadFile(work + whole);
    ASSERT_EQ(bytes.back(), '\0') << level;
    const std::string archive = work + "unmarked" + level + ".lzh";
    WriteFile(archive, bytes.substr(0, bytes.size() - 1));
    if (!FindProgram("lhasa").empty()) {
      EXPECT_TRUE(Peer("lhasa", {"t", archive})) << "lhasa finds it damaged too: " << level;
    }
    const std::string out = work + "out" + level + "/";
    const ProcessResult extracted = Run({"/e", out, archive});
    EXPECT_EQ(extracted.exit_code, 0) << level << extracted.standard_error;
    EXPECT_EQ(ReadFile(out + "last.txt"), text) << level;
    EXPECT_EQ(ReadFile(out + "noise.bin"), testing::NoiseBytes(20000, 3)) << level;
    const ProcessResult tested = Run({"/t", archive});
    EXPECT_EQ(tested.exit_code, 0) << level << tested.standard_error;

    const std::string cut = work + "cut" + level + ".lzh";
    WriteFile(cut, bytes.substr(0, bytes.size() - 40));
    const ProcessResult damaged = Run({"/e", work + "cut-out" + level + "/", cut});
    EXPECT_EQ(damaged.exit_code, 1) << level;
    EXPECT_THAT(damaged.standard_error, HasSubstr("last.txt in " + cut)) << level;
    EXPECT_FALSE(FileExists(work + "cut-out" + level + "/last.txt")) << level;
  }
  if (tried == 0) GTEST_SKIP() << "no lha here";
}

// A compressed tarball cut before its first member's header can be read is damaged,
// not "not an archive": the job says so by the member's place. A compressed file
// that holds no tarball at all is still not an archive.
TEST_F(ToldOutcomes, ACompressedTarballCutBeforeItsFirstHeaderIsCalledDamaged) {
  if (!Built("tar32.so") || !Built("bz2lib.so")) GTEST_SKIP() << "no tar library";
  const std::string work = sandbox_.Work();
  // Noise fills bzip2's first block: any cut falls inside it.
  WriteFile(work + "big.bin", testing::NoiseBytes(300000, 5));
  WriteFile(work + "small.txt", "small");
  struct Row {
    std::string archive;
    std::vector<std::string> peer;
    size_t keep;  // bytes left of the whole archive
  };
  const std::vector<Row> rows = {
      {"a.tar.bz2", {"tar", "cjf"}, 5000},
      {"a.tbz", {"tar", "cjf"}, 100},
      {"a.tgz", {"tar", "czf"}, 100},
  };
  int tried = 0;
  for (const Row& row : rows) {
    std::vector<std::string> arguments(row.peer.begin() + 1, row.peer.end());
    arguments.insert(arguments.end(), {"whole-" + row.archive, "big.bin", "small.txt"});
    if (!Peer(row.peer[0], arguments)) continue;
    ++tried;
    const std::string archive = work + row.archive;
    WriteFile(archive, ReadFile(work + "whole-" + row.archive).substr(0, row.keep));
    const std::string out = work + "out-" + row.archive + "/";
    const ProcessResult result = Run({"/e", out, archive});
    EXPECT_EQ(result.exit_code, 1) << row.archive;
    EXPECT_THAT(result.standard_error, HasSubstr("End of file: (the first member) in " + archive))
        << row.archive;
    EXPECT_THAT(result.standard_error, Not(HasSubstr("Not an archive"))) << row.archive;
    EXPECT_EQ(TreeUnder(out), std::set<std::string>()) << row.archive;
    const ProcessResult tested = Run({"/t", archive});
    EXPECT_EQ(tested.exit_code, 1) << row.archive;
    EXPECT_THAT(tested.standard_error, HasSubstr("End of file: ")) << row.archive;
    EXPECT_THAT(tested.standard_error, Not(HasSubstr("Not an archive"))) << row.archive;
  }
  if (tried == 0) GTEST_SKIP() << "no tar here";
  if (Peer("bzip2", {"-k", "small.txt"})) {
    ASSERT_TRUE(RenameFile(work + "small.txt.bz2", work + "text.tbz"));
    const ProcessResult result = Run({"/e", work + "out-text/", work + "text.tbz"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_THAT(result.standard_error, HasSubstr("Not an archive: " + work + "text.tbz"));
  }
}

// Zip members stored as a fifo, a device or a socket are refused by name; no empty
// file stands in for them, and the plain member beside them is extracted.
TEST_F(ToldOutcomes, ZipDevicesFifosAndSocketsAreRefusedByName) {
  if (!ZipLibrariesBuilt()) GTEST_SKIP() << "the zip libraries are not built";
  const std::string work = sandbox_.Work();
  const std::string script =
      "import stat, sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
      "z.writestr('plain.txt', b'plain')\n"
      "for name, kind in [('pipe', stat.S_IFIFO), ('null', stat.S_IFCHR),\n"
      "                   ('disk', stat.S_IFBLK), ('sock', stat.S_IFSOCK)]:\n"
      "    info = zipfile.ZipInfo(name)\n"
      "    info.create_system = 3\n"
      "    info.external_attr = (kind | 0o644) << 16\n"
      "    z.writestr(info, b'')\n"
      "z.close()\n";
  if (!Peer("python3", {"-c", script, "special.zip"})) GTEST_SKIP() << "no python here";
  const std::string archive = work + "special.zip";
  const std::string out = work + "out/";
  const ProcessResult result = Run({"/e", out, archive});
  EXPECT_EQ(result.exit_code, 1) << result.standard_error;
  for (const std::string name : {"pipe", "null", "disk", "sock"}) {
    EXPECT_THAT(result.standard_error,
                HasSubstr("refused: " + name + " is a device, fifo or socket"))
        << name;
    EXPECT_THAT(result.standard_error, HasSubstr(name + " in " + archive)) << name;
  }
  EXPECT_EQ(TreeUnder(out), std::set<std::string>{"plain.txt"});
  EXPECT_EQ(ReadFile(out + "plain.txt"), "plain");
}

// An archive that cannot be written where it is asked for says why and leaves
// nothing, rather than a library's name for the failure.
TEST_F(ToldOutcomes, AnArchiveThatCannotBeWrittenSaysWhy) {
  if (!CanRunAsUser()) GTEST_SKIP() << "cannot run as another user here";
  const std::string open = OpenFolder();
  ASSERT_FALSE(open.empty());
  WriteFile(open + "a.txt", "a");
  ::chmod((open + "a.txt").c_str(), 0644);
  // A folder the user may enter but not write in.
  const std::string locked = open + "locked/";
  ForceDirectories(locked);
  ::chmod(locked.c_str(), 0555);
  int tried = 0;
  for (const auto& [name, library] : std::vector<std::pair<std::string, std::string>>{
           {"new.tar", "tar32.so"}, {"new.lzh", "unlha32.so"}}) {
    if (!Built(library)) continue;
    ++tried;
    const ProcessResult result = RunAsUser({"/a", locked + name, open + "a.txt"});
    EXPECT_EQ(result.exit_code, 1) << name;
    EXPECT_THAT(result.standard_error,
                HasSubstr("Cannot make a temporary file (Permission denied): " + locked + name));
    EXPECT_THAT(result.standard_error, Not(HasSubstr("ERROR_")));
    EXPECT_EQ(TreeUnder(locked), std::set<std::string>()) << name;
  }
  ::chmod(locked.c_str(), 0755);
  if (tried == 0) GTEST_SKIP() << "no tar or LHA library";
}

// A member that cannot be written where a folder of its name stands is named with
// the reason, not a bare "Cannot write"; the folder stays and the other member is
// extracted.
TEST_F(ToldOutcomes, AMemberBlockedByAFolderSaysWhy) {
  const std::string work = sandbox_.Work();
  WriteFile(work + "blocked.txt", "blocked");
  WriteFile(work + "free.txt", "free");
  struct Row {
    std::string extension;
    std::string library;
    std::vector<std::string> peer;  // the command; the archive and the files follow
  };
  const std::vector<Row> rows = {
      {"tar", "tar32.so", {"tar", "cf"}},
      {"lzh", "unlha32.so", {"lha", "aq"}},
      {"arj", "unarj32j.so", {"arj", "a", "-y"}},
  };
  int tried = 0;
  for (const Row& row : rows) {
    const std::string archive = work + "a." + row.extension;
    std::vector<std::string> arguments(row.peer.begin() + 1, row.peer.end());
    arguments.insert(arguments.end(), {archive, "blocked.txt", "free.txt"});
    if (!Built(row.library) || !Peer(row.peer[0], arguments)) continue;
    ++tried;
    const std::string out = work + "out-" + row.extension + "/";
    ForceDirectories(out + "blocked.txt/inside");
    const ProcessResult result = Run({"/e", out, archive});
    EXPECT_EQ(result.exit_code, 1) << row.extension;
    EXPECT_THAT(result.standard_error,
                HasSubstr("Cannot write (Is a directory): blocked.txt in " + archive))
        << row.extension << result.standard_error;
    EXPECT_EQ(ReadFile(out + "free.txt"), "free") << row.extension;
    EXPECT_TRUE(DirectoryExists(out + "blocked.txt/inside")) << row.extension;
  }
  if (tried == 0) GTEST_SKIP() << "no peer or library here";
}

}  // namespace
}  // namespace quarno
