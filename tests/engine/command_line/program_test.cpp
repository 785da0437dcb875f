// The built program runs its command-line jobs with no display at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <cstdio>
#include <sstream>
#include <thread>

#include "platform/base/files.hpp"
#include "platform/base/process.hpp"
#include "platform/base/registry_store.hpp"
#include "tests/engine/command_line/program_fixture.hpp"
#include "tests/engine/unzip_definition.hpp"
#include "tests/support/build_paths.hpp"

namespace quarno {
namespace {

using testing::DesktopSandbox;
using ::testing::HasSubstr;
using testing::WriteFile;

using Program = testing::ProgramTest;

// A zip made by zip -r of a tree with a folder in it (src/ of the work folder):
// a.txt holding "alpha" and sub/b.txt holding "beta".
bool PeerZipOfATree(const std::string& work, const std::string& zip) {
  ForceDirectories(work + "src/sub");
  WriteFile(work + "src/a.txt", "alpha");
  WriteFile(work + "src/sub/b.txt", "beta");
  ProcessOptions in_src;
  in_src.working_folder = work + "src";
  return RunProcess("zip", {"-qr", zip, "."}, in_src).Succeeded();
}

TEST_F(Program, JobRunsHeadlessAndConsumesParam) {
  const std::string folder = sandbox_.Work() + "out";
  const ProcessResult result = RunWith({HandOver("")}, {"/e", folder});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_TRUE(DirectoryExists(folder));
  EXPECT_FALSE(FileExists(sandbox_.StoreFolder() + "Param"));
  // No display to show the folder on: nothing is tried.
  EXPECT_TRUE(sandbox_.Calls("xdg-open").empty());
}

// /e in a terminal: every member out is a whole job, exit 0. The folder is shown
// only on a desktop; an opener that fails there is a warning, not a failure.
TEST_F(Program, ExtractStatusDoesNotHangOnShowingTheFolder) {
  if (!ZipLibrariesBuilt()) GTEST_SKIP() << "the zip libraries are not built";
  if (FindProgram("zip").empty()) GTEST_SKIP() << "zip is not installed";
  const std::string work = sandbox_.Work();
  ASSERT_TRUE(PeerZipOfATree(work, work + "a.zip"));
  KeepFoldersOnAddAndExtract();

  ProcessResult result = Run({"/e", work + "out", work + "a.zip"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(result.standard_error, "Extracting archive\n");
  EXPECT_EQ(testing::ReadFile(work + "out/sub/b.txt"), "beta");
  EXPECT_TRUE(sandbox_.Calls("xdg-open").empty());

  sandbox_.SetExitStatus("xdg-open", 4);
  result = RunWith({"DISPLAY=:0"}, {"/e", work + "shown", work + "a.zip"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(testing::ReadFile(work + "shown/a.txt"), "alpha");
  EXPECT_THAT(result.standard_error,
              HasSubstr("quarno: warning: Cannot open the folder " + work + "shown/"));
  EXPECT_EQ(sandbox_.Calls("xdg-open").size(), 1u);
}

// /e on an archive that an external-archiver definition serves with the real
// unzip: the folder lines of its listing are folders, so every member is
// extracted and the job is whole.
TEST_F(Program, ExtractThroughAnArchiverDefinitionTakesFolderLinesAsFolders) {
  const std::string unzip = FindProgram("unzip");
  if (unzip.empty() || FindProgram("zip").empty()) GTEST_SKIP() << "zip and unzip are not installed";
  const std::string work = sandbox_.Work();
  ASSERT_TRUE(PeerZipOfATree(work, work + "t.uzp"));
  ForceDirectories(sandbox_.StoreFolder() + "archivers");
  WriteFile(sandbox_.StoreFolder() + "archivers/UZP.INI", testing::UnzipDefinition(unzip));

  const ProcessResult result = Run({"/e", work + "out", work + "t.uzp"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_THAT(result.standard_error, ::testing::Not(HasSubstr("is not extracted")));
  EXPECT_EQ(testing::ReadFile(work + "out/a.txt"), "alpha");
  EXPECT_EQ(testing::ReadFile(work + "out/sub/b.txt"), "beta");
}

TEST_F(Program, BadInputExitsNonZeroWithOneLine) {
  const ProcessResult result = Run({"/t", sandbox_.Work() + "missing.zip"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.standard_error, "quarno: " + sandbox_.Work() + "missing.zip does not exist.\n");
  EXPECT_EQ(Run({"/d"}).exit_code, 2);  // nothing to add
  const ProcessResult dialog = Run({"/f"});
  EXPECT_EQ(dialog.exit_code, 3);
  EXPECT_THAT(dialog.standard_error, HasSubstr("needs a display"));
}

// Every switch once, on a real zip, as a user in a terminal would run them.
TEST_F(Program, EverySwitchRunsWithoutADisplay) {
  if (!ZipLibrariesBuilt()) GTEST_SKIP() << "the zip libraries are not built";
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "src/docs");
  WriteFile(work + "src/README", "no dot");
  WriteFile(work + "src/docs/readme.txt", "hello");
  KeepFoldersOnAddAndExtract();

  // /a with the folder handed over through "Param", as the context menu does.
  ProcessResult result = RunWith({HandOver(work + "src\\*.*\r\n")}, {"/a", work + "a.zip"});
  ASSERT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_TRUE(result.standard_output.empty());
  EXPECT_FALSE(FileExists(sandbox_.StoreFolder() + "Param"));

  result = Run({"/t", work + "a.zip"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;

  ForceDirectories(work + "here");
  ASSERT_TRUE(CopyFile(work + "a.zip", work + "here/a.zip", true));
  result = Run({"/c", work + "here/a.zip"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(testing::ReadFile(work + "here/README"), "no dot");
  EXPECT_EQ(testing::ReadFile(work + "here/docs/readme.txt"), "hello");

  result = Run({"/e", work + "out", work + "a.zip"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(testing::ReadFile(work + "out/docs/readme.txt"), "hello");

  result = Run({"/r", "docs\\readme.txt", work + "a.zip"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  const auto opened = sandbox_.Calls("xdg-open");
  ASSERT_EQ(opened.size(), 1u);  // the member; the /e folder is not shown without a display
  EXPECT_EQ(testing::ReadFile(opened[0].at(0)), "hello");
  DeleteFile(opened[0].at(0));

  result = Run({"/s", work + "a.zip"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_TRUE(FileExists(work + "a.exe"));

  result = Run({"/m", work + "a.zip"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_THAT(sandbox_.Calls("xdg-email").at(0), ::testing::Contains(work + "a.zip"));

  // With no terminal to answer, the monitor's question takes its default at once.
  result = Run({"/x"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_THAT(result.standard_output, ::testing::StartsWith("Begin Log\n"));

  // A damaged archive: the back-end's message and a failure status.
  WriteFile(work + "junk.zip", "not a zip");
  result = Run({"/t", work + "junk.zip"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.standard_error, HasSubstr("quarno: Testing " + work + "junk.zip failed."));
}

// A settings store grown to some ten thousand values (a list never trimmed) leaves
// the jobs as quick as ever and keeps its values in their order: reading it once
// took minutes for each job.
TEST_F(Program, JobsRunOverASettingsStoreOfManyValues) {
  if (!ZipLibrariesBuilt()) GTEST_SKIP() << "the zip libraries are not built";
  if (FindProgram("zip").empty()) GTEST_SKIP() << "zip is not installed";
  constexpr int kValues = 80000;
  const auto name = [](int i) { return "Recent archive number " + std::to_string(100000 + i); };
  RegistryStore store(sandbox_.StoreFolder());
  store.Update(HKEY_CURRENT_USER, [&](RegistryKeyNode& root) {
    RegistryKeyNode& recent = root.FindOrCreate({"Software", "Quarno", "Recent"});
    for (int i = 0; i < kValues; ++i) {
      recent.SetValue(name(i), REG_SZ, "/home/user/archives/" + std::to_string(i) + ".zip");
    }
    return true;
  });
  const std::string work = sandbox_.Work();
  WriteFile(work + "a.txt", "a");
  ProcessOptions in_work;
  in_work.working_folder = work;
  ASSERT_TRUE(RunProcess("zip", {"-q", "a.zip", "a.txt"}, in_work).Succeeded());
  ProcessResult result = Run({"/t", work + "a.zip"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  result = Run({"/e", work + "out", work + "a.zip"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(testing::ReadFile(work + "out/a.txt"), "a");
  const auto tree = store.Read(HKEY_CURRENT_USER);
  const RegistryKeyNode* recent = tree->Find({"Software", "Quarno", "Recent"});
  ASSERT_NE(recent, nullptr);
  ASSERT_EQ(recent->values.size(), size_t(kValues));
  EXPECT_EQ(recent->values.front().name, name(0));
  EXPECT_EQ(recent->values.back().name, name(kValues - 1));
}

// The first start writes the file manager's menu, the program's path and the
// extension list in one go; a later start finds them in place and leaves the
// settings file as it is, and a user's own choice of no items stays theirs.
TEST_F(Program, FirstStartWritesTheMenuAndLaterStartsLeaveTheSettingsAlone) {
  const std::string file = sandbox_.StoreFolder() + "current_user.reg";
  const auto values = [&](const std::vector<std::string>& key) {
    std::map<std::string, std::string> found;
    const auto tree = RegistryStore(sandbox_.StoreFolder()).Read(HKEY_CURRENT_USER);
    if (const RegistryKeyNode* node = tree->Find(key)) {
      for (const RegistryValue& value : node->values) found[value.name] = value.data;
    }
    return found;
  };
  const std::vector<std::string> archive_key{"Software", "Quarno", "ShellExtension", "archive"};
  const std::vector<std::string> common_key{"Software", "Quarno", "Common"};
  const std::vector<std::string> config_key{"Software", "Quarno", "Config"};

  ASSERT_EQ(Run({"/t", sandbox_.Work() + "missing.zip"}).exit_code, 2);
  EXPECT_EQ(values(archive_key)["Extract here"], "/e \"%d%\"");
  EXPECT_EQ(values(config_key)["Comp2Lha_Checked"], "True");
  EXPECT_EQ(values(common_key)["Path"], program_);
  EXPECT_THAT(values(common_key)["Support"], HasSubstr(".ZIP"));

  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  const std::string text = testing::ReadFile(file);
  ASSERT_EQ(Run({"/t", sandbox_.Work() + "missing.zip"}).exit_code, 2);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the settings were written again";
  EXPECT_EQ(testing::ReadFile(file), text);

  // No items at all, as the options window writes them when every box is cleared.
  RegistryStore(sandbox_.StoreFolder()).Update(HKEY_CURRENT_USER, [](RegistryKeyNode& root) {
    root.FindOrCreate({"Software", "Quarno"}).RemoveSubkey("ShellExtension");
    RegistryKeyNode& config = root.FindOrCreate({"Software", "Quarno", "Config"});
    for (const RegistryValue& value : std::vector<RegistryValue>(config.values)) {
      config.SetValue(value.name, REG_SZ, "False");
    }
    return true;
  });
  ASSERT_EQ(Run({"/t", sandbox_.Work() + "missing.zip"}).exit_code, 2);
  EXPECT_TRUE(values(archive_key).empty());
  EXPECT_EQ(values(config_key)["ExtractD_Checked"], "False");
}

// The jobs on archives of the Debian archivers, and what /a makes read back by
// them: a folder from the context menu ("path\*.*") takes its files with and
// without a dot, and the folders of peer archives come back.
TEST_F(Program, JobsAgreeWithTheDebianArchivers) {
  if (!ZipLibrariesBuilt()) GTEST_SKIP() << "the zip libraries are not built";
  if (!FileExists(std::string(QUARNO_BIN_DIR) + "/tar32.so")) GTEST_SKIP() << "tar32 is not built";
  for (const char* peer : {"zip", "unzip", "tar"}) {
    if (FindProgram(peer).empty()) GTEST_SKIP() << peer << " is not installed";
  }
  const std::string work = sandbox_.Work();
  ForceDirectories(work + "src/docs/deep");
  WriteFile(work + "src/Makefile", "no dot");
  WriteFile(work + "src/docs/readme.txt", "hello");
  WriteFile(work + "src/docs/deep/LICENSE", "deep, no dot");
  KeepFoldersOnAddAndExtract();
  ProcessOptions in_src;
  in_src.working_folder = work + "src";

  // /a of a folder handed over through "Param" as the context-menu library
  // writes it here ("path/*.*"): unzip tests and lists the zip.
  ProcessResult result = RunWith({HandOver(work + "src/*.*\r\n")}, {"/a", work + "made.zip"});
  ASSERT_EQ(result.exit_code, 0) << result.standard_error;
  ProcessResult peer = RunProcess("unzip", {"-tq", work + "made.zip"});
  EXPECT_TRUE(peer.Succeeded()) << peer.standard_output;
  peer = RunProcess("unzip", {"-Z1", work + "made.zip"});
  std::vector<std::string> names;
  std::istringstream listing(peer.standard_output);
  for (std::string line; std::getline(listing, line);) {
    if (!line.empty() && line.back() != '/') names.push_back(line);
  }
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("Makefile", "docs/readme.txt",
                                                      "docs/deep/LICENSE"));

  // Peer archives with their folder entries, extracted by /e and /c.
  ASSERT_TRUE(RunProcess("zip", {"-qr", work + "peer.zip", "."}, in_src).Succeeded());
  ASSERT_TRUE(RunProcess("tar", {"-czf", work + "peer.tgz", "."}, in_src).Succeeded());
  // Each by a job of its own: one job never replaces its own files, and the two
  // hold the same ones (a later job replaces what was there before it).
  for (const char* archive : {"peer.zip", "peer.tgz"}) {
    result = Run({"/e", work + "out", work + archive});
    EXPECT_EQ(result.exit_code, 0) << archive << ": " << result.standard_error;
  }
  EXPECT_EQ(testing::ReadFile(work + "out/Makefile"), "no dot");
  EXPECT_EQ(testing::ReadFile(work + "out/docs/deep/LICENSE"), "deep, no dot");
  ForceDirectories(work + "here");
  ASSERT_TRUE(CopyFile(work + "peer.tgz", work + "here/peer.tgz", true));
  result = Run({"/c", work + "here/peer.tgz"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(testing::ReadFile(work + "here/docs/readme.txt"), "hello");
  result = Run({"/t", work + "peer.zip", work + "peer.tgz"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
}

// The install monitor as a user runs it in a terminal (the terminal is made
// by script(1), whose input is our pipe): while it waits for the word to stop,
// a setup makes ~/.local/bin, missing at the start, and puts a program there,
// and a new folder in the data folder. The log printed names them all.
TEST_F(Program, InstallMonitorLogsFoldersMadeWhileItRuns) {
  if (FindProgram("script").empty()) GTEST_SKIP() << "script is not installed";
  const std::string home = sandbox_.Home();
  const std::string bin = home + ".local/bin";
  ASSERT_FALSE(DirectoryExists(bin));
  const std::string output = sandbox_.Work() + "monitor.out";
  const std::string command =
      "exec script -qfec 'exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + program_ +
      " /x' /dev/null >'" + output + "' 2>&1";
  FILE* keyboard = ::popen(command.c_str(), "w");
  ASSERT_NE(keyboard, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (testing::ReadFile(output).find("Press <OK> to stop monitor") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const bool asked = testing::ReadFile(output).find("Press <OK>") != std::string::npos;

  ForceDirectories(bin);
  WriteFile(bin + "/tool", "#!/bin/sh\n");
  ForceDirectories(sandbox_.DataHome() + "tool/themes");
  std::fputs("\n", keyboard);
  const int status = ::pclose(keyboard);
  const std::string log = testing::ReadFile(output);
  ASSERT_TRUE(asked) << log;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
  EXPECT_THAT(log, HasSubstr("Begin Log"));
  for (const std::string& line :
       {"Directory Created : " + bin, "Created : " + bin + "/tool",
        "Directory Created : " + sandbox_.DataHome() + "tool",
        "Directory Created : " + sandbox_.DataHome() + "tool/themes"}) {
    EXPECT_THAT(log, HasSubstr(line + "\r\n")) << log;
  }
}

}  // namespace
}  // namespace quarno
