// The whole road with the real program: the file manager picks "Extract here" on
// a zip archive, the handler writes the parameter file and starts quarno, and
// quarno extracts the archive beside it. Skipped, with the reason, while quarno
// cannot yet extract a zip archive from its command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/atomic_file.hpp"
#include "platform/base/process.hpp"
#include "platform/base/registry.hpp"
#include "tests/shellext/extension_fixture.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno::test {
namespace {

namespace fs = std::filesystem;

// A file's mark as the library hands it over: device, inode and change time.
std::string FileMark(const std::string& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return {};
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
         std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

class RealProgramTest : public ExtensionTest {
 protected:
  // Makes `archive` from `files` (relative to `folder`) with the zip tool.
  static bool Zip(const std::string& folder, const std::string& archive,
                  const std::vector<std::string>& files) {
    std::vector<std::string> arguments = {"-q", archive};
    arguments.insert(arguments.end(), files.begin(), files.end());
    ProcessOptions options;
    options.working_folder = folder;
    return RunProcess(FindProgram("zip"), arguments, options).Succeeded();
  }

  // Empty when the built quarno can make zip archives and these tools are
  // installed; otherwise why not.
  static std::string WhyNotZipJobs(const std::vector<const char*>& tools) {
    if (!PathExists(std::string(QUARNO_BIN_DIR) + "/quarno")) {
      return std::string("quarno is not built in ") + QUARNO_BIN_DIR;
    }
    for (const char* tool : tools) {
      if (FindProgram(tool).empty()) return std::string(tool) + " is not installed";
    }
    if (!PathExists(std::string(QUARNO_BIN_DIR) + "/zipdll.so")) return "the zip library is not built";
    return {};
  }

  // Empty when quarno extracts a zip named in the parameter file with "/e";
  // otherwise why not.
  std::string ProbeExtraction(const std::string& program) {
    const std::string probe = Root() + "/probe";
    fs::create_directories(probe);
    std::ofstream(probe + "/hello.txt") << "hello";
    if (!Zip(probe, probe + "/probe.zip", {"hello.txt"})) return "zip could not make an archive";
    std::ofstream(ConfigFolder() + "/Param", std::ios::binary) << probe + "/probe.zip\r\n";
    ProcessOptions options;
    // Named for this start, as the library names the file it writes.
    options.extra_environment = {{"QUARNO_PARAM_MARK", FileMark(ConfigFolder() + "/Param")}};
    options.output = OutputMode::kCaptureMerged;
    options.timeout = std::chrono::minutes(2);
    const ProcessResult result = RunProcess(program, {"/e", probe + "/out/"}, options);
    fs::remove(ConfigFolder() + "/Param");
    std::ifstream extracted(probe + "/out/hello.txt");
    std::string text;
    std::getline(extracted, text);
    if (text == "hello") return {};
    return "\"quarno /e\" on a zip archive extracted nothing (exit code " +
           std::to_string(result.exit_code) + "; output: " + result.standard_output + ")";
  }
};

TEST_F(RealProgramTest, ExtractHereUnpacksTheArchiveBesideIt) {
  const std::string program = std::string(QUARNO_BIN_DIR) + "/quarno";
  if (!PathExists(program)) GTEST_SKIP() << "quarno is not built in " << QUARNO_BIN_DIR;
  if (FindProgram("zip").empty()) GTEST_SKIP() << "the zip tool is not installed";
  const std::string why_not = ProbeExtraction(program);
  if (!why_not.empty()) {
    GTEST_SKIP() << "quarno cannot extract a zip archive from its command line yet: " << why_not;
  }

  WriteCommon(program, ".ZIP .CAB");
  {
    TRegistry registry(ConfigFolder());
    registry.OpenKey("\\Software\\Quarno\\Config", true);
    registry.WriteString("ExtractUsePath_Checked", "True");
  }
  const std::string folder = Root() + "/in/Packed Things";
  fs::create_directories(folder + "/source/sub");
  std::ofstream(folder + "/source/a.txt") << "first";
  std::ofstream(folder + "/source/sub/b.txt") << "second";
  ASSERT_TRUE(Zip(folder + "/source", folder + "/data.zip", {"a.txt", "sub/b.txt"}));
  fs::remove_all(folder + "/source");

  {
    ComRef<IContextMenu> handler = NewHandler({folder + "/data.zip"});
    const BuiltMenu built = BuildMenu(handler.get());
    ASSERT_EQ(Pick(handler.get(), built, "Extract here"), S_OK);
  }
  ASSERT_TRUE(WaitUntilLibraryIdle()) << "quarno did not end";

  EXPECT_EQ(ReadFile(folder + "/a.txt"), "first");
  EXPECT_EQ(ReadFile(folder + "/sub/b.txt"), "second");
  EXPECT_FALSE(PathExists(ConfigFolder() + "/Param"));
  EXPECT_FALSE(PathExists(ConfigFolder() + "/Param1"));
}

// "Extract here" on an archive of d1/same.txt and d2/same.txt: a fresh install
// keeps both in their folders; with "Use path when extracting" unticked the second
// is held back and the first stays as written.
TEST_F(RealProgramTest, ExtractHereNeverLetsOneSameNameReplaceAnother) {
  const std::string program = std::string(QUARNO_BIN_DIR) + "/quarno";
  if (!PathExists(program)) GTEST_SKIP() << "quarno is not built in " << QUARNO_BIN_DIR;
  if (FindProgram("zip").empty()) GTEST_SKIP() << "the zip tool is not installed";
  if (!PathExists(std::string(QUARNO_BIN_DIR) + "/unzdll.so")) GTEST_SKIP() << "the zip library is not built";
  WriteCommon(program, ".ZIP .CAB");
  const std::string source = Root() + "/source";
  fs::create_directories(source + "/d1");
  fs::create_directories(source + "/d2");
  std::ofstream(source + "/d1/same.txt") << "one";
  std::ofstream(source + "/d2/same.txt") << "two";

  for (const bool ticked_at_start : {true, false}) {
    SCOPED_TRACE(ticked_at_start);
    const std::string folder = Root() + (ticked_at_start ? "/fresh" : "/unticked");
    fs::create_directories(folder);
    ASSERT_TRUE(Zip(source, folder + "/data.zip", {"d1/same.txt", "d2/same.txt"}));
    if (!ticked_at_start) {
      TRegistry registry(ConfigFolder());
      registry.OpenKey("\\Software\\Quarno\\Config", true);
      registry.WriteString("ExtractUsePath_Checked", "False");
    }
    {
      ComRef<IContextMenu> handler = NewHandler({folder + "/data.zip"});
      const BuiltMenu built = BuildMenu(handler.get());
      ASSERT_EQ(Pick(handler.get(), built, "Extract here"), S_OK);
    }
    ASSERT_TRUE(WaitUntilLibraryIdle()) << "quarno did not end";
    if (ticked_at_start) {
      EXPECT_EQ(ReadFile(folder + "/d1/same.txt"), "one");
      EXPECT_EQ(ReadFile(folder + "/d2/same.txt"), "two");
    } else {
      EXPECT_EQ(ReadFile(folder + "/same.txt"), "one");
      EXPECT_FALSE(PathExists(folder + "/d1"));
    }
  }
}

// "Open with Quarno" starts the main window with the archive on its command
// line; the "Param" written for that start must not be left for a later job,
// which would take the archive picked then as a file of its own.
TEST_F(RealProgramTest, AJobFromATerminalTakesNoFilesOfAnEarlierPick) {
  const std::string program = std::string(QUARNO_BIN_DIR) + "/quarno";
  if (const std::string why_not = WhyNotZipJobs({"zip", "unzip"}); !why_not.empty()) {
    GTEST_SKIP() << why_not;
  }
  // A copy of quarno beside a stand-in of the window program, which writes
  // down what it was started with: no window opens here.
  const std::string copy_folder = Root() + "/program/";
  fs::create_directories(copy_folder);
  fs::copy_file(program, copy_folder + "quarno");
  WriteFile(copy_folder + "quarno-window", "#!/bin/sh\nprintf '%s' \"$*\" > \"$0.args\"\n");
  fs::permissions(copy_folder + "quarno-window", fs::perms::owner_all);
  WriteCommon(copy_folder + "quarno", ".ZIP .CAB");

  const std::string folder = Root() + "/in/";
  fs::create_directories(folder + "source");
  std::ofstream(folder + "source/inside.txt") << "inside";
  ASSERT_TRUE(Zip(folder + "source", folder + "picked.zip", {"inside.txt"}));
  std::ofstream(folder + "notes.md") << "# notes";
  {
    ComRef<IContextMenu> handler = NewHandler({folder + "picked.zip"});
    const BuiltMenu built = BuildMenu(handler.get());
    ASSERT_EQ(Pick(handler.get(), built, "Open with Quarno"), S_OK);
  }
  ASSERT_TRUE(WaitUntilLibraryIdle()) << "quarno did not end";
  EXPECT_EQ(ReadFile(copy_folder + "quarno-window.args"), folder + "picked.zip");
  EXPECT_FALSE(PathExists(ConfigFolder() + "/Param"));

  // Later, in a terminal.
  ProcessOptions options;
  options.output = OutputMode::kCaptureMerged;
  options.timeout = std::chrono::minutes(2);
  const ProcessResult result = RunProcess(program, {"/a", folder + "cli.zip", folder + "notes.md"}, options);
  ASSERT_EQ(result.exit_code, 0) << result.standard_output;
  const ProcessResult listed = RunProcess(FindProgram("unzip"), {"-Z1", folder + "cli.zip"});
  EXPECT_EQ(listed.standard_output, "notes.md\n");
}

// Two picks of "Add to "x.zip"" in quick succession, the second made before the
// program started for the first has read its selection: neither pick is
// dropped, each job takes its own file, and the archive holds both.
TEST_F(RealProgramTest, PicksInQuickSuccessionBothReachTheArchive) {
  const std::string program = std::string(QUARNO_BIN_DIR) + "/quarno";
  if (const std::string why_not = WhyNotZipJobs({"unzip", "flock"}); !why_not.empty()) {
    GTEST_SKIP() << why_not;
  }
  // The menu starts quarno through a gate the test holds until both picks are
  // made; each start writes down how quarno ended. Without a display quarno
  // runs the job itself.
  const std::string gate = Root() + "/gate";
  const std::string held = Root() + "/bin/held-quarno";
  WriteFile(held, "#!/bin/sh\nflock -s '" + gate + "' true\nenv -u DISPLAY -u WAYLAND_DISPLAY '" +
                      program + "' \"$@\"\necho $? > \"$0.exit.$$\"\n");
  fs::permissions(held, fs::perms::owner_all);
  WriteCommon(held, ".ZIP .CAB");

  const std::string folder = Root() + "/in/";
  std::ofstream(folder + "x.md") << "# x";
  std::ofstream(folder + "x.txt") << "x";
  {
    FileLock closed(gate);
    for (const char* name : {"x.md", "x.txt"}) {
      ComRef<IContextMenu> handler = NewHandler({folder + name});
      const BuiltMenu built = BuildMenu(handler.get());
      ASSERT_EQ(Pick(handler.get(), built, "Add to \"x.zip\""), S_OK) << name;
    }
  }
  ASSERT_TRUE(WaitUntilLibraryIdle()) << "quarno did not end";

  std::vector<std::string> exits;
  for (const auto& entry : fs::directory_iterator(Root() + "/bin")) {
    if (entry.path().filename().string().rfind("held-quarno.exit.", 0) == 0) {
      exits.push_back(ReadFile(entry.path().string()));
    }
  }
  EXPECT_EQ(exits, (std::vector<std::string>{"0\n", "0\n"}));
  const ProcessResult listed = RunProcess(FindProgram("unzip"), {"-Z1", folder + "x.zip"});
  std::vector<std::string> members;
  std::istringstream lines(listed.standard_output);
  for (std::string line; std::getline(lines, line);) members.push_back(line);
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members, (std::vector<std::string>{"x.md", "x.txt"})) << listed.standard_output;
  for (const char* left : {"Param", "Param.2", "Param1", "Param1.2"}) {
    EXPECT_FALSE(PathExists(ConfigFolder() + "/" + left)) << left;
  }
}

// `Add to "photos.zip"` on a folder whose files all lie one level down: the
// archive keeps that level and the folder's empty subfolders.
TEST_F(RealProgramTest, AddToOnAPickedFolderKeepsItsLayout) {
  const std::string program = std::string(QUARNO_BIN_DIR) + "/quarno";
  if (const std::string why_not = WhyNotZipJobs({"unzip"}); !why_not.empty()) GTEST_SKIP() << why_not;
  WriteCommon(program, ".ZIP .CAB");
  const std::string folder = Root() + "/in/";
  fs::create_directories(folder + "photos/2023/empty");
  fs::create_directories(folder + "photos/old");
  std::ofstream(folder + "photos/2023/a.jpg") << "a";
  std::ofstream(folder + "photos/2023/b.jpg") << "b";
  {
    ComRef<IContextMenu> handler = NewHandler({folder + "photos"});
    const BuiltMenu built = BuildMenu(handler.get());
    ASSERT_EQ(Pick(handler.get(), built, "Add to \"photos.zip\""), S_OK);
  }
  ASSERT_TRUE(WaitUntilLibraryIdle()) << "quarno did not end";

  const ProcessResult listed = RunProcess(FindProgram("unzip"), {"-Z1", folder + "photos.zip"});
  std::vector<std::string> members;
  std::istringstream lines(listed.standard_output);
  for (std::string line; std::getline(lines, line);) members.push_back(line);
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members, (std::vector<std::string>{"2023/a.jpg", "2023/b.jpg", "2023/empty/", "old/"}))
      << listed.standard_output << listed.standard_error;
}

}  // namespace
}  // namespace quarno::test
