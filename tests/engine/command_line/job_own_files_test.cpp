// What one extraction job writes is its own: no later member of the job (of
// another archive, or a second member of one name in one archive) replaces it,
// with folders or without; and a member's file stands under its name only once
// whole, so a job killed half way leaves nothing there that looks like it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/command_line/program_fixture.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ReadFile;
using testing::WriteFile;

// An archive kind a peer makes from d/note.txt in a folder.
struct PeerKind {
  const char* extension;
  const char* library;
  const char* peer;
  std::vector<std::string> (*arguments)(const std::string& archive);
};

const PeerKind kKinds[] = {
    {".zip", "unzdll.so", "zip",
     [](const std::string& a) { return std::vector<std::string>{"-qr", a, "d"}; }},
    {".lzh", "unlha32.so", "jlha",
     [](const std::string& a) { return std::vector<std::string>{"aq", a, "d/note.txt"}; }},
    {".tgz", "tar32.so", "tar",
     [](const std::string& a) { return std::vector<std::string>{"czf", a, "d"}; }},
    {".cab", nullptr, "gcab",
     [](const std::string& a) { return std::vector<std::string>{"-c", a, "d/note.txt"}; }},
};

class JobOwnFiles : public testing::ProgramTest {
 protected:
  void Folders(bool on) {
    if (on) {
      // As a fresh install finds it: nothing stored, folders kept.
      fs::remove(sandbox_.StoreFolder() + "current_user.reg");
      return;
    }
    RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Config", "False",
                   "ExtractUsePath_Checked");
  }
  // One archive of each kind here, in `folder`, named "<n>-<kind>": each holds
  // d/note.txt saying which archive it came from. The paths, in that order.
  std::vector<std::string> Archives(const std::string& folder) {
    std::vector<std::string> made;
    for (const PeerKind& kind : kKinds) {
      if (kind.library && !Built(kind.library)) continue;
      const std::string name = std::to_string(made.size() + 1) + "-" + (kind.extension + 1);
      const std::string tree = sandbox_.Work() + "tree-" + name + "/";
      WriteFile(tree + "d/note.txt", "from " + name);
      const std::string archive = folder + name + kind.extension;
      ForceDirectories(folder);
      if (Peer(kind.peer, kind.arguments(archive), tree)) made.push_back(archive);
    }
    return made;
  }
};

// /e and /c over a zip, an LHA archive, a tarball and a cabinet made by the peers,
// each with d/note.txt: the first archive's file stays, each later one is named
// with it and the job fails. A file that was there before the job is replaced, as
// these jobs always overwrite.
TEST_F(JobOwnFiles, NoArchiveOfAJobReplacesAnotherOnesFile) {
  const struct {
    const char* job;
    bool folders;
  } rows[] = {{"/e", true}, {"/e", false}, {"/c", true}, {"/c", false}};
  int row_number = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.job) + (row.folders ? " with folders" : " without folders"));
    const std::string pack = sandbox_.Work() + "pack" + std::to_string(++row_number) + "/";
    const std::vector<std::string> archives = Archives(pack);
    if (archives.size() < 2 || fs::path(archives[0]).extension() != ".zip" ||
        fs::path(archives[1]).extension() != ".lzh") {
      GTEST_SKIP() << "the zip and LHA roads are not both here";
    }
    Folders(row.folders);
    const bool to_folder = std::string(row.job) == "/e";
    const std::string out = to_folder ? sandbox_.Work() + "out" + std::to_string(row_number) + "/"
                                      : pack;
    const std::string note = out + (row.folders ? "d/note.txt" : "note.txt");
    WriteFile(note, "there before the job");
    std::vector<std::string> arguments = {row.job};
    if (to_folder) arguments.push_back(out);
    arguments.insert(arguments.end(), archives.begin(), archives.end());

    const ProcessResult result = Run(arguments);
    EXPECT_EQ(result.exit_code, 1) << result.standard_error;
    EXPECT_EQ(ReadFile(note), "from 1-zip");
    for (size_t i = 1; i < archives.size(); ++i) {
      EXPECT_THAT(result.standard_error,
                  AllOf(HasSubstr("d/note.txt in " + archives[i] + " is not extracted"),
                        HasSubstr("extracted from d/note.txt in " + archives[0])))
          << archives[i];
    }
    const std::set<std::string> expected =
        row.folders ? std::set<std::string>{"d", "d/note.txt"} : std::set<std::string>{"note.txt"};
    if (to_folder) EXPECT_EQ(TreeUnder(out), expected);
  }
}

// /c puts the files beside the first archive; the refusal names that folder as
// the user typed the archives, in a folder or in the working one.
TEST_F(JobOwnFiles, ExtractHereNamesTheFolderAsTyped) {
  const std::string work = sandbox_.Work();
  const std::vector<std::string> archives = Archives(work + "typed/");
  if (archives.size() < 2) GTEST_SKIP() << "fewer than two kinds can be made here";
  ProcessOptions in_work;
  in_work.working_folder = work;
  const struct {
    std::string folder;  // where the job runs
    std::string typed;   // the archives' folder as typed
  } rows[] = {{work, "typed/"}, {work + "typed/", ""}};
  for (const auto& row : rows) {
    SCOPED_TRACE("archives typed in \"" + row.typed + "\"");
    fs::remove_all(work + "typed/d");
    in_work.working_folder = row.folder;
    std::vector<std::string> arguments = {"/c"};
    for (const std::string& archive : archives) {
      arguments.push_back(row.typed + fs::path(archive).filename().string());
    }
    const ProcessResult result = Run(arguments, in_work);
    EXPECT_EQ(result.exit_code, 1) << result.standard_error;
    const std::string shown = row.typed.empty() ? "./" : row.typed;
    EXPECT_THAT(result.standard_error, HasSubstr("it would replace " + shown + "d/note.txt, extracted from"));
    EXPECT_THAT(result.standard_error, Not(HasSubstr(work)));
  }
}

// One archive holding one name twice. A zip's second entry is refused by name and
// the first stays (with folders and without); a tarball's later copy of a path is
// that path's update, appended by the peer's own update, and takes its place.
TEST_F(JobOwnFiles, OneNameTwiceInOneArchive) {
  if (!ZipLibrariesBuilt() || !Built("tar32.so") || !Have({"zip", "tar"})) {
    GTEST_SKIP() << "the zip or tar road is not here";
  }
  const std::string work = sandbox_.Work();
  WriteFile(work + "src/d/x", "first copy");
  WriteFile(work + "src/d/y", "other copy");
  ASSERT_TRUE(Peer("zip", {"-q", work + "twice.zip", "d/x", "d/y"}, work + "src"));
  // The second entry renamed to the first one's name, in its local and central
  // headers alike: the names are the only bytes "d/y" stands in.
  std::string bytes = ReadFile(work + "twice.zip");
  for (size_t at = bytes.find("d/y"); at != std::string::npos; at = bytes.find("d/y", at)) {
    bytes.replace(at, 3, "d/x");
  }
  WriteFile(work + "twice.zip", bytes);
  ASSERT_TRUE(Peer("tar", {"cf", work + "updated.tar", "d/x"}, work + "src"));
  WriteFile(work + "src/d/x", "updated copy");
  ASSERT_TRUE(Peer("tar", {"rf", work + "updated.tar", "d/x"}, work + "src"));

  const struct {
    const char* archive;
    bool folders;
    int exit_code;
    const char* kept;
  } rows[] = {
      {"twice.zip", true, 1, "first copy"},
      {"twice.zip", false, 1, "first copy"},
      {"updated.tar", true, 0, "updated copy"},
      {"updated.tar", false, 0, "updated copy"},
  };
  int row_number = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.archive) + (row.folders ? " with folders" : " without folders"));
    Folders(row.folders);
    const std::string out = work + "out" + std::to_string(++row_number) + "/";
    const ProcessResult result = Run({"/e", out, work + row.archive});
    EXPECT_EQ(result.exit_code, row.exit_code) << result.standard_error;
    EXPECT_EQ(ReadFile(out + (row.folders ? "d/x" : "x")), row.kept);
    if (row.exit_code != 0) {
      EXPECT_THAT(result.standard_error,
                  AllOf(HasSubstr("d/x in " + work + row.archive), HasSubstr("would replace")));
    }
  }
}

// The names in a folder, hidden ones too.
std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.insert(entry.path().filename());
  }
  return names;
}

// The bytes written so far of the big member: under its own name or one of ours.
std::uintmax_t BytesWritten(const std::string& folder) {
  std::uintmax_t most = 0;
  std::error_code error;
  for (const std::string& name : Entries(folder)) {
    if (name.rfind("big.bin", 0) != 0) continue;
    most = std::max(most, fs::file_size(folder + name, error));
  }
  return most;
}

// /e of a big member killed a moment in (by SIGKILL, or SIGTERM as a logout sends
// it): nothing stands under the member's name; what the run left under a name of
// ours goes at the next extraction into the folder.
TEST_F(JobOwnFiles, AKilledExtractionLeavesNoCutShortFile) {
  const std::string work = sandbox_.Work();
  // Large enough that the run is still writing when it is killed.
  constexpr std::size_t kSize = 160u << 20;
  WriteFile(work + "src/big.bin", testing::NoiseBytes(kSize));
  WriteFile(work + "small/small.txt", "small");
  const struct {
    const char* archive;
    const char* library;
    std::vector<std::string> make;
    int signal;
  } rows[] = {
      {"big.zip", "unzdll.so", {"zip", "-q0", work + "big.zip", "big.bin"}, SIGKILL},
      {"big.tgz", "tar32.so", {"tar", "-I", "gzip -1", "-cf", work + "big.tgz", "big.bin"},
       SIGKILL},
      {"big.zip", "unzdll.so", {"zip", "-q0", work + "big.zip", "big.bin"}, SIGTERM},
  };
  ASSERT_TRUE(ZipLibrariesBuilt() && Have({"zip", "tar", "gzip"}));
  ASSERT_TRUE(Peer("zip", {"-q", work + "small.zip", "small.txt"}, work + "small"));
  int row_number = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.archive) + " killed by " + strsignal(row.signal));
    if (!Built(row.library)) continue;
    if (!FileExists(work + row.archive)) {
      ASSERT_TRUE(Peer(row.make[0], {row.make.begin() + 1, row.make.end()}, work + "src"));
    }
    const std::string out = work + "out" + std::to_string(++row_number) + "/";
    const pid_t run = Start({"/e", out, work + row.archive});
    ASSERT_GT(run, 0);
    // Killed once a good part of the member is written, long before its end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (BytesWritten(out) < (8u << 20) && ::waitpid(run, nullptr, WNOHANG) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    const std::uintmax_t written = BytesWritten(out);
    ::kill(run, row.signal);
    ::waitpid(run, nullptr, 0);
    ASSERT_GE(written, 8u << 20) << "the run ended before it was killed";
    ASSERT_LT(written, kSize) << "the run ended before it was killed";

    EXPECT_FALSE(FileExists(out + "big.bin")) << "a cut-short file under the member's name";
    const std::set<std::string> left = Entries(out);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_THAT(*left.begin(), AllOf(HasSubstr("big.bin.quarno-"), HasSubstr(".tmp")));

    const ProcessResult next = Run({"/e", out, work + "small.zip"});
    EXPECT_EQ(next.exit_code, 0) << next.standard_error;
    EXPECT_EQ(Entries(out), std::set<std::string>{"small.txt"}) << "the leftover is swept";
  }
}

}  // namespace
}  // namespace quarno
