/*
 * Gives each test a scratch folder with the registry store, the selected files and a shell script
 * in the place of the program, then turns what the script left on disk into ProgramRun records.
 * SetUp points QUARNO_CONFIG_HOME at the store and registers the script; a pick in a handler
 * starts it, and TakeRuns collects its files. Handlers must be released before TakeRuns and before
 * the test ends, since TakeRuns and TearDown both wait for the library to be idle. The environment
 * variable belongs to the whole process, so two of these tests cannot run at once in one process.
 */
#include "tests/shellext/extension_fixture.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/base/registry.hpp"

namespace quarno::test {
namespace fs = std::filesystem;

namespace {

// Records its arguments (zero-separated) and the parameter file named for it,
// each run under its own process number; the records appear complete or not at
// all. With QUARNO_TEST_GATE set it first waits until the test lets go of that
// lock file.
constexpr const char* kFakeProgram = R"(#!/bin/sh
runs='@RUNS@'
if [ -n "$QUARNO_TEST_GATE" ]; then
  flock -s "$QUARNO_TEST_GATE" true
fi
printf '%s\0' "$0" "$@" > "$runs/.args.$$"
printf '%s' "${QUARNO_STARTED_FROM_MENU-<unset>}" > "$runs/menu.$$"
param="$QUARNO_CONFIG_HOME/${QUARNO_PARAM_FILE-Param}"
if [ -e "$param" ]; then
  cat "$param" > "$runs/param.$$"
fi
mv "$runs/.args.$$" "$runs/args.$$"
)";

}  // namespace

// lstat does not follow links, so a dangling link counts as present.
bool PathExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

void ExtensionTest::SetUp() {
  scratch_.emplace("quarnocm-test-");
  root_ = scratch_->Bare();
  config_ = root_ + "/config";
  runs_ = root_ + "/runs";
  fs::create_directories(config_);
  fs::create_directories(runs_);
  fs::create_directories(root_ + "/bin");
  fs::create_directories(root_ + "/in");
  setenv("QUARNO_CONFIG_HOME", config_.c_str(), 1);

  fake_program_ = root_ + "/bin/quarno";
  std::string script = kFakeProgram;
  // The path lands between single quotes in the script, so it must not contain one itself.
  script.replace(script.find("@RUNS@"), 6, runs_);
  WriteFile(fake_program_, script);
  fs::permissions(fake_program_, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec);

  WriteCommon(fake_program_, ".ZIP .CAB .RAR");
  WriteProgramMenus();
}

void ExtensionTest::TearDown() {
  // This has to come first: a program still running would read its parameter file and write its
  // records in the folder that is removed below.
  EXPECT_TRUE(WaitUntilLibraryIdle()) << "a handler or a started program is still alive";
  unsetenv("QUARNO_CONFIG_HOME");
  scratch_.reset();
}

std::string ExtensionTest::MakeFile(const std::string& relative, const std::string& contents) {
  const std::string path = root_ + "/in/" + relative;
  WriteFile(path, contents);
  return path;
}

std::string ExtensionTest::MakeFolder(const std::string& relative) {
  const std::string path = root_ + "/in/" + relative;
  fs::create_directories(path);
  return path;
}

void ExtensionTest::WriteCommon(std::optional<std::string> path,
                                std::optional<std::string> support) {
  TRegistry registry(config_);
  registry.OpenKey("\\Software\\Quarno\\Common", true);
  if (path) {
    registry.WriteString("Path", *path);
  } else {
    // SetUp has already stored both values, so leaving one out means deleting it.
    registry.DeleteValue("Path");
  }
  if (support) {
    registry.WriteString("Support", *support);
  } else {
    registry.DeleteValue("Support");
  }
}

// The order counts, as the handler puts later values higher in the menu; the expected lists in the
// menu tests are this order reversed.
void ExtensionTest::WriteProgramMenus() {
  WriteMenuValue("archive", "Extract here", "/e \"%d%\"");
  WriteMenuValue("archive", "Extract to %ad%", "/e \"%ad%\"");
  WriteMenuValue("archive", "Extract to...", "/f");
  WriteMenuValue("archive", "E-mail archive", "/m");
  WriteMenuValue("archive", "Open with Quarno", "\"%f%\"");
  for (const char* kind : {"file", "folder"}) {
    WriteMenuValue(kind, "Add to \"%zip%\"", "/a \"%zip%\"");
    WriteMenuValue(kind, "Add to \"%cab%\"", "/a \"%cab%\"");
    WriteMenuValue(kind, "Add to \"%lha%\"", "/a \"%lha%\"");
    WriteMenuValue(kind, "Add to...", "/d");
  }
}

void ExtensionTest::WriteMenuValue(const std::string& kind, const std::string& caption,
                                   const std::string& command) {
  TRegistry registry(config_);
  registry.OpenKey("\\Software\\Quarno\\ShellExtension\\" + kind, true);
  registry.WriteString(caption, command);
}

void ExtensionTest::DeleteKey(const std::string& key) {
  TRegistry registry(config_);
  registry.DeleteKey(key);
}

std::vector<ProgramRun> ExtensionTest::TakeRuns() {
  EXPECT_TRUE(WaitUntilLibraryIdle()) << "a handler or a started program is still alive";
  std::vector<ProgramRun> runs;
  std::vector<fs::path> finished;
  for (const auto& entry : fs::directory_iterator(runs_)) {
    // The script renames .args.N to args.N as its last step, so a file of this name shows that the
    // run's other files are complete.
    if (entry.path().filename().string().rfind("args.", 0) == 0) finished.push_back(entry.path());
  }
  // Sorted as text for a fixed order, which is not the order of starting: args.100 comes before
  // args.99.
  std::sort(finished.begin(), finished.end());
  for (const fs::path& args_file : finished) {
    ProgramRun run;
    const std::string args = ReadFile(args_file);
    size_t start = 0;
    // The script ends every argument with a zero byte, so empty arguments are kept: "/a", zero,
    // zero gives "/a" and an empty string.
    for (size_t end; (end = args.find('\0', start)) != std::string::npos; start = end + 1) {
      run.argv.push_back(args.substr(start, end - start));
    }
    const std::string pid = args_file.filename().string().substr(5);
    const std::string param_file = runs_ + "/param." + pid;
    if (PathExists(param_file)) {
      run.param = ReadFile(param_file);
      fs::remove(param_file);
    }
    const std::string menu_file = runs_ + "/menu." + pid;
    if (PathExists(menu_file)) {
      run.started_from_menu = ReadFile(menu_file);
      fs::remove(menu_file);
    }
    // Removing the records keeps the next call from returning this run again.
    fs::remove(args_file);
    runs.push_back(std::move(run));
  }
  return runs;
}

ProgramRun ExtensionTest::RunItem(const std::vector<std::string>& selection,
                                  const std::string& caption) {
  {
    // The inner block releases the handler before TakeRuns, which would otherwise wait for it in
    // vain.
    ComRef<IContextMenu> handler = NewHandler(selection);
    EXPECT_TRUE(handler);
    if (!handler) return {};
    const BuiltMenu built = BuildMenu(handler.get());
    EXPECT_EQ(Pick(handler.get(), built, caption), S_OK);
  }
  std::vector<ProgramRun> runs = TakeRuns();
  EXPECT_EQ(runs.size(), 1u) << "picking \"" << caption << "\"";
  // With no run the caller gets an empty record, so its comparisons fail without reading from an
  // empty vector.
  return runs.empty() ? ProgramRun{} : runs.front();
}

}  // namespace quarno::test
