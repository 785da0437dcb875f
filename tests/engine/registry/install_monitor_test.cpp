/*
 * Checks the install monitor, which compares watched folders with their state at the start and
 * reports the differences as lines of text. Each test sets the global list of folders, starts the
 * monitor, changes files the way a setup would and reads the log. The first line is always checked
 * separately, because the others may come in varying order. The last test drives the same monitor
 * through the engine's service hooks.
 */
#include "engine/install_monitor.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "engine/engine_services.hpp"
#include "engine/system_services.hpp"
#include "platform/base/files.hpp"
#include "tests/engine/registry/desktop_sandbox.hpp"

namespace quarno {
namespace {

using testing::DesktopSandbox;
using testing::ReadFile;
using ::testing::UnorderedElementsAreArray;
using testing::WriteFile;

class InstallMonitor : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder list is global, so it is saved here and put back in TearDown, after the monitor
    // has been stopped.
    saved_ = InstallMonitorFolders();
    watched_ = sandbox_.Work() + "watched";
    // Each file and folder in this tree is there for a particular kind of change: a.txt is
    // rewritten, b.txt gets new permissions, c.txt is renamed, and old is removed with its
    // content.
    ForceDirectories(watched_ + "/keep/inner");
    ForceDirectories(watched_ + "/old");
    WriteFile(watched_ + "/keep/a.txt", "a");
    WriteFile(watched_ + "/keep/b.txt", "b");
    WriteFile(watched_ + "/keep/c.txt", "c");
    WriteFile(watched_ + "/old/x", "x");
    InstallMonitorFolders() = {watched_ + "/"};
  }
  void TearDown() override {
    StopInstallMonitor();
    InstallMonitorFolders() = saved_;
  }

  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    auto log = InstallLog();
    for (int i = 0; i < log->Count(); ++i) lines.push_back((*log)[i]);
    return lines;
  }

  DesktopSandbox sandbox_;
  std::vector<std::string> saved_;
  std::string watched_;
};

TEST_F(InstallMonitor, LogsEveryKindOfChange) {
  StartInstallMonitor();
  EXPECT_EQ(Lines(), std::vector<std::string>{"Begin Log"});

  const std::string w = watched_;
  WriteFile(w + "/new.txt", "new");
  ForceDirectories(w + "/made/deep");
  // The new text is longer than the old one, so the size changes as well as the time.
  WriteFile(w + "/keep/a.txt", "longer text");
  ::chmod((w + "/keep/b.txt").c_str(), 0600);
  std::rename((w + "/keep/c.txt").c_str(), (w + "/keep/renamed.txt").c_str());
  DeleteFile(w + "/old/x");
  RemoveDir(w + "/old");

  auto lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Begin Log");
  lines.erase(lines.begin());
  // The list must match completely. The folder keep counts as updated because of the rename inside
  // it, and the watched folder because entries were added and removed. Deleting old/x has no line
  // of its own; the removal of its folder stands for it.
  EXPECT_THAT(lines, UnorderedElementsAreArray(std::vector<std::string>{
                         "Created : " + w + "/new.txt",
                         "Directory Created : " + w + "/made",
                         "Directory Created : " + w + "/made/deep",
                         "Updated : " + w + "/keep/a.txt",
                         "Attrib Changed : " + w + "/keep/b.txt",
                         "Renamed : " + w + "/keep/c.txt->" + w + "/keep/renamed.txt",
                         "Directory Updated : " + w + "/keep",
                         "Directory Updated : " + w,
                         "Directory Removed : " + w + "/old",
                     }));
}

TEST_F(InstallMonitor, RenamedFolderIsOneLine) {
  StartInstallMonitor();
  // The files and the folder inside keep now have new paths too, but they must not be reported one
  // by one. Only the rename and the update of the parent folder appear.
  std::rename((watched_ + "/keep").c_str(), (watched_ + "/kept").c_str());
  auto lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Begin Log");
  lines.erase(lines.begin());
  EXPECT_THAT(lines, UnorderedElementsAreArray(std::vector<std::string>{
                         "Renamed : " + watched_ + "/keep->" + watched_ + "/kept",
                         "Directory Updated : " + watched_}));
}

TEST_F(InstallMonitor, LinksAreNotFollowed) {
  ::symlink("/", (watched_ + "/root-link").c_str());
  // The link exists before the start and leads to the root folder. Following it would mean walking
  // the whole file system.
  StartInstallMonitor();
  EXPECT_EQ(Lines(), std::vector<std::string>{"Begin Log"});
}

// A setup that makes a watched folder which was missing at the start, or new
// folders inside one, has all it put there logged.
TEST_F(InstallMonitor, FoldersMadeWhileWatchingAreLogged) {
  const std::string bin = sandbox_.Home() + ".local/bin";
  ASSERT_FALSE(DirectoryExists(bin));
  InstallMonitorFolders() = {bin + "/", watched_ + "/"};
  StartInstallMonitor();
  ForceDirectories(bin);
  WriteFile(bin + "/tool", "#!/bin/sh\n");
  const std::string inner = watched_ + "/keep/inner";
  ForceDirectories(inner + "/made/deeper");
  WriteFile(inner + "/made/deeper/settings", "s");

  auto lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Begin Log");
  lines.erase(lines.begin());
  // Only inner is reported as updated, since it alone existed before and gained an entry. The new
  // folders appear just as created, although files were added to them afterwards.
  EXPECT_THAT(lines, UnorderedElementsAreArray(std::vector<std::string>{
                         "Directory Created : " + bin,
                         "Created : " + bin + "/tool",
                         "Directory Created : " + inner + "/made",
                         "Directory Created : " + inner + "/made/deeper",
                         "Created : " + inner + "/made/deeper/settings",
                         "Directory Updated : " + inner,
                     }));
}

// The defaults name ~/.local/bin of the home the watch starts in, even where
// it is missing.
TEST_F(InstallMonitor, DefaultsWatchTheMissingProgramFolderOfTheHome) {
  // An empty list makes the monitor use its default folders.
  InstallMonitorFolders() = {};
  const std::string bin = sandbox_.Home() + ".local/bin";
  ASSERT_FALSE(DirectoryExists(bin));
  EXPECT_THAT(DefaultInstallMonitorFolders(), ::testing::Contains(bin + "/"));

  StartInstallMonitor();
  ForceDirectories(bin);
  WriteFile(bin + "/tool", "t");
  // The defaults may cover other folders as well, so further lines are allowed here.
  EXPECT_THAT(Lines(), ::testing::IsSupersetOf(std::vector<std::string>{
                           "Begin Log", "Directory Created : " + bin, "Created : " + bin + "/tool"}));
}

TEST_F(InstallMonitor, EngineHookSavesTheLogAndStops) {
  // Starting from empty services ensures that the hooks used below are the ones
  // InstallSystemServices puts in.
  EngineServices() = TEngineServices{};
  InstallSystemServices();
  ASSERT_TRUE(EngineServices().StartInstallMonitor);
  EngineServices().StartInstallMonitor();
  EXPECT_TRUE(InstallMonitorActive());
  WriteFile(watched_ + "/keep/inner/f", "f");
  const std::string log = sandbox_.Work() + "log.txt";
  // Finishing writes the log with its closing line to the given file, stops the monitor and
  // empties the log in memory, so the text has to be checked in the file.
  EngineServices().FinishInstallMonitor(log);
  EXPECT_FALSE(InstallMonitorActive());
  const std::string text = ReadFile(log);
  EXPECT_NE(text.find("Begin Log"), std::string::npos);
  EXPECT_NE(text.find("Created : " + watched_ + "/keep/inner/f"), std::string::npos);
  EXPECT_NE(text.find("End Logging"), std::string::npos);
  EXPECT_TRUE(InstallLog()->Count() == 0);
  EngineServices() = TEngineServices{};
}

}  // namespace
}  // namespace quarno
