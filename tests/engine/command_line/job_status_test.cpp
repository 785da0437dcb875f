// The exit status and messages of the program's jobs tell the truth: 0 only
// when every member asked for was done whole, 1 naming what was lost, and 2,
// before anything is touched, for a kind that cannot do the job.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>

#include "platform/base/little_endian.hpp"
#include "tests/engine/command_line/program_fixture.hpp"

namespace quarno {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ReadFile;
using testing::WriteFile;

class JobStatus : public testing::ProgramTest {
 protected:
  // Runs a peer program in the work folder; false when it failed.
  bool Peer(const std::string& program, const std::vector<std::string>& arguments) {
    ProcessOptions options;
    options.working_folder = sandbox_.Work();
    return RunProcess(program, arguments, options).Succeeded();
  }
};

// Packages and other kinds read here but never written, and kinds with no test:
// one line, status 2, and the file byte for byte as it was; a new file of a
// read-only kind is not made either.
TEST_F(JobStatus, KindsThatCannotDoAJobAreRefusedBeforeAnythingIsTouched) {
  const std::string work = sandbox_.Work();
  WriteFile(work + "add.txt", "to be added");
  struct Row {
    std::string job;
    std::string archive;
    std::string line;
  };
  const std::vector<Row> rows = {
      {"/a", "pkg.deb", "DEB archives can be read but not written."},
      {"/a", "pkg.rpm", "RPM archives can be read but not written."},
      {"/a", "tree.cpio", "CPIO archives can be read but not written."},
      {"/a", "old.Z", "Z archives can be read but not written."},
      {"/a", "old.arj", "ARJ archives can be read but not written."},
      {"/a", "old.rar", "RAR archives can be read but not written."},
      {"/a", "old.zoo", "ZOO archives can be read but not written."},
      {"/a", "old.pak", "PAK archives can be read but not written."},
      {"/a", "locked.czip", "need their keys, which a command-line job cannot be given."},
      {"/e", "locked.czip", "need their keys, which a command-line job cannot be given."},
      {"/t", "block.rs", "RS archives can be read but not tested."},
      {"/t", "coded.uue", "UUE archives can be read but not tested."},
      {"/t", "old.zoo", "ZOO archives can be read but not tested."},
      {"/t", "old.pak", "PAK archives can be read but not tested."},
      {"/a", "old.ace", "ACE archives can be read but not written."},
      {"/t", "old.arc", "ARC archives can be read but not tested."},
      {"/e", "old.zoo", "ZOO archives can be listed but not extracted."},
  };
  for (const Row& row : rows) {
    const std::string archive = work + row.archive;
    const std::string bytes = "stands for a " + row.archive + " archive";
    WriteFile(archive, bytes);
    std::vector<std::string> arguments = {row.job, archive};
    if (row.job == "/a") arguments.push_back(work + "add.txt");
    if (row.job == "/e") arguments.insert(arguments.begin() + 1, work + "out");
    const ProcessResult result = Run(arguments);
    EXPECT_EQ(result.exit_code, 2) << row.job << " " << row.archive;
    EXPECT_THAT(result.standard_error, ::testing::StartsWith("quarno: ")) << row.archive;
    EXPECT_THAT(result.standard_error, ::testing::EndsWith(row.line + "\n")) << row.archive;
    EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1);
    EXPECT_EQ(ReadFile(archive), bytes) << row.archive;
    DeleteFile(archive);
    if (row.job == "/a") {
      EXPECT_EQ(Run(arguments).exit_code, 2) << "new " << row.archive;
      EXPECT_FALSE(FileExists(archive)) << "new " << row.archive;
    }
  }
  EXPECT_FALSE(DirectoryExists(work + "out"));  // the refused /e made no folder
}

// A real package made by the peers: /a leaves it byte-identical, and it still
// lists and extracts.
TEST_F(JobStatus, APackageStaysWholeAfterARefusedAdd) {
  if (!Built("tar32.so")) GTEST_SKIP() << "tar32 is not built";
  if (FindProgram("cpio").empty()) GTEST_SKIP() << "cpio is not installed";
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "tree");
  WriteFile(work + "tree/inside.txt", "packed");
  ProcessOptions in_work;
  in_work.working_folder = work;
  in_work.extra_environment = {{"LC_ALL", "C"}};
  const ProcessResult made = RunProcess(
      "/bin/sh", {"-c", "find tree | cpio -o -H newc > tree.cpio 2>/dev/null"}, in_work);
  ASSERT_TRUE(made.Succeeded());
  const std::string before = ReadFile(work + "tree.cpio");
  WriteFile(work + "add.txt", "x");

  ProcessResult result = Run({"/a", work + "tree.cpio", work + "add.txt"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_THAT(result.standard_error, HasSubstr("can be read but not written"));
  EXPECT_THAT(result.standard_error, Not(HasSubstr("Operation OK")));
  EXPECT_EQ(ReadFile(work + "tree.cpio"), before);

  KeepFoldersOnAddAndExtract();
  result = Run({"/e", work + "out", work + "tree.cpio"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(ReadFile(work + "out/tree/inside.txt"), "packed");
}


// Flips a byte inside the data of the member whose text starts with `marker`.
void DamageMember(const std::string& archive, const std::string& marker) {
  std::string bytes = ReadFile(archive);
  const size_t at = bytes.find(marker);
  ASSERT_NE(at, std::string::npos) << marker;
  bytes[at + marker.size() / 2] ^= 0x55;
  WriteFile(archive, bytes);
}

// A zip made by the peer with folder entries and a stored member whose data is
// damaged: test and extract name the member (its folders with '/', as the user
// writes them) and the archive and end with 1,
// while the good members are still extracted; a test of several archives names
// the one that failed.
TEST_F(JobStatus, ADamagedZipMemberFailsTheJobAndIsNamed) {
  if (!ZipLibrariesBuilt()) GTEST_SKIP() << "the zip libraries are not built";
  if (FindProgram("zip").empty()) GTEST_SKIP() << "zip is not installed";
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "src/docs/empty");
  ForceDirectories(work + "src/d/e");
  WriteFile(work + "src/docs/good.txt", "good member");
  WriteFile(work + "src/d/e/bad.txt", "DAMAGED-MEMBER-DATA");
  ProcessOptions in_src;
  in_src.working_folder = work + "src";
  ASSERT_TRUE(RunProcess("zip", {"-qr0", work + "ok.zip", "."}, in_src).Succeeded());
  ASSERT_TRUE(CopyFile(work + "ok.zip", work + "bad.zip", true));
  DamageMember(work + "bad.zip", "DAMAGED-MEMBER-DATA");

  ProcessResult result = Run({"/t", work + "ok.zip", work + "bad.zip"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.standard_error, HasSubstr("d/e/bad.txt in " + work + "bad.zip"));
  EXPECT_THAT(result.standard_error, Not(HasSubstr("d\\e")));
  EXPECT_THAT(result.standard_error, HasSubstr("quarno: Testing " + work + "bad.zip failed."));
  EXPECT_THAT(result.standard_error, Not(HasSubstr("Testing " + work + "ok.zip failed")));
  EXPECT_THAT(result.standard_error, Not(HasSubstr("Operation OK")));
  EXPECT_EQ(Run({"/t", work + "ok.zip"}).exit_code, 0);

  // Named as the user typed it: relative names stay relative in every line.
  ProcessOptions in_work;
  in_work.working_folder = work;
  result = Run({"/t", "./ok.zip", "bad.zip"}, in_work);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.standard_error, HasSubstr("d/e/bad.txt in bad.zip"));
  EXPECT_THAT(result.standard_error, HasSubstr("quarno: Testing bad.zip failed."));
  EXPECT_THAT(result.standard_error, Not(HasSubstr(work)));
  result = Run({"/e", "out-typed", "bad.zip"}, in_work);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.standard_error, HasSubstr("quarno: Extracting bad.zip failed."));
  EXPECT_THAT(result.standard_error, Not(HasSubstr(work)));

  // A member stored by a method no reader here knows, beside a folder entry.
  if (!FindProgram("python3").empty()) {
    const std::string odd_writer =
        "import zipfile, sys\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
        "z.writestr('docs/', b'')\n"
        "z.writestr('docs/odd.bin', b'ODD-METHOD-DATA')\n"
        "z.close()\n"
        "d = bytearray(open(sys.argv[1], 'rb').read())\n"
        "for sig, at in ((b'PK\\x03\\x04', 8), (b'PK\\x01\\x02', 10)):\n"
        "    i = d.find(sig, d.find(b'docs/odd.bin') - 46)\n"
        "    while i >= 0:\n"
        "        if d[i + (30 if at == 8 else 46):].startswith(b'docs/odd.bin'): d[i + at] = 97\n"
        "        i = d.find(sig, i + 4)\n"
        "open(sys.argv[1], 'wb').write(d)\n";
    ASSERT_TRUE(RunProcess("python3", {"-c", odd_writer, work + "odd.zip"}).Succeeded());
    result = Run({"/t", work + "odd.zip"});
    EXPECT_EQ(result.exit_code, 1) << result.standard_error;
    EXPECT_THAT(result.standard_error, HasSubstr("odd.bin in " + work + "odd.zip"));
  }

  KeepFoldersOnAddAndExtract();
  result = Run({"/e", work + "out", work + "bad.zip"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.standard_error, HasSubstr("d/e/bad.txt in " + work + "bad.zip"));
  EXPECT_THAT(result.standard_error, Not(HasSubstr("d\\e")));
  EXPECT_EQ(ReadFile(work + "out/docs/good.txt"), "good member");
}

// A block of a block-sorting archive whose bytes fail their CRC names its member
// and the archive, as the user typed it; the member beside it is extracted whole
// and not named, and the job fails.
TEST_F(JobStatus, ABlockFailingItsCrcNamesItsMemberAndArchive) {
  const std::string work = sandbox_.Work();
  WriteFile(work + "good.txt", std::string(3000, 'g') + "good member");
  std::string bad;
  for (int i = 0; i < 2000; ++i) bad += std::to_string(i * 7919 % 1013) + ",";
  WriteFile(work + "bad.txt", bad);
  ProcessOptions in_work;
  in_work.working_folder = work;
  ASSERT_EQ(Run({"/a", "block.rs", "good.txt", "bad.txt"}, in_work).exit_code, 0);
  // "QZBW", then each member's blocks in order: a 20-byte record ("DATA", the CRC,
  // the stream's length, two indexes) and the stream.
  std::string archive = ReadFile(work + "block.rs");
  ASSERT_EQ(archive.compare(4, 4, "DATA"), 0);
  const size_t second = 4 + 20 + ReadLe32(archive.data() + 4 + 8);
  ASSERT_EQ(archive.compare(second, 4, "DATA"), 0);
  archive[second + 4] = char(archive[second + 4] ^ 0x5A);
  WriteFile(work + "block.rs", archive);

  const ProcessResult result = Run({"/e", "out", "block.rs"}, in_work);
  EXPECT_EQ(result.exit_code, 1) << result.standard_error;
  EXPECT_THAT(result.standard_error, HasSubstr("'bad.txt' in block.rs fails its CRC check"));
  EXPECT_THAT(result.standard_error, Not(HasSubstr("'good.txt'")));
  EXPECT_THAT(result.standard_error, Not(HasSubstr(work)));
  EXPECT_EQ(ReadFile(work + "out/good.txt"), std::string(3000, 'g') + "good member");
}

// Two files whose names differ only in case are two members; a file the user
// cannot read fails the add with its name while the others are stored; the
// archive inside the folder being added is left out of itself.
TEST_F(JobStatus, AddKeepsCaseTwinsNamesUnreadableFilesAndSkipsItself) {
  if (!ZipLibrariesBuilt()) GTEST_SKIP() << "the zip libraries are not built";
  if (FindProgram("unzip").empty()) GTEST_SKIP() << "unzip is not installed";
  if (!CanRunAsUser()) GTEST_SKIP() << "the program cannot be run as another user here";
  const std::string work = OpenFolder();
  ForceDirectories(work + "src");
  WriteFile(work + "src/x.h", "lower");
  WriteFile(work + "src/X.h", "upper");
  WriteFile(work + "src/secret.txt", "not for the user");
  ::chmod((work + "src/secret.txt").c_str(), ::geteuid() == 0 ? 0600 : 0000);
  ::chmod((work + "src").c_str(), 0777);
  KeepFoldersOnAddAndExtract();

  ProcessResult result = RunAsUser({"/a", work + "src/all.zip", work + "src"});
  EXPECT_EQ(result.exit_code, 1) << result.standard_error;
  EXPECT_THAT(result.standard_error, HasSubstr("Cannot read " + work + "src/secret.txt"));
  EXPECT_THAT(result.standard_error, Not(HasSubstr("Operation OK")));
  // Again, now that the archive lies in the folder it is made of.
  result = RunAsUser({"/a", work + "src/all.zip", work + "src"});
  EXPECT_EQ(result.exit_code, 1) << result.standard_error;

  const ProcessResult listed = RunProcess("unzip", {"-Z1", work + "src/all.zip"});
  std::vector<std::string> names;
  std::istringstream lines(listed.standard_output);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("x.h", "X.h"));
}

// A fifo and a socket met while walking a folder are named as not added and fail
// the add, whatever the kind; every plain file (and a file reached through a link)
// is still stored, and the failed job never says it went well.
TEST_F(JobStatus, AFolderAddNamesTheFifosAndSocketsItLeavesOut) {
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "d/sub");
  WriteFile(work + "d/a.txt", "a");
  WriteFile(work + "d/sub/b.txt", "b");
  ASSERT_EQ(::symlink("a.txt", (work + "d/link.txt").c_str()), 0);
  // A link that leads nowhere holds nothing to add and is named too.
  ASSERT_EQ(::symlink("nowhere.txt", (work + "d/sub/gone.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo((work + "d/sub/pipe").c_str(), 0644), 0);
  if (!Peer("python3", {"-c", "import socket; socket.socket(socket.AF_UNIX).bind('d/sock')"}))
    GTEST_SKIP() << "no python here to make a socket";
  KeepFoldersOnAddAndExtract();

  struct Kind {
    std::string extension;
    std::string library;  // writes the kind
    std::vector<std::string> lister;  // a peer listing the archive named last
  };
  const std::vector<Kind> kinds = {
      {"zip", "zipdll.so", {"unzip", "-Z1"}},
      {"tgz", "tar32.so", {"bsdtar", "-tf"}},
      {"lzh", "unlha32.so", {"lhasa", "l"}},
      {"cab", "cabinet_writer.so", {"cabextract", "-l"}},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.extension);
    if (!Built(kind.library) || FindProgram(kind.lister[0]).empty()) continue;
    const std::string archive = work + "d." + kind.extension;
    // A link to the archive being made leads nowhere until it is made: it is
    // the archive itself, passed by without a word.
    const std::string self = work + "d/self." + kind.extension;
    ASSERT_EQ(::symlink(("../d." + kind.extension).c_str(), self.c_str()), 0);
    const ProcessResult result = Run({"/a", archive, work + "d"});
    ::unlink(self.c_str());
    EXPECT_EQ(result.exit_code, 1) << result.standard_error;
    for (const std::string special : {"d/sock", "d/sub/pipe"}) {
      EXPECT_THAT(result.standard_error,
                  HasSubstr("Cannot read " + work + special + " (not a plain file); it is not added."));
    }
    EXPECT_THAT(result.standard_error, HasSubstr("Cannot read " + work +
                                                 "d/sub/gone.txt (a link that leads nowhere); it "
                                                 "is not added."));
    EXPECT_THAT(result.standard_error, Not(HasSubstr("self.")));
    EXPECT_THAT(result.standard_error, HasSubstr("Adding to " + archive + " failed."));
    EXPECT_THAT(result.standard_error, Not(HasSubstr("Operation OK")));

    std::vector<std::string> lister(kind.lister.begin() + 1, kind.lister.end());
    lister.push_back(archive);
    const ProcessResult listed = RunProcess(kind.lister[0], lister);
    ASSERT_TRUE(listed.Succeeded()) << listed.standard_error;
    for (const char* stored : {"a.txt", "link.txt", "sub/b.txt"}) {
      EXPECT_THAT(listed.standard_output, HasSubstr(stored));
    }
    EXPECT_THAT(listed.standard_output, Not(HasSubstr("pipe")));
    EXPECT_THAT(listed.standard_output, Not(HasSubstr("sock")));
    EXPECT_THAT(listed.standard_output, Not(HasSubstr("gone")));
    EXPECT_THAT(listed.standard_output, Not(HasSubstr("self.")));
  }
}

// A job over two archives where one fails says no "Operation OK" for the other:
// the job as a whole did not go well.
TEST_F(JobStatus, AJobWithAFailedArchiveNeverSaysOperationOk) {
  if (!Built("tar32.so")) GTEST_SKIP() << "no tar library";
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "src");
  WriteFile(work + "src/one.txt", std::string(5000, '1'));
  WriteFile(work + "src/two.txt", std::string(5000, '2'));
  ASSERT_TRUE(Peer("tar", {"-czf", "good.tgz", "-C", "src", "."}));
  const std::string good = ReadFile(work + "good.tgz");
  WriteFile(work + "cut.tgz", good.substr(0, good.size() / 2));

  const std::vector<std::vector<std::string>> jobs = {
      {"/t", work + "good.tgz", work + "cut.tgz"},
      {"/e", work + "out/", work + "good.tgz", work + "cut.tgz"},
  };
  for (const auto& job : jobs) {
    SCOPED_TRACE(job[0]);
    const ProcessResult result = Run(job);
    EXPECT_EQ(result.exit_code, 1) << result.standard_error;
    EXPECT_THAT(result.standard_error, HasSubstr("cut.tgz"));
    EXPECT_THAT(result.standard_error, Not(HasSubstr("Operation OK")));
  }
}

// Partial copies that killed runs of ours left beside an archive carry the
// archive's name and ours; the next add to it sweeps those of dead runs and
// keeps those of a run that still goes on.
TEST_F(JobStatus, TheNextAddSweepsTempFilesOfDeadRuns) {
  if (!ZipLibrariesBuilt()) GTEST_SKIP() << "the zip libraries are not built";
  const std::string work = sandbox_.Work();
  char host_name[256] = {};
  ::gethostname(host_name, sizeof host_name - 1);
  std::string host = host_name;
  for (char& c : host) {
    if (c == '/' || c == '-') c = '_';
  }
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);  // its id now names no process
  WriteFile(work + "add.txt", "added");
  std::vector<std::string> archives = {"a.zip"};
  if (Built("tar32.so")) archives.push_back("a.tgz");
  for (const std::string& archive : archives) {
    const std::string dead = work + archive + ".quarno-" + host + "-" + std::to_string(child) +
                             "-0badf00d.tmp";
    const std::string alive = work + archive + ".quarno-" + host + "-" +
                              std::to_string(::getpid()) + "-0badf00d.tmp";
    WriteFile(dead, "partial copy of a killed run");
    WriteFile(alive, "partial copy of a run still going");
    const ProcessResult result = Run({"/a", work + archive, work + "add.txt"});
    EXPECT_EQ(result.exit_code, 0) << archive << ": " << result.standard_error;
    EXPECT_FALSE(FileExists(dead)) << archive;
    EXPECT_TRUE(FileExists(alive)) << archive;
  }
}

// An add killed half-way leaves its partial copy under a visible name of ours
// beside the archive, which stays as it was; the next add sweeps the copy.
TEST_F(JobStatus, AKilledAddLeavesANamedCopyThatTheNextAddSweeps) {
  if (!ZipLibrariesBuilt()) GTEST_SKIP() << "the zip libraries are not built";
  const std::string work = sandbox_.Work();
  WriteFile(work + "small.txt", "small");
  ASSERT_EQ(Run({"/a", work + "a.zip", work + "small.txt"}).exit_code, 0);
  const std::string before = ReadFile(work + "a.zip");
  {
    // Data that does not compress keeps the add busy long enough to be caught.
    std::string noise(96 << 20, '\0');
    uint64_t x = 88172645463325252ull;
    for (char& c : noise) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      c = static_cast<char>(x);
    }
    WriteFile(work + "big.bin", noise);
  }
  ForceDirectories(sandbox_.Root() + "tmp");
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("TMPDIR", (sandbox_.Root() + "tmp").c_str(), 1);
    ::execl(program_.c_str(), program_.c_str(), "/a", (work + "a.zip").c_str(),
            (work + "big.bin").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  auto leftovers = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work)) {
      const std::string name = entry.path().filename();
      if (name.rfind("a.zip", 0) == 0 && name != "a.zip") names.push_back(name);
    }
    return names;
  };
  bool caught = false;
  for (int i = 0; i < 2000 && !caught; ++i) {
    caught = !leftovers().empty();
    if (!caught) ::usleep(2000);
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!caught) GTEST_SKIP() << "the add ended before it could be stopped";
  const std::vector<std::string> left = leftovers();
  ASSERT_FALSE(left.empty());
  for (const std::string& name : left) {
    EXPECT_EQ(name.rfind("a.zip.quarno-", 0), 0u) << name;  // visible, and ours
  }
  EXPECT_EQ(ReadFile(work + "a.zip"), before);

  DeleteFile(work + "big.bin");
  const ProcessResult result = Run({"/a", work + "a.zip", work + "small.txt"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_TRUE(leftovers().empty()) << ::testing::PrintToString(leftovers());
}

// x.h and X.h go into every kind written here and both come back out.
TEST_F(JobStatus, CaseTwinsRoundTripThroughEveryWritableKind) {
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "src");
  WriteFile(work + "src/x.h", "lower");
  WriteFile(work + "src/X.h", "upper");
  std::vector<std::string> kinds = {"rs", "cab"};
  if (ZipLibrariesBuilt()) kinds.push_back("zip");
  if (Built("tar32.so")) {
    kinds.push_back("tar");
    kinds.push_back("tgz");
    if (Built("bz2lib.so")) kinds.push_back("tbz");
  }
  for (const std::string& kind : kinds) {
    const std::string archive = work + "twins." + kind;
    ProcessResult result = Run({"/a", archive, work + "src"});
    ASSERT_EQ(result.exit_code, 0) << kind << ": " << result.standard_error;
    const std::string out = work + "out-" + kind + "/";
    result = Run({"/e", out, archive});
    EXPECT_EQ(result.exit_code, 0) << kind << ": " << result.standard_error;
    EXPECT_EQ(ReadFile(out + "x.h"), "lower") << kind;
    EXPECT_EQ(ReadFile(out + "X.h"), "upper") << kind;
  }
}

}  // namespace
}  // namespace quarno
