// The window's updates of an archive take the same lock as the jobs: while
// another run rewrites the archive, an add, a delete, a member rename or a
// self-extractor does not start on the old archive. Past the wait it changes
// nothing and says which archive was busy.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/base/message_box.hpp"
#include "engine/ark_dir.hpp"
#include "engine/name_truncation.hpp"
#include "platform/base/archive_lock.hpp"
#include "platform/base/files.hpp"
#include "platform/base/link_chain.hpp"
#include "tests/engine/adapters/archive_fixtures.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno::testing {
namespace {

const std::string kBin = QUARNO_BIN_DIR;

// Holds the lock of an archive on a thread of its own, as another run would,
// until it goes.
class HeldElsewhere {
 public:
  explicit HeldElsewhere(const std::string& archive) {
    std::promise<TArchiveLock::Outcome> held;
    std::future<TArchiveLock::Outcome> outcome = held.get_future();
    holder_ = std::thread([this, archive, held = std::move(held)]() mutable {
      TArchiveLock lock;
      held.set_value(lock.Acquire(archive, std::chrono::milliseconds(0)));
      release_.get_future().wait();
    });
    outcome_ = outcome.get();
  }
  ~HeldElsewhere() {
    release_.set_value();
    holder_.join();
  }
  TArchiveLock::Outcome Outcome() const { return outcome_; }

 private:
  std::promise<void> release_;
  std::thread holder_;
  TArchiveLock::Outcome outcome_;
};

class BusyArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FileExists(kBin + "/zipdll.so") || !FileExists(kBin + "/unzdll.so"))
      GTEST_SKIP() << "the zip libraries are not built";
    WriteTree(folder_ / "src", {{"a.txt", "first"}, {"b.txt", "second"}});
    zip_ = folder_ / "a.zip";
    run_.engine.NewArchive(zip_);
    run_.engine.AddFiles().Add(folder_ / "src/a.txt");
    run_.engine.AddFiles().Add(folder_ / "src/b.txt");
    ASSERT_TRUE(run_.engine.Add()) << ::testing::PrintToString(run_.messages);
    const char* wait = std::getenv("QUARNO_LOCK_WAIT_SECONDS");
    if (wait) saved_wait_ = wait;
    had_wait_ = wait != nullptr;
    ::setenv("QUARNO_LOCK_WAIT_SECONDS", "0", 1);
  }
  void TearDown() override {
    if (had_wait_) {
      ::setenv("QUARNO_LOCK_WAIT_SECONDS", saved_wait_.c_str(), 1);
    } else {
      ::unsetenv("QUARNO_LOCK_WAIT_SECONDS");
    }
  }

  ScratchFolder folder_;
  EngineUnderTest run_;
  std::string zip_;
  std::string saved_wait_;
  bool had_wait_ = false;
};

TEST_F(BusyArchiveTest, UpdatesLeaveAnArchiveHeldElsewhereAlone) {
  WriteFile(folder_ / "c.txt", "third");
  struct Row {
    std::string name;
    std::function<bool(TArkDir&)> update;
  };
  const Row rows[] = {
      {"add",
       [&](TArkDir& engine) {
         engine.AddOptions.ArchiveIndex = 0;
         engine.AddFiles().Add(folder_ / "c.txt");
         return engine.Add();
       }},
      {"delete",
       [&](TArkDir& engine) {
         engine.SelectByName("a.txt", zip_);
         ScopedScriptedMessageBox boxes;  // the question's default keeps the member
         boxes.Answer(mrYes);
         return engine.Delete();
       }},
      {"rename", [&](TArkDir& engine) { return RenameMember(engine, "a.txt", "renamed.txt"); }},
      {"self-extractor",
       [&](TArkDir& engine) {
         engine.SfxOptions.ArchiveIndex = 0;
         return engine.MakeSfx();
       }},
  };
  const std::string before = ReadFile(zip_);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    run_.Open(zip_);
    run_.messages.clear();
    {
      HeldElsewhere held(zip_);
      ASSERT_EQ(held.Outcome(), TArchiveLock::Outcome::kHeld);
      EXPECT_FALSE(row.update(run_.engine));
    }
    EXPECT_TRUE(run_.Said("Cannot change " + zip_ + ": another job is changing it"))
        << ::testing::PrintToString(run_.messages);
    EXPECT_EQ(ReadFile(zip_), before);
    EXPECT_FALSE(FileExists(folder_ / "a.exe"));
  }
  // Once nobody holds it, the same updates go through.
  run_.Open(zip_);
  EXPECT_TRUE(RenameMember(run_.engine, "a.txt", "renamed.txt"))
      << ::testing::PrintToString(run_.messages);
  EXPECT_FALSE(FileExists(ArchiveLockName(zip_)));
}

// The same updates on the archive opened through a link (from another folder)
// change the file the link names; the link stays a link.
TEST_F(BusyArchiveTest, UpdatesThroughALinkChangeTheFileItNames) {
  WriteFile(folder_ / "c.txt", "third");
  ForceDirectories(folder_ / "links");
  const std::string link = folder_ / "links/l.zip";
  ASSERT_EQ(::symlink("../a.zip", link.c_str()), 0);
  struct Row {
    std::string name;
    std::function<bool(TArkDir&)> update;
    std::vector<std::string> members;  // of the file behind the link afterwards
  };
  const Row rows[] = {
      {"add",
       [&](TArkDir& engine) {
         engine.AddOptions.ArchiveIndex = 0;
         engine.AddFiles().Add(folder_ / "c.txt");
         return engine.Add();
       },
       {"a.txt", "b.txt", "c.txt"}},
      {"delete",
       [&](TArkDir& engine) {
         engine.SelectByName("a.txt", link);
         ScopedScriptedMessageBox boxes;  // the question's default keeps the member
         boxes.Answer(mrYes);
         return engine.Delete();
       },
       {"b.txt", "c.txt"}},
      {"rename", [&](TArkDir& engine) { return RenameMember(engine, "b.txt", "renamed.txt"); },
       {"c.txt", "renamed.txt"}},
      {"self-extractor",
       [&](TArkDir& engine) {
         engine.SfxOptions.ArchiveIndex = 0;
         return engine.MakeSfx();
       },
       {"c.txt", "renamed.txt"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    run_.Open(link);
    run_.messages.clear();
    EXPECT_TRUE(row.update(run_.engine)) << ::testing::PrintToString(run_.messages);
    EXPECT_EQ(LinkText(link), "../a.zip");
    EngineUnderTest check;
    check.Open(zip_);
    std::vector<std::string> names = check.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, row.members);
  }
  EXPECT_TRUE(FileExists(folder_ / "links/l.exe"));
  // Nothing else was left beside the link.
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_ / "links")) entries += entry.exists() ? 1 : 0;
  EXPECT_EQ(entries, 2u);
}

}  // namespace
}  // namespace quarno::testing
