// How the stand-in libraries read the command lines the component builds: the word,
// "-" switches (quoted ones only before the archive), quoted values with doubled
// quotes, the archive, the target folder, "-f" / "-o" values of the tar form, and
// "@file" response files.
#include <gtest/gtest.h>

#include "formats/archiver-libs/archiver_options.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/libs/tar32/arc_command_line.hpp"
#include "tests/support/scratch_folder.hpp"

namespace quarno {
namespace {

using arclib::CommandLineError;
using arclib::ParseCommandLine;
using arclib::ParsedCommand;

// Feeds ParseCommandLine literal lines, and one line built by TCmdOpt, then compares the parts of
// the ParsedCommand it returns. The table test covers lines that parse, with tar_form choosing
// whether "-f" and "-o" take the next token as their value. The second test checks the code
// carried by a thrown CommandLineError. The last makes a round trip: AddFiles writes names out,
// and the parser must find them again through the built text.
struct ParseCase {
  const char* what;
  std::string line;
  bool tar_form;
  std::string word;
  std::vector<std::string> switches;
  std::string archive;
  std::string folder;
  std::vector<std::string> files;
};

TEST(CommandLineParserTest, ReadsWhatTheBuildersWrite) {
  // Position decides what a quoted token is: "-jo200001" before the archive is a switch, "-rf"
  // after it is a name. A backslash is an ordinary character and does not escape a quote, so
  // "C:\out\" closes at its last quote and keeps both backslashes.
  const std::vector<ParseCase> cases = {
      {"lha form: quoted switch before the archive, names after it",
       "x -+ -a1 \"-jo200001\" \"/arc/a b.lzh\" \"/out/\" \"-rf\" \"say \"\"hi\"\".txt\" ",
       false, "x", {"-+", "-a1", "-jo200001"}, "/arc/a b.lzh", "/out/", {"-rf", "say \"hi\".txt"}},
      {"tar form: -f and -o take the next token; a quoted -f after them is a name",
       "x -I --use-directory=0 -z  -f \"/t/a.tgz\" -o \"/o/\" \"-f\" \"x y\" ", true, "x",
       {"-I", "--use-directory=0", "-z"}, "/t/a.tgz", "/o/", {"-f", "x y"}},
      {"a bare switch after the archive is still a switch",
       "x \"/a.lzh\" -x0 \"f.txt\"", false, "x", {"-x0"}, "/a.lzh", "", {"f.txt"}},
      {"no word: the memory entry's line", " -+ -a1  \"/a.lzh\" \"m.txt\" ", false, "",
       {"-+", "-a1"}, "/a.lzh", "", {"m.txt"}},
      {"a name ending in a separator after the folder is a name",
       "x \"/a.lzh\" \"/o/\" \"d/\" \"e\\\\\"", false, "x", {}, "/a.lzh", "/o/", {"d/", "e\\\\"}},
      {"a folder with backslashes", "x \"/a.lzh\" \"C:\\out\\\"", false, "x", {}, "/a.lzh",
       "C:\\out\\", {}},
      {"blanks and tabs between tokens", "x\t\"/a.lzh\"   \"f\"\t", false, "x", {}, "/a.lzh", "",
       {"f"}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ParsedCommand parsed =
        ParseCommandLine(c.line, c.tar_form ? std::set<std::string>{"-f", "-o"} : std::set<std::string>{});
    EXPECT_EQ(parsed.word, c.word);
    EXPECT_EQ(parsed.switches, c.switches);
    EXPECT_EQ(parsed.archive, c.archive);
    EXPECT_EQ(parsed.folder, c.folder);
    EXPECT_EQ(parsed.files, c.files);
  }
}

TEST(CommandLineParserTest, UnreadableLinesGiveTheirCodes) {
  struct Bad {
    std::string line;
    int code;
  };
  const testing::ScratchFolder folder("parser");
  const std::string missing = folder / "no-such.lst";
  for (const Bad& bad : {Bad{"x \"/a.lzh\" \"unclosed", kArcErrorCommandName},
                         Bad{"x \"/a.lzh\" \"@" + missing + "\"", kArcErrorResponseRead}}) {
    // A line that parses throws nothing and would skip the catch, so the explicit failure after
    // the call is what makes such a case fail.
    try {
      ParseCommandLine(bad.line, {});
      ADD_FAILURE() << bad.line << " was read";
    } catch (const CommandLineError& error) {
      EXPECT_EQ(error.code, bad.code) << bad.line;
    }
  }
}

// Names go into a response file and come back unchanged; a line of the file that
// starts with "@" is a name, not another response file.
TEST(CommandLineParserTest, ResponseFilesCarryAnyName) {
  const testing::ScratchFolder folder("parser");
  // Each of these would be misread if it were placed bare on the command line: as a switch, as
  // several tokens, as a response file or as an open quote.
  const std::vector<std::string> names = {"-rf", "a \"b\" c.txt", "sp ace", "@notes", "\""};
  TArchiverOptions options;
  options.ResFileName = folder / "r.lst";
  TCmdOpt cmd;
  cmd.AddArchiveAndFolder("/arc/a.lzh", "/out");
  FileArguments files;
  for (const std::string& name : names) files.push_back(name);
  EXPECT_EQ(cmd.AddFiles(options, true, files), static_cast<int>(names.size()));
  // The built text starts at the archive, so the word is put in front here.
  const ParsedCommand parsed = ParseCommandLine("x" + cmd.Text, {});
  EXPECT_EQ(parsed.archive, "/arc/a.lzh");
  // The folder went in as "/out"; the separator added at its end is what tells a folder from a
  // first file name.
  EXPECT_EQ(parsed.folder, "/out/");
  EXPECT_EQ(parsed.files, names);
}

}  // namespace
}  // namespace quarno
