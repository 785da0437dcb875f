/*
 * Runs command-line jobs inside a sandbox and checks their exit status, error text, files and the
 * programs they start. Run passes an argument list to ProcessCommandLine and keeps the two output
 * streams; the archives are plain text files behind a test back-end that records its calls in
 * TextArchiveCalls. Selections can also arrive through the file "Param", which a job takes when
 * the environment carries the matching mark, so file, mark and run have to come in that order.
 * Windows are replaced by functions in CommandLineDialogs, and the openers by the sandbox, which
 * records their arguments and can make them fail.
 */
#include "engine/command_line.hpp"

#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>

#include "engine/install_monitor.hpp"
#include "engine/registry_helpers.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "tests/engine/command_line/text_archive.hpp"
#include "tests/engine/registry/desktop_sandbox.hpp"

namespace quarno {
namespace {

using testing::DesktopSandbox;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Members;
using testing::ReadFile;
using testing::ReadTextArchive;
using testing::ScopedTextArchive;
using ::testing::StartsWith;
using testing::TextArchiveCalls;
using testing::WriteFile;
using testing::WriteTextArchive;

// Every file and folder under a folder, relative to it.
std::set<std::string> Tree(const std::string& folder, const std::string& prefix = "") {
  // The folder has to end in a slash, as the prefix is joined on without one. With docs/sub in it
  // the result holds "docs" and "docs/sub". A folder that cannot be opened counts as empty.
  std::set<std::string> names;
  DIR* dir = ::opendir((folder + prefix).c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // Without this the recursion would walk into the folder itself and its parent again and again.
    if (name == "." || name == "..") continue;
    names.insert(prefix + name);
    if (DirectoryExists(folder + prefix + name)) {
      for (const std::string& inner : Tree(folder, prefix + name + "/")) names.insert(inner);
    }
  }
  ::closedir(dir);
  return names;
}

// Sets an environment variable (null: removes it) for one scope.
class ScopedVariable {
 public:
  // The name is kept as a pointer, so it must outlive the object; the uses here pass literals and
  // constants. The old value is copied, because the text getenv returns may change once the
  // variable is set.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    Set(value);
  }
  // A variable that did not exist before is removed again and not left behind as an empty one;
  // that is what the optional tells apart.
  ~ScopedVariable() { Set(saved_ ? saved_->c_str() : nullptr); }
  void Set(const char* value) {
    if (value) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, at the end of its own scope.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Gives each test its own sandbox, a display, an environment with no selection handed over, and
// the text back-end in place of zip and cab.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record of calls is shared by all tests in the process, so it starts empty here.
    TextArchiveCalls().clear();
    work_ = sandbox_.Work();
  }

  // Puts a program path in front, as in a real argument list, so the switch is at index 1. out_
  // and err_ hold the text of the latest run and replace that of the one before.
  CommandLineResult Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "/usr/bin/quarno");
    std::ostringstream out, err;
    CommandLineResult result = ProcessCommandLine(arguments, out, err);
    out_ = out.str();
    err_ = err.str();
    return result;
  }
  // Hands a selection over as the context-menu library does: the file, and its
  // mark in the environment of the start it was written for.
  void WriteParam(const std::string& text) {
    WriteFile(sandbox_.StoreFolder() + "Param", text);
    // The mark is worked out from the file on disk, so the file has to be written first.
    param_mark_.Set(ParamFileMark(sandbox_.StoreFolder() + "Param").c_str());
  }
  // The line feed at the end of the text adds no empty line, so the size is the number of
  // messages.
  std::vector<std::string> ErrorLines() const {
    std::vector<std::string> lines;
    std::istringstream in(err_);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }

  // Declared first, so it is made before the variables below and destroyed after they are
  // restored.
  DesktopSandbox sandbox_;
  // A desktop session, as where the file manager starts the jobs: the folder an
  // extraction went to is shown (through the sandbox's opener).
  ScopedVariable display_{"DISPLAY", ":0"};
  // Removed so that DISPLAY alone decides whether there is a display, whatever session the tests
  // run in.
  ScopedVariable wayland_{"WAYLAND_DISPLAY", nullptr};
  // These two start unset, which means no selection was handed over; WriteParam sets the mark, and
  // tests of other file names set the second one as well.
  ScopedVariable param_mark_{kParamMarkVariable, nullptr};
  ScopedVariable param_file_{kParamFileVariable, nullptr};
  ScopedScriptedMessageBox boxes_;
  ScopedTextArchive archives_{{_Zip, _Cab}};
  std::string work_;
  std::string out_, err_;
};

// A quote only switches grouping on or off and a backslash is an ordinary character, so "C:\\out
// dir\\" keeps its last one. Quoted and bare pieces that touch form one argument, x"y z"w giving
// "xy zw"; a pair of quotes alone is an empty argument, and an open quote runs to the end of the
// line.
TEST(CommandLineSplit, QuotesOnlyGroup) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"quarno /e \"C:\\out dir\\\"", {"quarno", "/e", "C:\\out dir\\"}},
      {"quarno /a \"C:\\d\\new.zip", {"quarno", "/a", "C:\\d\\new.zip"}},
      {"  a\t\"b\"c  \"\" d ", {"a", "bc", "", "d"}},
      {"x\"y z\"w", {"xy zw"}},
      {"", {}},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(SplitCommandLine(line), expected) << line;
}

// A menu job's failure box must be seen by someone: a Qt platform that draws
// off screen is no display, or the job would wait on its box for ever.
TEST(CommandLineDisplay, OnlyADisplayThatShowsWindowsIsVisible) {
  // A null value means that the variable is not set.
  struct Case {
    const char* display;
    const char* wayland;
    const char* platform;
    bool visible;
  };
  const Case cases[] = {
      {":0", nullptr, nullptr, true},    {nullptr, "wayland-0", nullptr, true},
      {":0", nullptr, "xcb", true},      {":0", nullptr, "offscreen", false},
      {":0", nullptr, "minimal", false}, {nullptr, nullptr, "offscreen", false},
      {nullptr, nullptr, "xcb", false},  {nullptr, nullptr, nullptr, false},
  };
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  // Copied before the first change, because a pointer from getenv need not stay valid after
  // setenv.
  std::vector<std::optional<std::string>> saved;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
  }
  const auto set = [&](int i, const char* value) {
    if (value) {
      ::setenv(names[i], value, 1);
    } else {
      ::unsetenv(names[i]);
    }
  };
  for (const Case& c : cases) {
    const char* values[] = {c.display, c.wayland, c.platform};
    // All three are set or removed for each case, so nothing from the case before can decide the
    // answer.
    for (int i = 0; i < 3; ++i) set(i, values[i]);
    EXPECT_EQ(HasVisibleDisplay(), c.visible)
        << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
        << (c.platform ? c.platform : "-");
  }
  for (int i = 0; i < 3; ++i) set(i, saved[i] ? saved[i]->c_str() : nullptr);
}

// A first argument of a slash and more characters is a switch unless a file or folder of that name
// exists. Anything else is left unhandled, and no back-end is called for it.
TEST_F(CommandLine, ASlashAndALetterNamingNothingIsASwitch) {
  EXPECT_TRUE(IsCommandLineSwitch("/e"));
  EXPECT_TRUE(IsCommandLineSwitch("/q"));
  EXPECT_TRUE(IsCommandLineSwitch("/zip"));  // the job is the second character
  EXPECT_FALSE(IsCommandLineSwitch("/"));
  EXPECT_FALSE(IsCommandLineSwitch("e"));
  EXPECT_FALSE(IsCommandLineSwitch(work_ + "a.zip"));
  EXPECT_FALSE(IsCommandLineSwitch("/tmp"));  // a folder of that name

  WriteTextArchive(work_ + "a.zip", {{"f.txt", "x"}});
  // A switch in second place does not count, and an archive that does not exist is left to the
  // caller as well.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{work_ + "a.zip"}, {work_ + "missing.zip"}, {"a.zip", "/e"}}) {
    EXPECT_FALSE(Run(arguments).handled) << arguments[0];
  }
  EXPECT_FALSE(ProcessCommandLine({"quarno"}).handled);
  EXPECT_TRUE(TextArchiveCalls().empty());
}

// Both archives come from the hand-over file and go into one folder, which is created along with
// its parent.
TEST_F(CommandLine, ExtractEachArchiveFromParamIntoOneFolder) {
  WriteTextArchive(work_ + "a.zip", {{"docs\\a.txt", "A"}});
  WriteTextArchive(work_ + "b.cab", {{"b.txt", "B"}});
  WriteParam(work_ + "a.zip\r\n" + work_ + "b.cab\r\n");
  const std::string out = work_ + "out/new/";
  const CommandLineResult result = Run({"/e", out});
  EXPECT_TRUE(result.handled);
  EXPECT_EQ(result.exit_code, kExitOk) << err_;
  EXPECT_EQ(ReadFile(out + "a.txt"), "A");  // folders not restored by default
  EXPECT_EQ(ReadFile(out + "b.txt"), "B");
  EXPECT_FALSE(FileExists(sandbox_.StoreFolder() + "Param"));
  // Neither the file itself nor its working name may stay behind, or a later start could meet it.
  EXPECT_FALSE(FileExists(sandbox_.StoreFolder() + "Param1"));
  EXPECT_THAT(sandbox_.Calls("xdg-open"), ElementsAre(std::vector<std::string>{out}));
}

// With no archive given, /e still creates the folder and shows it. The path passed to the opener
// gains the closing slash that the argument lacked.
TEST_F(CommandLine, ExtractWithNothingToExtractOpensTheFolder) {
  const CommandLineResult result = Run({"/e", work_ + "empty"});
  EXPECT_EQ(result.exit_code, kExitOk) << err_;
  EXPECT_TRUE(DirectoryExists(work_ + "empty"));
  EXPECT_THAT(sandbox_.Calls("xdg-open"), ElementsAre(std::vector<std::string>{work_ + "empty/"}));
  EXPECT_TRUE(TextArchiveCalls().empty());
}

// Showing the folder is a courtesy after the job: the exit status is the
// extraction's. An opener that fails is a warning naming the folder and why;
// with no display at all nothing is tried and nothing is said.
TEST_F(CommandLine, ExtractStatusIsTheExtractionsWhateverShowingTheFolderDoes) {
  WriteTextArchive(work_ + "a.zip", {{"a.txt", "A"}});
  // The opener now fails in every run below, while the extraction itself works.
  sandbox_.SetExitStatus("xdg-open", 4);
  CommandLineResult result = Run({"/e", work_ + "out", work_ + "a.zip"});
  EXPECT_EQ(result.exit_code, kExitOk) << err_;
  EXPECT_EQ(ReadFile(work_ + "out/a.txt"), "A");
  // One progress line and one warning; a second report of the failed opener would show up here.
  ASSERT_EQ(ErrorLines().size(), 2u) << err_;
  EXPECT_EQ(ErrorLines()[0], "Extracting archive");
  EXPECT_THAT(ErrorLines()[1], StartsWith("quarno: warning: Cannot open the folder " + work_ + "out/"));
  EXPECT_THAT(ErrorLines()[1], HasSubstr("xdg-open"));

  // The same for the extract window's job.
  CommandLineDialogs().ExtractWindow = [&](const TStrings&, ExtractWindowChoices& choices) {
    choices.Folder = work_ + "chosen";
    return true;
  };
  result = Run({"/f", work_ + "a.zip"});
  // The table of windows is global and the function in it refers to this test's locals, so it is
  // emptied as soon as the run is over.
  CommandLineDialogs() = TCommandLineDialogs{};
  EXPECT_EQ(result.exit_code, kExitOk) << err_;
  EXPECT_EQ(ReadFile(work_ + "chosen/a.txt"), "A");
  EXPECT_THAT(err_, HasSubstr("warning: Cannot open the folder " + work_ + "chosen/"));
  // One call for each of the two jobs above. The count is the baseline for the runs without a
  // display, which must not add to it.
  EXPECT_EQ(sandbox_.Calls("xdg-open").size(), 2u);

  // A terminal with no display: the folder is not shown, and that is no news.
  for (const char* empty_display : {static_cast<const char*>(nullptr), ""}) {
    display_.Set(empty_display);
    result = Run({"/e", work_ + "bare", work_ + "a.zip"});
    EXPECT_EQ(result.exit_code, kExitOk) << err_;
    EXPECT_EQ(ReadFile(work_ + "bare/a.txt"), "A");
    EXPECT_EQ(err_, "Extracting archive\n");
  }
  EXPECT_EQ(sandbox_.Calls("xdg-open").size(), 2u);
}

// "Extract here" (the archive's own folder) of an archive that fails: the
// folder is shown only when the extraction wrote something into it.
TEST_F(CommandLine, AFailedExtractionShowsTheFolderOnlyWhenSomethingWasWritten) {
  // Takes over zip inside this scope with a back-end that reports failure even when it has written
  // members.
  ScopedTextArchive failing({_Zip}, false, "failing");
  WriteTextArchive(work_ + "nothing.zip", {});
  WriteTextArchive(work_ + "some.zip", {{"a.txt", "A"}});
  // With no member nothing gets written and the opener is not called; with a.txt written the
  // folder is shown once, although the job fails all the same.
  const struct {
    const char* archive;
    std::size_t shown;
  } cases[] = {{"nothing.zip", 0}, {"some.zip", 1}};
  for (const auto& c : cases) {
    // The sandbox keeps the calls of earlier runs, so only the difference belongs to this archive.
    const std::size_t before = sandbox_.Calls("xdg-open").size();
    const CommandLineResult result = Run({"/e", work_, work_ + c.archive});
    EXPECT_EQ(result.exit_code, kExitJobFailed) << c.archive << ": " << err_;
    EXPECT_THAT(err_, HasSubstr("Extracting " + work_ + c.archive + " failed.")) << c.archive;
    EXPECT_EQ(sandbox_.Calls("xdg-open").size() - before, c.shown) << c.archive;
  }
  EXPECT_EQ(ReadFile(work_ + "a.txt"), "A");
}

TEST_F(CommandLine, ExtractRestoresFoldersWhenTheStoredChoiceSaysSo) {
  // The choice is stored as the text "True". With it "docs\\a.txt" keeps its folder, while the
  // default drops it; /c takes no target and extracts beside the archive.
  RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Config", "True", "ExtractUsePath_Checked");
  WriteTextArchive(work_ + "a.zip", {{"docs\\a.txt", "A"}});
  EXPECT_EQ(Run({"/c", work_ + "a.zip"}).exit_code, kExitOk) << err_;
  EXPECT_EQ(ReadFile(work_ + "docs/a.txt"), "A");
}

// CR LF, LF and CR each end a line, and quotes and empty lines are kept. The backslash before
// "*.*" turns into a slash only where the part before it is an existing folder, so the last line
// comes back unchanged.
TEST_F(CommandLine, ParamLinesAreTakenAsTheyStand) {
  ForceDirectories(work_ + "my folder");
  WriteParam(work_ +
             "one \"quoted\" 'name'.txt\r\n"
             "\r\n" +
             work_ + "lf.txt\n" + work_ + "cr.txt\r" + work_ + "my folder\\*.*\r\n" + work_ +
             "not a folder\\*.*");
  TStringList files;
  std::string error;
  std::string warning;
  const std::string mark = ParamFileMark(sandbox_.StoreFolder() + "Param");
  ASSERT_TRUE(TakeParamFile(sandbox_.StoreFolder(), {"Param", mark}, files, error, warning))
      << error;
  EXPECT_EQ(warning, "");
  std::vector<std::string> lines;
  for (int i = 0; i < files.Count(); ++i) lines.push_back(files[i]);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       work_ + "one \"quoted\" 'name'.txt", "", work_ + "lf.txt", work_ + "cr.txt",
                       work_ + "my folder/*.*", work_ + "not a folder\\*.*"}));
  EXPECT_FALSE(FileExists(sandbox_.StoreFolder() + "Param"));
  EXPECT_FALSE(FileExists(sandbox_.StoreFolder() + "Param1"));

  // A start that was handed nothing over reads nothing.
  files.Clear();
  EXPECT_TRUE(TakeParamFile(sandbox_.StoreFolder(), {}, files, error, warning));
  EXPECT_EQ(files.Count(), 0);
}

// A job takes only the "Param" written for its own start: one left by a start
// that never read it is no job's, and a start whose hand-over is gone or was
// replaced by a later pick does nothing rather than work on other files.
TEST_F(CommandLine, JobTakesOnlyTheParamItWasGiven) {
  WriteTextArchive(work_ + "mine.zip", {{"m.txt", "mine"}});
  WriteTextArchive(work_ + "earlier.zip", {{"e.txt", "earlier"}});
  const std::string param = sandbox_.StoreFolder() + "Param";

  // Left behind, with no mark for this start: neither read nor removed.
  WriteFile(param, work_ + "earlier.zip\r\n");
  CommandLineResult result = Run({"/e", work_ + "out", work_ + "mine.zip"});
  EXPECT_EQ(result.exit_code, kExitOk) << err_;
  EXPECT_EQ(ReadFile(work_ + "out/m.txt"), "mine");
  // The archive in the foreign file was not extracted along with the one on the command line.
  EXPECT_FALSE(FileExists(work_ + "out/e.txt"));
  EXPECT_EQ(ReadFile(param), work_ + "earlier.zip\r\n");

  // Marked for this start: taken, and the mark is not passed on.
  WriteParam(work_ + "mine.zip\r\n");
  result = Run({"/e", work_ + "given"});
  EXPECT_EQ(result.exit_code, kExitOk) << err_;
  EXPECT_EQ(ReadFile(work_ + "given/m.txt"), "mine");
  EXPECT_FALSE(FileExists(param));
  // Removed from this process's environment, so programs the job starts do not inherit it.
  EXPECT_EQ(std::getenv(kParamMarkVariable), nullptr);

  // Replaced by the file of another pick, or gone: nothing is done.
  WriteParam(work_ + "mine.zip\r\n");
  WriteFile(param + ".next", work_ + "earlier.zip\r\n");  // written whole, then put in place
  // The rename puts a different file under the marked name, so the mark no longer fits although
  // "Param" exists.
  ASSERT_EQ(std::rename((param + ".next").c_str(), param.c_str()), 0);
  result = Run({"/e", work_ + "replaced"});
  EXPECT_EQ(result.exit_code, kExitBadInput);
  EXPECT_THAT(err_, HasSubstr("the selection picked for \"/e " + work_ + "replaced\" (handed over in " +
                             param + ") was replaced by another one; nothing was done."));
  // The hand-over is checked before the target folder is made.
  EXPECT_FALSE(DirectoryExists(work_ + "replaced"));
  EXPECT_EQ(ReadFile(param), work_ + "earlier.zip\r\n");  // left for its own start

  WriteParam(work_ + "mine.zip\r\n");
  // The mark is still set but its file is gone. This has to be an error too, as going on with no
  // archive would create and show an empty folder.
  DeleteFile(param);
  result = Run({"/e", work_ + "gone"});
  EXPECT_EQ(result.exit_code, kExitBadInput);
  EXPECT_THAT(err_, HasSubstr("the selection picked for \"/e " + work_ + "gone\" (handed over in " +
                             param + ") is gone; nothing was done."));
  EXPECT_FALSE(DirectoryExists(work_ + "gone"));
}

// While an earlier start has not taken "Param", the library names another file
// for the next start: the job takes that one and leaves "Param" to its own
// start. The name comes from the environment and never leads out of the
// folder or to a file the library does not write.
TEST_F(CommandLine, JobTakesTheParamFileItWasNamed) {
  WriteTextArchive(work_ + "mine.zip", {{"m.txt", "mine"}});
  WriteTextArchive(work_ + "earlier.zip", {{"e.txt", "earlier"}});
  const std::string param = sandbox_.StoreFolder() + "Param";
  WriteFile(param, work_ + "earlier.zip\r\n");
  WriteFile(param + ".2", work_ + "mine.zip\r\n");
  // Name and mark belong together: the mark is that of "Param.2", not of the "Param" that waits
  // beside it.
  param_file_.Set("Param.2");
  param_mark_.Set(ParamFileMark(param + ".2").c_str());
  CommandLineResult result = Run({"/e", work_ + "out"});
  EXPECT_EQ(result.exit_code, kExitOk) << err_;
  EXPECT_EQ(ReadFile(work_ + "out/m.txt"), "mine");
  EXPECT_FALSE(FileExists(work_ + "out/e.txt"));
  EXPECT_FALSE(FileExists(param + ".2"));
  // The working name carries the same ending as the file it was taken from, and it is cleared away
  // too.
  EXPECT_FALSE(FileExists(sandbox_.StoreFolder() + "Param1.2"));
  EXPECT_EQ(ReadFile(param), work_ + "earlier.zip\r\n");
  EXPECT_EQ(std::getenv(kParamFileVariable), nullptr);

  WriteFile(work_ + "outside", work_ + "mine.zip\r\n");
  // Covers a path upwards, an absolute path, a path behind a valid name, a leading zero, a letter,
  // a number of four digits and a name outside the pattern.
  for (const std::string& name :
       {std::string("../outside"), work_ + "outside", std::string("Param.2/../Param"),
        std::string("Param.02"), std::string("Param.x"), std::string("Param.2345"),
        std::string("Param1")}) {
    SCOPED_TRACE(name);
    param_file_.Set(name.c_str());
    // This is the valid mark of a file that exists, so the refusal can only come from the name.
    // Both variables are set in each round, since a run that takes a file removes them.
    param_mark_.Set(ParamFileMark(param).c_str());
    result = Run({"/e", work_ + "refused"});
    EXPECT_EQ(result.exit_code, kExitBadInput);
    EXPECT_THAT(err_, HasSubstr("named \"" + name + "\", which is no parameter file"));
    EXPECT_FALSE(DirectoryExists(work_ + "refused"));
  }
  EXPECT_EQ(ReadFile(param), work_ + "earlier.zip\r\n");
  EXPECT_TRUE(FileExists(work_ + "outside"));
}

// "Param" is a link to a file with a usable line in it. The link must not be followed, and its
// target must stay; with nothing read and no archive named, /t has no work and ends with
// kExitBadInput.
TEST_F(CommandLine, ParamThatIsNoPlainFileIsRemovedUnread) {
  ::symlink((work_ + "elsewhere").c_str(), (sandbox_.StoreFolder() + "Param").c_str());
  WriteFile(work_ + "elsewhere", work_ + "x.zip\n");
  const CommandLineResult result = Run({"/t"});
  EXPECT_EQ(result.exit_code, kExitBadInput);
  EXPECT_THAT(err_, HasSubstr("not a plain file"));
  EXPECT_TRUE(FileExists(work_ + "elsewhere"));
  EXPECT_FALSE(FileExists(sandbox_.StoreFolder() + "Param1"));
}

// A folder named "Param" (and one named "Param1" left by an older run) is told
// about once and moved aside; neither this job nor later ones are blocked.
TEST_F(CommandLine, ParamFolderIsReportedOnceAndBlocksNothing) {
  WriteTextArchive(work_ + "a.zip", {{"f", "1"}});
  ForceDirectories(sandbox_.StoreFolder() + "Param/inside");
  ForceDirectories(sandbox_.StoreFolder() + "Param1/inside");
  // The archive named on the command line is still tested, so the folder in the way costs a
  // message and not the job.
  CommandLineResult result = Run({"/t", work_ + "a.zip"});
  EXPECT_EQ(result.exit_code, kExitOk) << err_;
  EXPECT_THAT(err_, HasSubstr("Param is not a plain file and was not read"));
  // Moved aside with its content, not deleted.
  EXPECT_TRUE(DirectoryExists(sandbox_.StoreFolder() + "Param.damaged/inside"));
  err_.clear();
  // The name is free again, so a plain file can be written there and taken as usual; the message
  // does not come back.
  WriteParam(work_ + "a.zip\n");
  result = Run({"/t"});
  EXPECT_EQ(result.exit_code, kExitOk) << err_;
  EXPECT_THAT(err_, ::testing::Not(HasSubstr("Param")));
  EXPECT_FALSE(FileExists(sandbox_.StoreFolder() + "Param"));
}

// The pattern "*.*" stands for every file in the folder, README and Makefile included. Members are
// named relative to the picked folder, with a backslash between the parts: docs/sub/Makefile
// becomes "sub\\Makefile".
TEST_F(CommandLine, AddFolderFromTheContextMenuTakesFilesWithoutADot) {
  RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Config", "True", "AddSubDir_Checked");
  ForceDirectories(work_ + "docs/sub");
  WriteFile(work_ + "docs/README", "r");
  WriteFile(work_ + "docs/a.txt", "a");
  WriteFile(work_ + "docs/sub/Makefile", "m");
  WriteParam(work_ + "docs\\*.*\r\n");
  const CommandLineResult result = Run({"/a", work_ + "docs.zip"});
  EXPECT_EQ(result.exit_code, kExitOk) << err_;
  std::set<std::string> names;
  for (const auto& member : ReadTextArchive(work_ + "docs.zip")) names.insert(member.first);
  EXPECT_EQ(names, (std::set<std::string>{"README", "a.txt", "sub\\Makefile"}));
}

// The listing comes before the add, and the member that was already there is still in the archive
// afterwards.
TEST_F(CommandLine, AddToAnExistingArchiveListsItFirst) {
  WriteTextArchive(work_ + "old.zip", {{"kept.txt", "k"}});
  WriteFile(work_ + "new.txt", "n");
  EXPECT_EQ(Run({"/a", work_ + "old.zip", work_ + "new.txt"}).exit_code, kExitOk) << err_;
  ASSERT_EQ(TextArchiveCalls().size(), 2u);
  EXPECT_EQ(TextArchiveCalls()[0].operation, _List);
  EXPECT_EQ(TextArchiveCalls()[1].operation, _Add);
  EXPECT_EQ(ReadTextArchive(work_ + "old.zip"), (Members{{"kept.txt", "k"}, {"new.txt", "n"}}));
}

TEST_F(CommandLine, TestAndSelfExtractor) {
  WriteTextArchive(work_ + "a.zip", {{"f", "1"}});
  WriteTextArchive(work_ + "b.zip", {{"g", "2"}});
  // One archive comes from the command line and one from the file; the one on the command line
  // goes first.
  WriteParam(work_ + "b.zip\n");
  EXPECT_EQ(Run({"/t", work_ + "a.zip"}).exit_code, kExitOk) << err_;
  // Each archive, the one from "Param" too, is listed and tested on its own, so
  // a failure names its archive.
  ASSERT_EQ(TextArchiveCalls().size(), 4u);
  EXPECT_EQ(TextArchiveCalls()[1].operation, _Test);
  EXPECT_EQ(TextArchiveCalls()[1].archives, (std::vector<std::string>{work_ + "a.zip"}));
  EXPECT_EQ(TextArchiveCalls()[3].operation, _Test);
  EXPECT_EQ(TextArchiveCalls()[3].archives, (std::vector<std::string>{work_ + "b.zip"}));

  EXPECT_EQ(Run({"/s", work_ + "a.zip"}).exit_code, kExitOk) << err_;
  // The self-extractor is written beside the archive under its name with .exe: the stub text
  // first, then the archive's own content.
  EXPECT_EQ(ReadFile(work_ + "a.exe"), "STUBf=1\n");
}

// The input is valid here and the back-end fails, which gives kExitJobFailed; kExitBadInput is
// kept for jobs refused before they start.
TEST_F(CommandLine, FailingBackEndGivesAFailureStatus) {
  ScopedTextArchive failing({_Zip}, false, "failing");
  WriteTextArchive(work_ + "a.zip", {{"f", "1"}});
  const CommandLineResult result = Run({"/t", work_ + "a.zip"});
  EXPECT_TRUE(result.handled);
  EXPECT_EQ(result.exit_code, kExitJobFailed);
  EXPECT_THAT(err_, HasSubstr("quarno: Testing " + work_ + "a.zip failed."));
}

TEST_F(CommandLine, ScriptsNamedOnTheCommandLineAreNotRun) {
  // A back-end for scripts is registered and would work, so the refusal has to come from the
  // command line itself.
  ScopedTextArchive scripts({_Aks}, true, "script");
  WriteTextArchive(work_ + "a.zip", {{"f", "1"}});
  WriteFile(work_ + "evil.aks", "DELFILE \"x\"\n");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/t", work_ + "evil.aks"},
        {"/c", work_ + "a.zip", work_ + "evil.aks"},
        {"/e", work_ + "out", work_ + "evil.aks"}}) {
    const CommandLineResult result = Run(arguments);
    EXPECT_EQ(result.exit_code, kExitBadInput) << arguments[0];
    EXPECT_THAT(err_, HasSubstr("evil.aks is a script")) << arguments[0];
  }
  EXPECT_TRUE(TextArchiveCalls().empty());
  EXPECT_FALSE(DirectoryExists(work_ + "out"));
}

TEST_F(CommandLine, OpenMemberExtractsItFirst) {
  WriteTextArchive(work_ + "a.zip", {{"docs\\readme.txt", "hello"}, {"other.txt", "o"}});
  const CommandLineResult result = Run({"/r", "docs\\readme.txt", work_ + "a.zip"});
  EXPECT_EQ(result.exit_code, kExitOk) << err_;
  // The opened program may still need the extracted file after this process ends, so the caller is
  // told to leave the temp files alone.
  EXPECT_TRUE(result.keep_temp_files);
  const auto calls = sandbox_.Calls("xdg-open");
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), 1u);
  EXPECT_THAT(calls[0][0], ::testing::EndsWith("/readme.txt"));
  // Still there after the engine is gone, for the program that opens it.
  EXPECT_EQ(ReadFile(calls[0][0]), "hello");
  // The run leaves its extracted file in place, so the test clears it away.
  DeleteFile(calls[0][0]);

  EXPECT_EQ(Run({"/r", "nothing.txt", work_ + "a.zip"}).exit_code, kExitBadInput);
  EXPECT_THAT(err_, HasSubstr("holds no member nothing.txt"));
  // A member name that climbs out of its folder is refused as bad input, and the count below shows
  // that no opener was started for it.
  EXPECT_EQ(Run({"/r", "..\\..\\escape.txt", work_ + "a.zip"}).exit_code, kExitBadInput);
  EXPECT_EQ(sandbox_.Calls("xdg-open").size(), 1u);

  // A member that never reached its program is a failed job.
  sandbox_.SetExitStatus("xdg-open", 4);
  const CommandLineResult failed = Run({"/r", "other.txt", work_ + "a.zip"});
  EXPECT_EQ(failed.exit_code, kExitJobFailed);
  EXPECT_FALSE(failed.keep_temp_files);
  EXPECT_THAT(err_, HasSubstr("xdg-open"));
  EXPECT_THAT(err_, HasSubstr("quarno: Opening other.txt failed."));
}

// The attachment is the archive taken from the hand-over file. The second run fails in the mail
// program and must be reported as a failed job.
TEST_F(CommandLine, MailAttachesTheFirstFile) {
  WriteTextArchive(work_ + "a.zip", {{"f", "1"}});
  WriteParam(work_ + "a.zip\r\n");
  EXPECT_EQ(Run({"/m"}).exit_code, kExitOk) << err_;
  const auto calls = sandbox_.Calls("xdg-email");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_THAT(calls[0], ElementsAre("--utf8", "--subject", "Send file", "--body", "", "--attach",
                                    work_ + "a.zip"));

  sandbox_.SetExitStatus("xdg-email", 4);
  EXPECT_EQ(Run({"/m", work_ + "a.zip"}).exit_code, kExitJobFailed);
}

TEST_F(CommandLine, InstallMonitorPrintsItsLog) {
  const std::vector<std::string> saved = InstallMonitorFolders();
  ForceDirectories(work_ + "watched");
  // InstallMonitorFolders gives access to the shared list itself, so replacing it confines the
  // monitor to one sandbox folder; the old list is put back right after the run.
  InstallMonitorFolders() = {work_ + "watched/"};
  const CommandLineResult result = Run({"/x"});
  InstallMonitorFolders() = saved;
  EXPECT_EQ(result.exit_code, kExitOk);
  // Nothing changes in the watched folder, so the log has its heading and no entries.
  EXPECT_EQ(out_, "Begin Log\n");
  // The monitor runs until its box is answered; the scripted box does that, which lets Run return.
  ASSERT_EQ(boxes_.Questions().size(), 1u);
  EXPECT_EQ(boxes_.Questions()[0].text, "Press <OK> to stop monitor");
  EXPECT_FALSE(InstallMonitorActive());
}

TEST_F(CommandLine, DialogJobsSayTheirWindowsAreMissing) {
  WriteTextArchive(work_ + "a.zip", {{"f", "1"}});
  WriteFile(work_ + "f.txt", "f");
  // An empty table stands for a program that has no windows to offer.
  CommandLineDialogs() = TCommandLineDialogs{};
  EXPECT_EQ(Run({"/d", work_ + "f.txt"}).exit_code, kExitNotAvailable);
  EXPECT_THAT(err_, HasSubstr("needs a display"));
  EXPECT_EQ(Run({"/f", work_ + "a.zip"}).exit_code, kExitNotAvailable);
  EXPECT_THAT(err_, HasSubstr("needs a display"));
  EXPECT_TRUE(TextArchiveCalls().empty());
}

TEST_F(CommandLine, DialogJobsDoTheirWorkWithTheWindowsAnswers) {
  WriteTextArchive(work_ + "pack.zip", {{"d\\f.txt", "1"}});
  WriteFile(work_ + "f.txt", "f");
  ForceDirectories(work_ + "photos/2023");
  WriteFile(work_ + "photos/2023/a.jpg", "a");
  std::string filter, proposed;
  CommandLineDialogs().ChooseArchive = [&](const std::string& f, const std::string& ext,
                                           std::string& name) {
    filter = f + "|" + ext;
    // The name goes both ways: on entry it is the job's proposal, on return the user's choice.
    proposed = name;
    name = work_ + "chosen.cab";
    return true;
  };
  CommandLineDialogs().ExtractWindow = [&](const TStrings& archives,
                                           ExtractWindowChoices& choices) {
    EXPECT_EQ(archives.Count(), 1);
    choices.Folder = work_ + "target";
    choices.RestoreFolders = true;
    choices.AppendArchiveName = true;
    return true;
  };
  EXPECT_EQ(Run({"/d", work_ + "f.txt"}).exit_code, kExitOk) << err_;
  EXPECT_THAT(filter, StartsWith("ZIP Archive (*.zip)|*.zip|Cabinet Archive (*.cab)|*.cab|"));
  EXPECT_THAT(filter, ::testing::EndsWith("|Tape Archive (*.tar)|*.tar|.zip"));
  // The chosen name ends in .cab, and that ending picks the back-end, although .zip was the
  // proposed one.
  EXPECT_EQ(ReadTextArchive(work_ + "chosen.cab"), (Members{{"f.txt", "f"}}));
  // The dialog opens in the folder of the first thing given (the job may run
  // in another working folder, as one started from the file manager does),
  // for a picked folder in the folder that holds it.
  EXPECT_EQ(proposed, work_);
  ASSERT_EQ(Run({"/d", work_ + "photos/2023"}).exit_code, kExitOk) << err_;
  EXPECT_EQ(proposed, work_ + "photos/");

  EXPECT_EQ(Run({"/f", work_ + "pack.zip"}).exit_code, kExitOk) << err_;
  // "pack" comes from the archive's name and "d" from the restored folder, so both choices of the
  // window took effect.
  EXPECT_EQ(ReadFile(work_ + "target/pack/d/f.txt"), "1");
  // What is shown is the chosen folder, without the part added for the archive.
  EXPECT_THAT(sandbox_.Calls("xdg-open"), ElementsAre(std::vector<std::string>{work_ + "target/"}));

  // Cancel does nothing and is no failure.
  CommandLineDialogs().ChooseArchive = [](const std::string&, const std::string&, std::string&) {
    return false;
  };
  TextArchiveCalls().clear();
  EXPECT_EQ(Run({"/d", work_ + "f.txt"}).exit_code, kExitOk);
  EXPECT_TRUE(TextArchiveCalls().empty());
  // The functions refer to locals of this test, so they are taken out before those go away.
  CommandLineDialogs() = TCommandLineDialogs{};
}

TEST_F(CommandLine, BadInputIsOneLineAndChangesNothing) {
  // A back-end whose archiver library is not installed beside the program.
  const ScopedTextArchive no_library({_Yz1}, true, "no-library");
  WriteTextArchive(work_ + "a.zip", {{"f", "1"}});
  WriteTextArchive(work_ + "a.yz1", {{"f", "1"}});
  WriteFile(work_ + "a.rar", "Rar!");
  WriteFile(work_ + "plain.txt", "p");
  ForceDirectories(work_ + "folder.zip");
  // Taken after the fixtures are written, to be compared with the tree once the whole table has
  // run.
  const std::set<std::string> before = Tree(work_);
  // Each entry holds the arguments and a part of the message. "/zip" is reported as /z because the
  // second character names the job, and "/A" shows that the case of that letter counts.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"/q"}, "unknown switch /q"},
      {{"/zip", work_ + "a.zip"}, "unknown switch /z"},
      {{"/A", work_ + "a.zip"}, "unknown switch /A"},
      {{"/a"}, "/a needs an archive name"},
      {{"/a", work_ + "new.zip"}, "no files to add"},
      {{"/a", work_ + "new.zip", work_ + "missing.txt"}, "missing.txt does not exist"},
      {{"/a", work_ + "new.zip", work_ + "gone/*.*"}, "gone/ does not exist"},
      {{"/a", work_ + "nofolder/new.zip", work_ + "plain.txt"}, "nofolder/ does not exist"},
      {{"/a", work_ + "new.rar", work_ + "plain.txt"}, "no back-end for .RAR archives"},
      {{"/c"}, "/c needs at least one archive"},
      {{"/c", work_ + "missing.zip"}, "missing.zip does not exist"},
      {{"/c", work_ + "folder.zip"}, "is a folder"},
      {{"/e"}, "/e needs a target folder"},
      {{"/e", work_ + "plain.txt", work_ + "a.zip"}, "is a file, not a folder"},
      {{"/e", work_ + "out", work_ + "a.zip", work_ + "missing.zip"}, "missing.zip does not exist"},
      {{"/t", work_ + "a.rar"}, "no back-end for .RAR archives"},
      {{"/t", work_ + "plain.txt"}, "no back-end for .TXT archives"},
      {{"/t"}, "/t needs at least one archive"},
      {{"/m"}, "/m needs the file to send"},
      {{"/m", work_ + "missing.zip"}, "does not exist"},
      {{"/r", "f"}, "/r needs a member name and its archive"},
      {{"/r", "f", work_ + "missing.zip"}, "does not exist"},
      {{"/s"}, "/s needs the archive"},
      {{"/s", work_ + "a.rar"}, "no back-end"},
      {{"/t", work_ + "a.yz1"}, "the library that handles .YZ1 archives is not installed"},
      {{"/e", work_ + "out", work_ + "a.yz1"}, "library that handles .YZ1"},
      {{"/a", work_ + "new.yz1", work_ + "plain.txt"}, "library that handles .YZ1"},
  };
  for (const auto& [arguments, problem] : cases) {
    const CommandLineResult result = Run(arguments);
    EXPECT_TRUE(result.handled) << arguments[0];
    // Any failing status will do in this table; the message is what separates the cases.
    EXPECT_NE(result.exit_code, kExitOk) << arguments[0];
    const auto lines = ErrorLines();
    // Exactly one line, so no progress text may come out before the input has been checked.
    ASSERT_EQ(lines.size(), 1u) << arguments[0] << ": " << err_;
    EXPECT_THAT(lines[0], StartsWith("quarno: ")) << arguments[0];
    EXPECT_THAT(lines[0], HasSubstr(problem)) << arguments[0];
  }
  EXPECT_TRUE(TextArchiveCalls().empty());
  // No case left anything behind: "out" is not there, although one /e case names a valid archive
  // ahead of the one that does not exist.
  EXPECT_EQ(Tree(work_), before);
  EXPECT_TRUE(sandbox_.Calls("xdg-open").empty());
  EXPECT_TRUE(sandbox_.Calls("xdg-email").empty());
}

}  // namespace
}  // namespace quarno
