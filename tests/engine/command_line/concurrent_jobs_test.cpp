// Runs of the program that meet on one archive: two jobs adding to it at once,
// a job that finds another run holding it, and the job after a run that was
// killed while it rewrote the archive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/base/archive_lock.hpp"
#include "platform/base/temp_beside.hpp"
#include "tests/engine/command_line/program_fixture.hpp"
#include "tests/support/noise_bytes.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ReadFile;
using testing::WriteFile;

struct Kind {
  std::string extension;
  std::string library;  // "" when built into the program
};

const Kind kKinds[] = {
    {"zip", "zipdll.so"}, {"tar", "tar32.so"}, {"tgz", "tar32.so"},
    {"cab", "cabinet_writer.so"}, {"rs", ""},
};

class ConcurrentJobs : public testing::ProgramTest {
 protected:
  bool Writable(const Kind& kind) const { return kind.library.empty() || Built(kind.library); }

  // The names of the files the archive gives back.
  std::set<std::string> Members(const std::string& archive) {
    const std::string out = sandbox_.Root() + "out/";
    fs::remove_all(out);
    const ProcessResult extracted = Run({"/e", out, archive});
    EXPECT_EQ(extracted.exit_code, 0) << archive << ": " << extracted.standard_error;
    std::set<std::string> names;
    if (fs::exists(out)) {
      for (const auto& entry : fs::directory_iterator(out)) names.insert(entry.path().filename());
    }
    fs::remove_all(out);
    return names;
  }

  static std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    if (fs::exists(folder)) {
      for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    }
    return names;
  }

  std::string Temp() { return sandbox_.Root() + "tmp/"; }
};

// Both jobs end well and both files land: the second waits for the first
// instead of building on the same old archive. Nothing of either is left.
TEST_F(ConcurrentJobs, TwoJobsAddingToOneArchiveBothLand) {
  const std::string work = sandbox_.Work();
  WriteFile(work + "base.txt", "there first");
  WriteFile(work + "one.txt", "from the first job");
  WriteFile(work + "two.txt", "from the second job");
  for (const Kind& kind : kKinds) {
    if (!Writable(kind)) continue;
    // Each round is a new race; one alone may well end in the right order.
    for (int round = 0; round < 3; ++round) {
      const std::string archive = work + "a." + kind.extension;
      fs::remove(archive);
      ASSERT_EQ(Run({"/a", archive, work + "base.txt"}).exit_code, 0) << archive;
      auto first = std::async(std::launch::async, [&] { return Run({"/a", archive, work + "one.txt"}); });
      auto second = std::async(std::launch::async, [&] { return Run({"/a", archive, work + "two.txt"}); });
      const ProcessResult one = first.get();
      const ProcessResult two = second.get();
      EXPECT_EQ(one.exit_code, 0) << archive << ": " << one.standard_error;
      EXPECT_EQ(two.exit_code, 0) << archive << ": " << two.standard_error;
      EXPECT_EQ(Members(archive), (std::set<std::string>{"base.txt", "one.txt", "two.txt"}))
          << archive << " round " << round;
      EXPECT_EQ(Entries(work), (std::set<std::string>{"a." + kind.extension, "base.txt", "one.txt",
                                                      "two.txt"}));
      EXPECT_EQ(Entries(Temp()), std::set<std::string>{});
    }
    fs::remove(work + "a." + kind.extension);
  }
}

// What a job does when it finds the archive held: it waits and then adds, or,
// when the wait is over first, fails naming the archive and leaves it as it
// was. A lock file nobody holds any more stops nobody.
TEST_F(ConcurrentJobs, AJobFindingTheArchiveHeldWaitsOrFails) {
  if (!ZipLibrariesBuilt()) GTEST_SKIP() << "the zip libraries are not built";
  const std::string work = sandbox_.Work();
  const std::string archive = work + "a.zip";
  WriteFile(work + "base.txt", "there first");
  WriteFile(work + "new.txt", "added while another run held the archive");
  struct Row {
    std::string name;
    bool held;                 // this test holds the lock while the job runs
    std::string wait_seconds;  // "" for the program's own wait
    int status;
  };
  const Row rows[] = {
      {"held, then let go", true, "", 0},
      {"held past the wait", true, "0", 1},
      {"a lock file left by a killed run", false, "0", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(archive);
    ASSERT_EQ(Run({"/a", archive, work + "base.txt"}).exit_code, 0);
    const std::string before = ReadFile(archive);
    TArchiveLock lock;
    if (row.held) {
      ASSERT_EQ(lock.Acquire(archive, std::chrono::milliseconds(0)), TArchiveLock::Outcome::kHeld);
    } else {
      WriteFile(ArchiveLockName(archive), "");
    }

    // The job's words as they come: the wait is seen before the lock goes.
    std::mutex mutex;
    std::condition_variable changed;
    std::string said;
    ProcessOptions options;
    options.output = OutputMode::kCaptureMerged;
    if (!row.wait_seconds.empty()) {
      options.extra_environment = {{"QUARNO_LOCK_WAIT_SECONDS", row.wait_seconds}};
    }
    options.on_standard_output = [&](std::string_view block) {
      std::lock_guard<std::mutex> guard(mutex);
      said.append(block);
      changed.notify_all();
    };
    auto job = std::async(std::launch::async, [&] { return Run({"/a", archive, work + "new.txt"}, options); });
    if (row.held && row.status == 0) {
      std::unique_lock<std::mutex> guard(mutex);
      ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(30), [&] {
        return said.find("Waiting for another job to finish with " + archive) != std::string::npos;
      })) << said;
      guard.unlock();
      EXPECT_EQ(ReadFile(archive), before) << "changed while held";
      lock.Release();
    }
    const ProcessResult result = job.get();
    lock.Release();
    EXPECT_EQ(result.exit_code, row.status) << result.standard_output;
    if (row.status == 0) {
      EXPECT_EQ(Members(archive), (std::set<std::string>{"base.txt", "new.txt"}));
    } else {
      EXPECT_THAT(result.standard_output,
                  HasSubstr("Cannot change " + archive + ": another job is changing it"));
      EXPECT_EQ(ReadFile(archive), before);
    }
    EXPECT_EQ(Entries(work), (std::set<std::string>{"a.zip", "base.txt", "new.txt"}));
  }
}

// The lock file lies beside the archive while a job adds: a folder that holds
// the archive goes in without either.
TEST_F(ConcurrentJobs, AddingTheArchivesOwnFolderLeavesOutItsLock) {
  const std::string work = sandbox_.Work();
  WriteFile(work + "x.txt", "the only member");
  for (const Kind& kind : kKinds) {
    if (!Writable(kind)) continue;
    const std::string archive = work + "a." + kind.extension;
    ASSERT_EQ(Run({"/a", archive, work + "x.txt"}).exit_code, 0) << archive;
    const ProcessResult again = Run({"/a", archive, sandbox_.Work()});
    EXPECT_EQ(again.exit_code, 0) << archive << ": " << again.standard_error;
    EXPECT_EQ(Members(archive), std::set<std::string>{"x.txt"}) << archive;
    fs::remove(archive);
  }
}

// A run killed while it rewrote the archive leaves its copy beside the archive
// and its temp folder; the next job on the archive takes both away (and still
// does its own work). Only copies of ours, of runs that are gone, are taken.
TEST_F(ConcurrentJobs, AKilledRewriteIsSweptByTheNextJob) {
  const std::string work = sandbox_.Work();
  WriteFile(work + "base.txt", "there first");
  WriteFile(work + "small.txt", "added by the next job");
  // Large enough that the run is still writing when it is killed.
  WriteFile(work + "big.bin", testing::NoiseBytes(24 << 20));
  for (const Kind& kind : kKinds) {
    if (!Writable(kind)) continue;
    const std::string archive = work + "a." + kind.extension;
    SCOPED_TRACE(archive);
    ASSERT_EQ(Run({"/a", archive, work + "base.txt"}).exit_code, 0);
    const std::set<std::string> folder_before = Entries(work);
    const std::set<std::string> temp_before = Entries(Temp());

    // The run is killed once it has begun to leave files about. It runs as
    // Run() runs the program, but here its process id is known.
    std::vector<std::string> environment = {"TMPDIR=" + Temp()};
    for (char** variable = environ; *variable != nullptr; ++variable) {
      const std::string text = *variable;
      const std::string name = text.substr(0, text.find('='));
      if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM" &&
          name != "TMPDIR")
        environment.push_back(text);
    }
    const std::vector<std::string> arguments = {program_, "/a", archive, work + "big.bin"};
    std::vector<char*> argv;
    std::vector<char*> envp;
    for (const std::string& text : arguments) argv.push_back(const_cast<char*>(text.c_str()));
    for (const std::string& text : environment) envp.push_back(const_cast<char*>(text.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const pid_t run = ::fork();
    if (run == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::execve(program_.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto started_writing = [&] {
      for (const std::string& name : Entries(work)) {
        if (!folder_before.count(name) && name != "a." + kind.extension + ".quarno-lock") return true;
      }
      return false;
    };
    while (!started_writing() && ::waitpid(run, nullptr, WNOHANG) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    ::kill(run, SIGKILL);
    ::waitpid(run, nullptr, 0);
    ASSERT_TRUE(started_writing()) << "the run ended before it was killed";

    const ProcessResult next = Run({"/a", archive, work + "small.txt"});
    EXPECT_EQ(next.exit_code, 0) << next.standard_error;
    EXPECT_EQ(Entries(work), folder_before);
    EXPECT_EQ(Entries(Temp()), temp_before);
    EXPECT_EQ(Members(archive), (std::set<std::string>{"base.txt", "small.txt"}));
    fs::remove(archive);
  }
}

// The kinds a rewrite is tested on by name: those above and LHA.
std::vector<Kind> KindsWithLha() {
  std::vector<Kind> kinds(std::begin(kKinds), std::end(kKinds));
  kinds.push_back({"lzh", "unlha32.so"});
  return kinds;
}

// Something planted at the lock's name (a folder, a pipe, a link) must not let
// three jobs rewrite the archive unlocked, each from the same old archive: a
// job that ends well has its member in, and one that cannot lock fails naming
// the lock and why. Here none can lock: all fail and the archive stays.
TEST_F(ConcurrentJobs, ALockNamePlantedByAnotherNeverLetsJobsThroughUnlocked) {
  const std::string work = sandbox_.Work();
  WriteFile(work + "base.txt", "there first");
  const std::string names[] = {"one.txt", "two.txt", "three.txt"};
  for (const std::string& name : names) WriteFile(work + name, "from the job adding " + name);
  const struct {
    std::string what;
    std::string said;
    std::function<void(const std::string&)> plant;
  } plants[] = {
      {"folder", "is a folder", [](const std::string& lock) { ForceDirectories(lock); }},
      {"pipe", "is a pipe", [](const std::string& lock) { ::mkfifo(lock.c_str(), 0600); }},
      {"link", "is a symbolic link",
       [&](const std::string& lock) { ::symlink((work + "elsewhere").c_str(), lock.c_str()); }},
  };
  for (const Kind& kind : KindsWithLha()) {
    if (!Writable(kind)) continue;
    for (const auto& plant : plants) {
      const std::string archive = work + "a." + kind.extension;
      SCOPED_TRACE(archive + " with a " + plant.what);
      ASSERT_EQ(Run({"/a", archive, work + "base.txt"}).exit_code, 0);
      const std::string before = ReadFile(archive);
      const std::string lock = ArchiveLockName(archive);
      plant.plant(lock);
      std::vector<std::future<ProcessResult>> jobs;
      for (const std::string& name : names) {
        jobs.push_back(std::async(std::launch::async, [&, name] {
          ProcessOptions options;
          options.output = OutputMode::kCaptureMerged;
          return Run({"/a", archive, work + name}, options);
        }));
      }
      for (auto& job : jobs) {
        const ProcessResult result = job.get();
        EXPECT_EQ(result.exit_code, 1) << result.standard_output;
        EXPECT_THAT(result.standard_output,
                    HasSubstr("Cannot change " + archive + ": its lock " + lock + " " + plant.said));
      }
      EXPECT_EQ(ReadFile(archive), before);
      EXPECT_FALSE(fs::exists(work + "elsewhere"));
      fs::remove_all(lock);
      EXPECT_EQ(Entries(work), (std::set<std::string>{"a." + kind.extension, "base.txt", "one.txt",
                                                      "two.txt", "three.txt"}));
      fs::remove(archive);
    }
  }
}

// In a folder everybody writes, a lock file another user left readable only to
// himself: the job cannot open it, so it fails naming it, and the archive stays.
TEST_F(ConcurrentJobs, AnotherUsersPrivateLockFileStopsTheJob) {
  if (!ZipLibrariesBuilt()) GTEST_SKIP() << "the zip libraries are not built";
  if (::geteuid() != 0 || !CanRunAsUser()) GTEST_SKIP() << "needs root to act as two users";
  const std::string shared = OpenFolder();
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string archive = shared + "a.zip";
  WriteFile(shared + "base.txt", "there first");
  WriteFile(shared + "new.txt", "added past a lock file of another user");
  ASSERT_EQ(RunAsUser({"/a", archive, shared + "base.txt"}).exit_code, 0);
  const std::string before = ReadFile(archive);
  WriteFile(ArchiveLockName(archive), "");
  ASSERT_EQ(::chmod(ArchiveLockName(archive).c_str(), 0600), 0);
  const ProcessResult result = RunAsUser({"/a", archive, shared + "new.txt"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.standard_output + result.standard_error,
              HasSubstr("its lock " + ArchiveLockName(archive) + " cannot be opened"));
  EXPECT_EQ(ReadFile(archive), before);
}

// An archive reached through a link (from another folder, relative, through a
// second link) is rewritten where the link leads: the link stays a link and
// the file it names gets the member. A run holding the file's own name holds
// the link's writers off too.
TEST_F(ConcurrentJobs, AnArchiveBehindALinkIsRewrittenWhereTheLinkLeads) {
  const std::string work = sandbox_.Work();
  WriteFile(work + "base.txt", "there first");
  WriteFile(work + "new.txt", "added through the link");
  WriteFile(work + "held.txt", "never added while the file is held");
  ForceDirectories(work + "real");
  ForceDirectories(work + "links");
  for (const Kind& kind : KindsWithLha()) {
    if (!Writable(kind)) continue;
    const std::string archive = work + "real/a." + kind.extension;
    const std::string link = work + "links/l." + kind.extension;
    const std::string chain = work + "links/chain." + kind.extension;
    const std::string text = "../real/a." + kind.extension;
    SCOPED_TRACE(link);
    ASSERT_EQ(Run({"/a", archive, work + "base.txt"}).exit_code, 0);
    ASSERT_EQ(::symlink(text.c_str(), link.c_str()), 0);
    ASSERT_EQ(::symlink(("l." + kind.extension).c_str(), chain.c_str()), 0);

    const ProcessResult added = Run({"/a", chain, work + "new.txt"});
    EXPECT_EQ(added.exit_code, 0) << added.standard_output << added.standard_error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_symlink(chain));
    EXPECT_EQ(fs::read_symlink(link).string(), text);
    EXPECT_EQ(Members(archive), (std::set<std::string>{"base.txt", "new.txt"}));

    TArchiveLock lock;
    ASSERT_EQ(lock.Acquire(archive, std::chrono::milliseconds(0)), TArchiveLock::Outcome::kHeld);
    const ProcessResult held =
        RunWith({"QUARNO_LOCK_WAIT_SECONDS=0"}, {"/a", link, work + "held.txt"});
    EXPECT_EQ(held.exit_code, 1);
    lock.Release();
    EXPECT_EQ(Members(archive), (std::set<std::string>{"base.txt", "new.txt"}));
    EXPECT_EQ(Entries(work + "links"),
              (std::set<std::string>{"l." + kind.extension, "chain." + kind.extension}));
    EXPECT_EQ(Entries(work + "real"), std::set<std::string>{"a." + kind.extension});
    fs::remove(link);
    fs::remove(chain);
    fs::remove(archive);
  }
}

// "sx/../a.zip" with sx a link to a folder leads, for the system, to the file
// beside the folder the link leads to, not to one beside the link. Making it,
// adding to it again (its lock, its copy beside it and the rename) and
// extracting into "sx/../out" all go where open() goes, and the messages keep
// the name as typed. Files named so are added from there too.
TEST_F(ConcurrentJobs, APathClimbingOutOfALinkGoesWhereTheSystemTakesIt) {
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "far/in");
  WriteFile(work + "base.txt", "there first");
  WriteFile(work + "far/more.txt", "beside the folder the link leads to");
  ASSERT_EQ(::symlink("far/in", (work + "sx").c_str()), 0);
  ProcessOptions in_work;
  in_work.working_folder = work;
  for (const Kind& kind : KindsWithLha()) {
    if (!Writable(kind)) continue;
    const std::string typed = "sx/../a." + kind.extension;
    const std::string real = work + "far/a." + kind.extension;
    SCOPED_TRACE(typed);
    const ProcessResult made = Run({"/a", typed, "base.txt"}, in_work);
    EXPECT_EQ(made.exit_code, 0) << made.standard_output << made.standard_error;
    const ProcessResult added = Run({"/a", typed, "sx/../more.txt"}, in_work);
    EXPECT_EQ(added.exit_code, 0) << added.standard_output << added.standard_error;
    EXPECT_THAT(added.standard_output + added.standard_error, Not(HasSubstr(work)));
    EXPECT_EQ(Entries(work), (std::set<std::string>{"base.txt", "far", "sx"}));
    EXPECT_EQ(Entries(work + "far"), (std::set<std::string>{"a." + kind.extension, "in", "more.txt"}));
    EXPECT_EQ(Entries(work + "far/in"), std::set<std::string>{});
    EXPECT_EQ(Members(real), (std::set<std::string>{"base.txt", "more.txt"}));

    const ProcessResult extracted = Run({"/e", "sx/../out", typed}, in_work);
    EXPECT_EQ(extracted.exit_code, 0) << extracted.standard_output << extracted.standard_error;
    EXPECT_EQ(ReadFile(work + "far/out/more.txt"), "beside the folder the link leads to");
    EXPECT_FALSE(fs::exists(work + "out"));
    fs::remove_all(work + "far/out");
    fs::remove(real);
  }
}

// An archive named by a link that leads to no file yet is made where the link
// leads, by every kind alike, and the link stays; where the folder the link leads
// into is missing, every kind fails alike, naming the archive, and makes nothing.
TEST_F(ConcurrentJobs, ALinkToNoFileYetHasItsTargetMadeByEveryKind) {
  const std::string work = sandbox_.Work();
  WriteFile(work + "base.txt", "made through a link");
  ForceDirectories(work + "real");
  for (const Kind& kind : KindsWithLha()) {
    if (!Writable(kind)) continue;
    const std::string link = work + "l." + kind.extension;
    const std::string text = "real/new." + kind.extension;
    SCOPED_TRACE(link);
    ASSERT_EQ(::symlink(text.c_str(), link.c_str()), 0);
    const ProcessResult made = Run({"/a", link, work + "base.txt"});
    EXPECT_EQ(made.exit_code, 0) << made.standard_output << made.standard_error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link).string(), text);
    EXPECT_EQ(Entries(work + "real"), std::set<std::string>{"new." + kind.extension});
    EXPECT_EQ(Members(link), std::set<std::string>{"base.txt"});
    fs::remove(link);
    fs::remove(work + text);

    const std::string lost = work + "lost." + kind.extension;
    ASSERT_EQ(::symlink(("gone/new." + kind.extension).c_str(), lost.c_str()), 0);
    const ProcessResult refused = Run({"/a", lost, work + "base.txt"});
    EXPECT_EQ(refused.exit_code, 1) << refused.standard_output << refused.standard_error;
    EXPECT_THAT(refused.standard_output + refused.standard_error,
                HasSubstr("Cannot change " + lost + ": it is a link to " + work + "gone/new." +
                          kind.extension + ", whose folder does not exist"));
    EXPECT_TRUE(fs::is_symlink(lost));
    EXPECT_FALSE(fs::exists(work + "gone"));
    fs::remove(lost);
    EXPECT_EQ(Entries(work), (std::set<std::string>{"base.txt", "real"}));
  }
}

// An archive whose name takes 250 of a name's 255 bytes is made and added to,
// and a copy a dead run left beside it is swept by the next job.
TEST_F(ConcurrentJobs, AnArchiveWithALongNameIsMadeAddedToAndSwept) {
  const std::string work = sandbox_.Work();
  WriteFile(work + "base.txt", "there first");
  WriteFile(work + "more.txt", "added next");
  for (const Kind& kind : KindsWithLha()) {
    if (!Writable(kind)) continue;
    const std::string name = std::string(249 - kind.extension.size(), 'n') + "." + kind.extension;
    ASSERT_EQ(name.size(), 250u);
    const std::string archive = work + name;
    SCOPED_TRACE(kind.extension);
    const ProcessResult made = Run({"/a", archive, work + "base.txt"});
    EXPECT_EQ(made.exit_code, 0) << made.standard_output << made.standard_error;
    // Named as the job names its copies, by a run that is gone.
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    std::string stale = fs::path(TempNameBeside(archive)).filename();
    const std::string ours = "-" + std::to_string(::getpid()) + "-";
    stale.replace(stale.rfind(ours), ours.size(), "-" + std::to_string(dead) + "-");
    WriteFile(work + stale, "partial");
    const ProcessResult added = Run({"/a", archive, work + "more.txt"});
    EXPECT_EQ(added.exit_code, 0) << added.standard_output << added.standard_error;
    EXPECT_EQ(Members(archive), (std::set<std::string>{"base.txt", "more.txt"}));
    EXPECT_EQ(Entries(work), (std::set<std::string>{name, "base.txt", "more.txt"}));
    fs::remove(archive);
  }
}

}  // namespace
}  // namespace quarno
