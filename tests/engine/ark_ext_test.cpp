// External-archiver definitions, driven by a fake archiver (a shell script the
// test writes) and INI definitions the test writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/ark_ext.hpp"
#include "engine/console_runner.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/temp_folder.hpp"
#include "tests/engine/fake_archive.hpp"

namespace quarno {
namespace {

using testing::ReadFile;
using testing::ScratchFolder;
using testing::WriteFile;

// Records its arguments one per line in args.txt beside itself, then acts by
// its first argument.
const char kFakeArchiver[] = R"(#!/bin/sh
here=$(dirname "$0")
printf '%s\n' "$@" > "$here/args.txt"
case "$1" in
  l)
    echo "Fake archiver 1.0"
    echo "---------------"
    echo "file1.txt      00000100 00000050"
    echo "dir/file2.bin  00002000 00001500"
    echo "---------------"
    echo "2 files"
    ;;
  garbage)
    echo "nothing useful"
    echo "at all"
    ;;
  fail)
    echo "partial"
    echo "broken archive" >&2
    exit 3
    ;;
esac
exit 0
)";

// Wires a TArkExt to throw-away folders: definitions in scripts, the fake archiver and its
// args.txt in bin, working files in temp. A test writes a definition, runs Process or
// BuildCommand, then looks at the recorded arguments, at Output and at the parsed entries.
class ArkExtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    archiver = bin / "fakearc.sh";
    WriteFile(archiver, kFakeArchiver);
    // The script is started as a program of its own, so it needs the execute bit.
    chmod(archiver.c_str(), 0755);
    ext.ScriptDirectory = scripts.Path();
    ext.TempBase = temp.Path();
  }
  // The parts of a definition that tests vary. The defaults fit what the fake archiver prints for
  // "l".
  struct Script {
    std::string list = "%EXEPATH% l %ARCHIVE-NAME%%ARCHIVE-EXT%";
    std::string mode = "0";
    std::string list_section =
        "LINESTART=2\nLINESTOP=-2\nFILENAME-START=1\nFILENAME-STOP=16\n"
        "FILESIZE-START=16\nFILESIZE-STOP=24\n"
        "FILEPACKEDSIZE-START=25\nFILEPACKEDSIZE-STOP=33\n";
    // Added after the [List] keys, so text meant for another section has to bring its own header.
    std::string extra;
  };
  // Writes a whole definition. TEST is tied to the fake's "fail" branch, so an _Test request on it
  // ends with exit code 3 whatever archive is named.
  void WriteScript(const std::string& name, const Script& script) {
    WriteFile(scripts / name,
                   "[Features]\nLIST=1\nEXTRACT=1\nTEST=1\n"
                   "[Commands]\n"
                   "LIST=" + script.list + "\n"
                   "EXTRACT=%EXEPATH% x %ARCHIVE-NAME%%ARCHIVE-EXT% %EXTRACTTO% %FILE2EXTR%\n"
                   "TEST=%EXEPATH% fail\n"
                   "MODE=" + script.mode + "\n"
                   "[Paths]\nEXEPATH=" + archiver + "\n"
                   "[Info]\nDOWNLOAD=see the fake archiver's page\n"
                   "[List]\n" + script.list_section + script.extra);
  }
  // A string literal as second argument picks this overload, since Script cannot be made from
  // text; WriteScript("ZIP.INI", "") thus means the plain defaults.
  void WriteScript(const std::string& name, const std::string& extra) {
    Script script;
    script.extra = extra;
    WriteScript(name, script);
  }
  // Gives the arguments of the latest run, because the fake overwrites args.txt each time it
  // starts. An argument with a line break in it would come back as two.
  std::vector<std::string> RecordedArguments() {
    TStringList lines;
    lines.LoadFromFile(bin / "args.txt");
    std::vector<std::string> result;
    for (int i = 0; i < lines.Count(); ++i) result.push_back(lines[i]);
    return result;
  }

  ScratchFolder scripts;
  ScratchFolder bin;
  // The archives named in this folder are never created; the fake archiver prints its listing
  // without opening them.
  ScratchFolder data;
  ScratchFolder temp;
  std::string archiver;
  TArkExt ext;
  // Takes the place of real message boxes, so a run that reports an error does not wait for a user
  // and its question can be checked.
  ScopedScriptedMessageBox boxes;
};

// The dot before the extension is optional and the case of its letters does not matter. An empty
// extension, an unknown operation number, an extension without a script and one with a path in it
// are answered with false.
TEST_F(ArkExtTest, CanDoReadsTheFeaturesOfTheExtensionsScript) {
  WriteFile(scripts / "ZIP.INI", "[Features]\nEXTRACT=1\nLIST=2\n");
  EXPECT_TRUE(ext.CanDo(".zip", _Extract));
  EXPECT_TRUE(ext.CanDo("ZIP", _Extract));
  EXPECT_FALSE(ext.CanDo("zip", _Test));  // key missing
  EXPECT_FALSE(ext.CanDo("zip", _List));  // only 1 means supported
  EXPECT_FALSE(ext.CanDo("", _Extract));
  EXPECT_FALSE(ext.CanDo(".zip", 7));
  EXPECT_FALSE(ext.CanDo(".rar", _Extract));
  EXPECT_FALSE(ext.CanDo("../ZIP", _Extract));
}

TEST_F(ArkExtTest, NoFolderMeansNoDefinitionsEvenInTheCurrentFolder) {
  WriteFile(scripts / "ZIP.INI", "[Features]\nLIST=1\n");
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  // Moves into the folder that holds ZIP.INI, so that an empty ScriptDirectory treated as a
  // relative path would find it and fail the test.
  ASSERT_EQ(chdir(scripts.Path().c_str()), 0);
  TArkExt empty;
  EXPECT_FALSE(empty.CanDo(".zip", _List));
  empty.LoadDefinitions();
  EXPECT_EQ(empty.Supportformats, "");
  EXPECT_FALSE(empty.Process("/x/a.zip", _List));
  // The working folder belongs to the whole process, so it is put back for the tests that follow.
  ASSERT_EQ(chdir(old_cwd), 0);
}

TEST_F(ArkExtTest, LoadDefinitionsListsOneExtensionPerScript) {
  WriteFile(scripts / "XYZ.INI", "");
  WriteFile(scripts / "abc.ini", "");
  WriteFile(scripts / "notes.txt", "");
  WriteFile(scripts / "my arc.ini", "");
  ext.LoadDefinitions();
  // Every entry has a blank before it, which is why "my arc.ini" cannot be listed: its blank would
  // split the entry. Sorting ignores case, as byte order would put XYZ before abc, while the
  // spelling of the file name is kept.
  EXPECT_EQ(ext.Supportformats, " .abc .XYZ");
}

// One template and the argument list it must give; the program comes back separately and is not
// part of arguments.
struct CommandCase {
  const char* name;
  const char* command_template;
  const char* archive;
  std::vector<std::string> arguments;
};

TEST_F(ArkExtTest, MacrosExpandOnceAndNamesStayWholeArguments) {
  // NESTED uses OPTS, so its value needs two rounds of expansion: "%OPTS% -q" becomes "-r -y -q",
  // which splits into three arguments.
  WriteScript("ZIP.INI", "[Strings]\nOPTS=-r -y\nNESTED=%OPTS% -q\n");
  ext.ExtractToPath = "/target folder/";
  ext.ExtractFiles = "*.*";
  // Text from the script is expanded again and split at blanks, while values of the request, such
  // as the archive name, are put in whole. Hence "/d/my file%OPTS%.zip" stays one argument and its
  // %OPTS% is left alone.
  const CommandCase cases[] = {
      {"names with blanks and percent signs", "%EXEPATH% x %ARCHIVE-NAME%%ARCHIVE-EXT%",
       "/d/my file%OPTS%.zip", {"x", "/d/my file%OPTS%.zip"}},
      {"script strings split into arguments", "%EXEPATH% %OPTS% %ARCHIVE-NAME%", "/d/a.zip",
       {"-r", "-y", "/d/a"}},
      {"script strings refer to each other", "%EXEPATH% %NESTED%", "/d/a.zip",
       {"-r", "-y", "-q"}},
      {"target folder with blank", "%EXEPATH% e %EXTRACTTO% %FILE2EXTR%", "/d/a.zip",
       {"e", "/target folder/", "*.*"}},
      {"missing values leave no empty argument", "%EXEPATH% a %UNKNOWN% %ADDFILE%", "/d/a.zip",
       {"a"}},
      {"quoted empty argument is kept", "%EXEPATH% \"\" z", "/d/a.zip", {"", "z"}},
      {"a command template used as a macro", "%LIST%", "/d/b.zip", {"l", "/d/b.zip"}},
      // The program's path between quotes names the program; it is no argument.
      {"quoted program path", "\"%EXEPATH%\" x \"%ARCHIVE-NAME%%ARCHIVE-EXT%\"",
       "/d/my file.zip", {"x", "/d/my file.zip"}},
  };
  for (const CommandCase& c : cases) {
    std::string program;
    std::vector<std::string> arguments;
    std::string error;
    ASSERT_TRUE(ext.BuildCommand(scripts / "ZIP.INI", c.command_template, c.archive, program,
                                 arguments, error))
        << c.name << ": " << error;
    EXPECT_EQ(program, archiver) << c.name;
    EXPECT_EQ(arguments, c.arguments) << c.name;
  }
}

// A template is refused with a reason when a percent sign has no partner, at the end of a macro
// name or of a word, and when a string refers to itself.
TEST_F(ArkExtTest, BadTemplatesAreRefused) {
  WriteScript("ZIP.INI", "[Strings]\nLOOP=x %LOOP%\n");
  const char* templates[] = {"%EXEPATH% x %ARCHIVE-NAME", "%EXEPATH% %LOOP%",
                             "%EXEPATH% x%"};
  for (const char* t : templates) {
    std::string program;
    std::vector<std::string> arguments;
    std::string error;
    EXPECT_FALSE(ext.BuildCommand(scripts / "ZIP.INI", t, "/d/a.zip", program, arguments, error))
        << t;
    EXPECT_FALSE(error.empty()) << t;
  }
}

// Eleven references per value over the eight levels the depth bound allows:
// about 350 bytes of definition that would expand to 11^7 references. Whether
// the last level grows the text or adds nothing, the expansion stops at its
// length bound with a clear error instead of running for minutes.
TEST_F(ArkExtTest, WideDefinitionsStopAtTheLengthBound) {
  // Builds L1 to L7, each made of eleven references to the next level, and L8 with the given
  // value. A line such as L1 takes 3 + 11 * 4 + 1 = 48 characters, so the seven take 336 of the
  // roughly 350.
  const auto wide_definition = [](const std::string& last_value) {
    std::string strings = "[Strings]\n";
    for (int level = 1; level < 8; ++level) {
      strings += "L" + std::to_string(level) + "=";
      for (int k = 0; k < 11; ++k) strings += "%L" + std::to_string(level + 1) + "%";
      strings += "\n";
    }
    return strings + "L8=" + last_value + "\n";
  };
  // With an empty last value the finished text would be empty too, so a check of the final length
  // alone could not stop this expansion.
  for (const std::string last : {"xyz", ""}) {
    const std::string strings = wide_definition(last);
    EXPECT_GT(strings.size(), 330u);
    WriteScript("ZIP.INI", strings);
    std::string program;
    std::vector<std::string> arguments;
    std::string error;
    EXPECT_FALSE(ext.BuildCommand(scripts / "ZIP.INI", "%EXEPATH% %L1%", "/d/a.zip", program,
                                  arguments, error))
        << "last value '" << last << "'";
    // The word ties the refusal to the length bound; a bare false would also fit a loop or a bad
    // template.
    EXPECT_NE(error.find("characters"), std::string::npos) << error;
    EXPECT_TRUE(arguments.empty());
  }
  // A definition well inside the bound still expands whole.
  WriteScript("ZIP.INI", "[Strings]\nA=%B%%B%\nB=%C%%C%\nC=ab\n");
  std::string program;
  std::vector<std::string> arguments;
  std::string error;
  ASSERT_TRUE(ext.BuildCommand(scripts / "ZIP.INI", "%EXEPATH% %A%", "/d/a.zip", program,
                               arguments, error))
      << error;
  // C is "ab", B doubles it to "abab" and A doubles that to "abababab". No blank comes in, so it
  // stays a single argument.
  EXPECT_EQ(arguments, std::vector<std::string>{"abababab"});
}

// A template that cannot be expanded ends the request before a process starts: args.txt is not
// written, and the exit code line shows -1, which stands for no run.
TEST_F(ArkExtTest, UnterminatedPercentDoesNotRunTheArchiver) {
  Script script;
  script.list = "%EXEPATH% l %ARCHIVE";
  WriteScript("ZIP.INI", script);
  EXPECT_FALSE(ext.Process(data / "a.zip", _List));
  EXPECT_FALSE(FileExists(bin / "args.txt"));
  EXPECT_EQ(ext.Output[ext.Output.Count() - 1], "Exitcode = -1");
}

// The archive name holds a blank and has to arrive as one argument, both in args.txt and in the
// Archive field of the entries.
TEST_F(ArkExtTest, ListingIsParsedFromTheArchiversOutput) {
  WriteScript("ZIP.INI", "");
  ASSERT_TRUE(ext.Process(data / "my archive.zip", _List));
  EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"l", data / "my archive.zip"}));
  ASSERT_EQ(ext.ListCount, 2);
  EXPECT_EQ(ext.ListEntries[0].Name, "file1.txt");
  // The printed 00000100 is read as decimal; leading zeros do not make it octal.
  EXPECT_EQ(ext.ListEntries[0].Size, 100);
  EXPECT_EQ(ext.ListEntries[0].PackedSize, 50);
  EXPECT_EQ(ext.ListEntries[0].Ratio, 50);
  EXPECT_EQ(ext.ListEntries[1].Name, "dir/file2.bin");
  // Ratio is the packed size in percent of the full size: 1500 * 100 / 2000 = 75. A larger number
  // therefore means less saved.
  EXPECT_EQ(ext.ListEntries[1].Ratio, 75);
  EXPECT_EQ(ext.ListEntries[1].Archive, data / "my archive.zip");
  // Six printed lines and the exit code line that Process adds last.
  ASSERT_EQ(ext.Output.Count(), 7);
  EXPECT_EQ(ext.Output[6], "Exitcode = 0");
}

// Target folder and file pattern each arrive as one argument, blanks included, and the backslash
// in the pattern is passed on unchanged.
TEST_F(ArkExtTest, ExtractPassesTheRequestFields) {
  WriteScript("ZIP.INI", "");
  ext.ExtractToPath = "/out dir/";
  ext.ExtractFiles = "docs\\a b.txt";
  EXPECT_TRUE(ext.Process(data / "a.zip", _Extract));
  EXPECT_EQ(RecordedArguments(),
            (std::vector<std::string>{"x", data / "a.zip", "/out dir/", "docs\\a b.txt"}));
}

// The fake prints "partial" to standard output and "broken archive" to standard error; both have
// to reach Output, ahead of the exit code line.
TEST_F(ArkExtTest, NonZeroExitIsAFailureWithTheErrorText) {
  WriteScript("ZIP.INI", "");
  EXPECT_FALSE(ext.Process(data / "a.zip", _Test));
  EXPECT_NE(ext.Output.IndexOf("partial"), -1);
  EXPECT_NE(ext.Output.IndexOf("broken archive"), -1);
  EXPECT_EQ(ext.Output[ext.Output.Count() - 1], "Exitcode = 3");
}

TEST_F(ArkExtTest, MissingArchiverShowsNotFound) {
  WriteScript("ZIP.INI", "");
  // Removed after the definition was written, so the script is complete and only the program it
  // points to is absent.
  DeleteFile(archiver);
  EXPECT_FALSE(ext.Process(data / "a.zip", _List));
  ASSERT_EQ(boxes.Questions().size(), 1u);
  EXPECT_EQ(boxes.Questions()[0].caption, "Not found!");
  // The hint in the box comes from the DOWNLOAD key in the [Info] section.
  EXPECT_NE(boxes.Questions()[0].text.find("D/L Info > see the fake archiver's page"),
            std::string::npos);
  EXPECT_EQ(ext.Output[ext.Output.Count() - 1], "Exitcode = -1");
}

// ZIP.INI claims LIST and TEST as features, so the failures come from the keys that are absent
// further on. A lacking command is explained in Output; over both runs there is one box.
TEST_F(ArkExtTest, DefinitionsWithMissingKeysFailWithAReason) {
  WriteFile(scripts / "ZIP.INI", "[Features]\nLIST=1\nTEST=1\n[Commands]\nTEST=%EXEPATH% x\n");
  EXPECT_FALSE(ext.Process(data / "a.zip", _List));  // no LIST command
  EXPECT_NE(ext.Output[0].find("has no LIST command"), std::string::npos);
  EXPECT_FALSE(ext.Process(data / "a.zip", _Test));  // no [Paths] EXEPATH
  EXPECT_EQ(boxes.Questions().size(), 1u);
}

TEST_F(ArkExtTest, OutputThatIsNoListingFails) {
  Script script;
  script.list = "%EXEPATH% garbage";
  // The output lines are far shorter than column 40, so no name can be cut from them although the
  // window takes in every line.
  script.list_section = "FILENAME-START=40\nFILENAME-STOP=50\nLINESTART=0\nLINESTOP=0\n";
  WriteScript("ZIP.INI", script);
  // The fake leaves with exit code 0 after "garbage", so this failure comes from reading the
  // listing and not from the exit code.
  EXPECT_FALSE(ext.Process(data / "a.zip", _List));
  EXPECT_EQ(ext.ListCount, 0);
  EXPECT_NE(ext.Output.IndexOf("The output of the archiver could not be read as a listing."), -1);

  WriteFile(scripts / "ZIP.INI",
                 "[Features]\nLIST=1\n[Commands]\nLIST=%EXEPATH% l\n[Paths]\nEXEPATH=" +
                     archiver + "\n");
  EXPECT_FALSE(ext.Process(data / "a.zip", _List));  // no file-name columns
}

TEST_F(ArkExtTest, LineWindowOfTheListing) {
  // LINESTART 3 and LINESTOP -2 over ten lines give lines 3 to 7.
  const std::string lister = bin / "ten.sh";
  WriteFile(lister, "#!/bin/sh\nfor i in 0 1 2 3 4 5 6 7 8 9; do echo \"name$i\"; done\n");
  chmod(lister.c_str(), 0755);
  // Process picks the definition by the archive's extension: "a.ten" leads to TEN.INI.
  WriteFile(scripts / "TEN.INI",
                 "[Features]\nLIST=1\n[Commands]\nLIST=%EXEPATH%\n[Paths]\nEXEPATH=" + lister +
                     "\n[List]\nLINESTART=3\nLINESTOP=-2\nFILENAME-START=1\nFILENAME-STOP=10\n");
  ASSERT_TRUE(ext.Process(data / "a.ten", _List));
  ASSERT_EQ(ext.ListCount, 5);
  EXPECT_EQ(ext.ListEntries[0].Name, "name3");
  EXPECT_EQ(ext.ListEntries[4].Name, "name7");
  EXPECT_EQ(ext.ListEntries[0].Ratio, 100);  // no sizes: nothing saved

  // Extreme numbers in the script stay inside the output and the lines.
  struct Window {
    const char* list_section;
    int count;
  };
  // The values are the limits of a 32-bit int, where adding to a line or column number could
  // overflow. The first window is clipped to the ten lines there are, and its size columns run
  // backwards, which gives size 0; the other two windows hold no line.
  const Window windows[] = {
      {"LINESTART=0\nLINESTOP=2147483647\nFILENAME-START=-2147483648\n"
       "FILENAME-STOP=2147483647\nFILESIZE-START=2147483647\nFILESIZE-STOP=-2147483648\n",
       10},
      {"LINESTART=-2147483648\nLINESTOP=-2147483648\nFILENAME-START=1\nFILENAME-STOP=9\n", 0},
      {"LINESTART=2147483647\nLINESTOP=0\nFILENAME-START=1\nFILENAME-STOP=9\n", 0},
  };
  for (const Window& w : windows) {
    WriteFile(scripts / "TEN.INI",
                   "[Features]\nLIST=1\n[Commands]\nLIST=%EXEPATH%\n[Paths]\nEXEPATH=" + lister +
                       "\n[List]\n" + w.list_section);
    // The return value is left unchecked here; the count of entries is what these cases fix.
    ext.Process(data / "a.ten", _List);
    EXPECT_EQ(ext.ListCount, w.count) << w.list_section;
    if (w.count > 0) {
      EXPECT_EQ(ext.ListEntries[9].Name, "name9");
      EXPECT_EQ(ext.ListEntries[9].Size, 0);
    }
  }
}

// With MODE=1 the command goes through a shell. The apostrophe in "it's.zip" would open a quoted
// string there unless the name is quoted properly, and the fake must still see it as one argument.
TEST_F(ArkExtTest, BatchModeRunsThroughTheCommandInterpreterInsideTheTempFolder) {
  Script script;
  script.mode = "1";
  WriteScript("ZIP.INI", script);
  ASSERT_TRUE(ext.Process(data / "it's.zip", _List));
  EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"l", data / "it's.zip"}));
  EXPECT_EQ(ext.ListCount, 2);
  // rfind with position 0 looks at the very start, so a result of 0 means the path begins with the
  // temp folder.
  EXPECT_EQ(ext.Logfile.rfind(temp.Path(), 0), 0u);
  EXPECT_EQ(ext.Batchfilename().rfind(temp.Path(), 0), 0u);
  EXPECT_FALSE(FileExists(ext.Logfile));  // removed after the run

  EXPECT_FALSE(ext.Process(data / "a.zip", _Test));
  // The archiver's own exit code comes through the interpreter unchanged.
  EXPECT_EQ(ext.Output[ext.Output.Count() - 1], "Exitcode = 3");
}

// ---- the console runner ----------------------------------------------------

struct LineCase {
  const char* output;
  std::vector<std::string> lines;
};

// In the first case 20% is drawn over 10%, so 10% leaves no entry. Output that ends in CR LF
// leaves an empty last entry, one that ends in LF does not, and no output at all gives one empty
// entry.
TEST(ConsoleLineCollector, CarriageReturnRedrawsAndLineFeedStartsAnEntry) {
  const LineCase cases[] = {
      {"10%\r20%\rdone\n", {"20%", "done"}},
      {"a\r\nb\r\n", {"a", "b", ""}},
      {"a\nb\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"", {""}},
      {"x\r\n\r\ny\n", {"x", "", "y"}},
  };
  for (const LineCase& c : cases) {
    TStringList lines;
    TConsoleLineCollector collector(lines);
    // Feeding byte by byte must give what one block gives.
    for (const char* p = c.output; *p; ++p) collector.Feed(std::string_view(p, 1));
    // Called once after the last block: in "a\nb" no line feed closes the second line.
    collector.Finish();
    std::vector<std::string> got;
    for (int i = 0; i < lines.Count(); ++i) got.push_back(lines[i]);
    EXPECT_EQ(got, c.lines) << "output: " << c.output;
  }
}

// 300 characters give one entry of 256 and one of 44, and the callback runs once for each of the
// two.
TEST(ConsoleLineCollector, LongLinesAreCutAt256) {
  TStringList lines;
  std::vector<std::string> events;
  TConsoleLineCollector collector(lines, [&](const std::string& l) { events.push_back(l); });
  collector.Feed(std::string(300, 'x') + "\n");
  collector.Finish();
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines[0].size(), 256u);
  EXPECT_EQ(lines[1].size(), 44u);
  EXPECT_EQ(events.size(), 2u);
}

// A program that cannot be started is an exception and not an exit code, so a caller can tell it
// from an archiver that ran and failed.
TEST(RunConsole, MissingProgramRaises) {
  TStringList lines;
  EXPECT_THROW(RunConsole("/no/such/archiver", {}, lines), EInOutError);
}

}  // namespace
}  // namespace quarno
