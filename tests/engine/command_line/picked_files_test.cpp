// An add takes what it was given and nothing else: a name takes its own file
// alone (never one that differs in case, never the files a name holding '*' or
// '?' would match as a mask), a folder takes its whole layout below it however
// its files are spread, with its empty subfolders where the kind holds folders,
// and a file it cannot read is named with the system's reason. The stored names
// are read back by each kind's own peer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/command_line/program_fixture.hpp"

namespace quarno {
namespace {

using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;
using testing::WriteFile;

struct Kind {
  const char* extension;
  const char* library;  // writes the kind; nullptr: the program itself does
  const char* peer;     // lists it; nullptr: the program extracts it instead
  bool holds_folders;   // stores a folder as an entry of its own
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"zip", "zipdll.so", "unzip", true},
      {"tgz", "tar32.so", "bsdtar", true},
      {"lzh", "unlha32.so", "lhasa", true},
      {"cab", "cabinet_writer.so", "cabextract", false},
      {"rs", nullptr, nullptr, false},
  };
  return kinds;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class PickedFiles : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    KeepFoldersOnAddAndExtract();
  }

  bool Usable(const Kind& kind) {
    return (kind.library == nullptr || Built(kind.library)) &&
           (kind.peer == nullptr || !FindProgram(kind.peer).empty());
  }

  // What the archive holds, as the kind's peer lists it (a folder entry ends in
  // "/"). A kind no peer reads is extracted by the program: its files then.
  std::set<std::string> Stored(const Kind& kind, const std::string& archive) {
    std::set<std::string> names;
    const std::string extension = kind.extension;
    if (kind.peer == nullptr) {
      const std::string out = archive + ".out/";
      const ProcessResult extracted = Run({"/e", out, archive});
      EXPECT_EQ(extracted.exit_code, 0) << extracted.standard_error;
      for (const std::string& name : TreeUnder(out)) {
        if (!DirectoryExists(out + name)) names.insert(name);
      }
      return names;
    }
    std::vector<std::string> arguments = {"-Z1"};
    if (extension == "tgz") arguments = {"-tf"};
    if (extension == "lzh") arguments = {"l"};
    if (extension == "cab") arguments = {"-l"};
    arguments.push_back(archive);
    ProcessOptions options;
    options.extra_environment = {{"LC_ALL", "C"}};
    const ProcessResult listed = RunProcess(kind.peer, arguments, options);
    EXPECT_TRUE(listed.Succeeded()) << kind.peer << ": " << listed.standard_error;
    const std::vector<std::string> lines = Lines(listed.standard_output);
    if (extension == "zip" || extension == "tgz") {
      for (const std::string& line : lines)
        if (!line.empty()) names.insert(line);
    } else if (extension == "lzh") {
      // Between the two rules, each name follows its time stamp ("Dec 14 09:24"
      // or "Dec 14  2025").
      const std::regex member(R"(^.* [A-Z][a-z]{2} [ 0-9][0-9] ( [0-9]{4}|[0-9]{2}:[0-9]{2}) (.*)$)");
      int rules = 0;
      for (const std::string& line : lines) {
        std::smatch match;
        if (line.starts_with("----------"))
          ++rules;
        else if (rules == 1 && std::regex_match(line, match, member))
          names.insert(match[2]);
      }
    } else {
      // "  size | date time | name" below the rule.
      bool below = false;
      for (const std::string& line : lines) {
        if (line.starts_with("-----------+")) {
          below = true;
        } else if (below && line.find(" | ") != std::string::npos) {
          names.insert(line.substr(line.rfind(" | ") + 3));
        }
      }
    }
    return names;
  }
  // The stored names that are files, not folders.
  std::set<std::string> StoredFiles(const Kind& kind, const std::string& archive) {
    std::set<std::string> files;
    for (const std::string& name : Stored(kind, archive))
      if (!name.ends_with("/")) files.insert(name);
    return files;
  }
  // The program run in the work folder, where the names given are typed.
  ProcessResult RunHere(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment = {}) {
    ProcessOptions options;
    options.working_folder = sandbox_.Work();
    return RunWith(environment, arguments, options);
  }
};

// cs/notes.txt given by name never brings cs/Notes.txt; a file literally named
// "star*.txt" or "q?.txt", named in a job or picked in the file manager, is that
// one file. A mask that names no file still takes every file it matches.
TEST_F(PickedFiles, ANameTakesItsOwnFileAlone) {
  const std::string work = sandbox_.Work();
  for (const char* name :
       {"notes.txt", "Notes.txt", "star*.txt", "star1.txt", "star2.txt", "q?.txt", "qz.txt"})
    WriteFile(work + "cs/" + name, name);
  int tried = 0;
  for (const Kind& kind : Kinds()) {
    if (!Usable(kind)) continue;
    ++tried;
    SCOPED_TRACE(kind.extension);
    const std::string archive = std::string("pub.") + kind.extension;
    const ProcessResult added =
        RunHere({"/a", archive, "cs/notes.txt"}, {HandOver(work + "cs/star*.txt\r\n" + work + "cs/q?.txt\r\n")});
    EXPECT_EQ(added.exit_code, 0) << added.standard_error;
    EXPECT_THAT(StoredFiles(kind, work + archive),
                UnorderedElementsAreArray({"notes.txt", "star*.txt", "q?.txt"}));

    const std::string masked = std::string("masked.") + kind.extension;
    const ProcessResult by_mask = RunHere({"/a", masked, "cs/star?.txt"});
    EXPECT_EQ(by_mask.exit_code, 0) << by_mask.standard_error;
    EXPECT_THAT(StoredFiles(kind, work + masked),
                UnorderedElementsAreArray({"star*.txt", "star1.txt", "star2.txt"}));
  }
  if (tried == 0) GTEST_SKIP() << "no kind can be written and listed here";
}

// A picked folder whose files all lie one level down keeps that level, through
// the file manager's pick ("photos\*.*") and a folder named in a job alike; its
// empty subfolders are stored where the kind holds folders.
TEST_F(PickedFiles, AFolderKeepsItsLayoutAndItsEmptySubfolders) {
  const std::string work = sandbox_.Work();
  WriteFile(work + "photos/2023/a.jpg", "a");
  WriteFile(work + "photos/2023/b.jpg", "b");
  ForceDirectories(work + "photos/2023/empty");
  ForceDirectories(work + "photos/old");
  int tried = 0;
  for (const Kind& kind : Kinds()) {
    if (!Usable(kind)) continue;
    ++tried;
    SCOPED_TRACE(kind.extension);
    const std::string picked = work + "photos." + kind.extension;
    const std::string named = work + "named." + kind.extension;
    const ProcessResult by_pick = RunWith({HandOver(work + "photos\\*.*\r\n")}, {"/a", picked});
    EXPECT_EQ(by_pick.exit_code, 0) << by_pick.standard_error;
    const ProcessResult by_name = RunHere({"/a", named, "photos"});
    EXPECT_EQ(by_name.exit_code, 0) << by_name.standard_error;
    for (const std::string& archive : {picked, named}) {
      SCOPED_TRACE(archive);
      EXPECT_THAT(StoredFiles(kind, archive),
                  UnorderedElementsAreArray({"2023/a.jpg", "2023/b.jpg"}));
      if (kind.holds_folders)
        EXPECT_THAT(Stored(kind, archive), IsSupersetOf({"2023/empty/", "old/"}));
    }
  }
  if (tried == 0) GTEST_SKIP() << "no kind can be written and listed here";
}

// A link that leads nowhere and a link that leads round in a loop hold no file:
// met in a folder or named by themselves, each is named with its reason, the add
// fails, and the plain files are still stored.
TEST_F(PickedFiles, LinksWithoutAFileAreNamedWithTheirReason) {
  const std::string work = sandbox_.Work();
  WriteFile(work + "d/a.txt", "a");
  ASSERT_EQ(::symlink("nowhere.txt", (work + "d/gone.txt").c_str()), 0);
  ASSERT_EQ(::symlink("loop", (work + "d/loop").c_str()), 0);
  WriteFile(work + "e/b.txt", "b");
  ASSERT_EQ(::symlink("nowhere.txt", (work + "e/gone.txt").c_str()), 0);
  ASSERT_EQ(::symlink("loop", (work + "e/loop").c_str()), 0);
  const std::string gone = " (a link that leads nowhere); it is not added.";
  const std::string loop = " (too many levels of symbolic links); it is not added.";
  int tried = 0;
  for (const Kind& kind : Kinds()) {
    if (!Usable(kind)) continue;
    ++tried;
    SCOPED_TRACE(kind.extension);
    const std::string in_folder = std::string("folder.") + kind.extension;
    const ProcessResult met = RunHere({"/a", in_folder, "d"});
    EXPECT_EQ(met.exit_code, 1) << met.standard_error;
    EXPECT_THAT(met.standard_error, HasSubstr("Cannot read d/gone.txt" + gone));
    EXPECT_THAT(met.standard_error, HasSubstr("Cannot read d/loop" + loop));
    EXPECT_THAT(StoredFiles(kind, work + in_folder), UnorderedElementsAreArray({"a.txt"}));

    const std::string by_name = std::string("named.") + kind.extension;
    const ProcessResult named = RunHere({"/a", by_name, "e/b.txt", "e/gone.txt", "e/loop"});
    EXPECT_EQ(named.exit_code, 1) << named.standard_error;
    EXPECT_THAT(named.standard_error, HasSubstr("Cannot read e/gone.txt" + gone));
    EXPECT_THAT(named.standard_error, HasSubstr("Cannot read e/loop" + loop));
    for (const ProcessResult* result : {&met, &named}) {
      EXPECT_THAT(result->standard_error, Not(HasSubstr("does not exist")));
      EXPECT_THAT(result->standard_error, Not(HasSubstr("Success")));
    }
    EXPECT_THAT(StoredFiles(kind, work + by_name), UnorderedElementsAreArray({"b.txt"}));
  }
  if (tried == 0) GTEST_SKIP() << "no kind can be written and listed here";
}

}  // namespace
}  // namespace quarno
