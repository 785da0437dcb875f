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

class JobOwnFiles : public testing::ProgramTest {};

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
