// The script interpreter on the path-keeping fake back-end: every command, the
// variables, "%1%", and what bad lines do.
#include "engine/script_interpreter.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/ark_dir.hpp"
#include "engine/name_truncation.hpp"
#include "engine/registry_helpers.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/string_list.hpp"
#include "tests/engine/fake_archive.hpp"
#include "tests/engine/registry/desktop_sandbox.hpp"
#include "tests/engine/spanning/path_archive.hpp"

namespace quarno {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::PathArchiveMembers;
using testing::PathLog;
using testing::ReadFile;
using testing::ScopedPathArchive;
using testing::ScratchFolder;
using testing::WriteFakeArchive;
using testing::WriteFile;

// Each case passes a whole line, command word included, but compares just the arguments and the
// unclosed-quote flag. The word itself is not checked here.
TEST(ParseScriptLine, TakesQuotedArgumentsAndCutsComments) {
  struct Case {
    std::string line;
    std::vector<std::string> arguments;
    bool unclosed;
  };
  // An argument is the text between two double quotes, so no blank is needed around it: EXTR"a""b"
  // gives a and b, and a doubled quote is not an escape. An argument whose quote never closes is
  // dropped while those before it stay, so ADD "a" "b gives a plus the flag. An empty pair of
  // quotes still counts as an argument, and a carriage return left at the end of the line does no
  // harm.
  const Case cases[] = {
      {R"(EXTR "*.txt" "/out" //extract the texts)", {"*.txt", "/out"}, false},
      {R"(EXTR"a""b")", {"a", "b"}, false},
      {R"(MSG "" "x")", {"", "x"}, false},
      {R"(DELFILE "a.txt)", {}, true},
      {R"(ADD "a" "b)", {"a"}, true},
      {"DOADD", {}, false},
      {R"(MSG "see //here")", {}, true},  // the comment starts inside the quotes
      {"OPEN \"x.zip\"\r", {"x.zip"}, false},
  };
  // All cases share this loop, so the line is printed with a failure to show which one broke.
  for (const Case& c : cases) {
    const ScriptLine parsed = ParseScriptLine(c.line);
    EXPECT_EQ(parsed.arguments, c.arguments) << c.line;
    EXPECT_EQ(parsed.unclosed_quote, c.unclosed) << c.line;
  }
}

// Gives each test its own engine, scratch folder, script lines and message log, with archive
// back-ends and message boxes replaced by scripted ones. A test lays out files, calls Run, then
// checks the disk, the engine, the messages and the questions asked. Run may be called more than
// once in a test: the engine, messages and questions carry over, and only the lines start afresh.
class ScriptTest : public ::testing::Test {
 protected:
  ScriptTest() {
    // The loading lines would otherwise mix with the texts the tests look for. The one test about
    // them turns them on again.
    engine.ScriptShowLoadingLines = false;
    // What MSG prints and what the interpreter reports both arrive through this callback, so one
    // list shows them in the order they came.
    engine.OnCMessage = [this](TObject*, int, const std::string& text) { messages.push_back(text); };
    // This list lives outside the engine and outlasts a test. With the program name alone it has
    // no entry 2, so "%1%" gets no value from here unless a test sets one.
    SetScriptProgramParameters({"quarno"});
  }
  // The callback is global, and the CLOSEARC test stores one that refers to a local variable.
  // Clearing it keeps a later test from calling into a stack frame that is gone.
  ~ScriptTest() override { ScriptCloseApplication() = nullptr; }

  // Runs the text (lines split at line feeds) and keeps the lines afterwards.
  void Run(const std::string& text) {
    // Without this a second Run would repeat the script of the first.
    lines.Clear();
    size_t start = 0;
    // The test is <= so that a text ending in a line feed still adds its last, empty line: "a\n"
    // gives "a" and "". An empty text gives one empty line.
    while (start <= text.size()) {
      const size_t end = text.find('\n', start);
      lines.Add(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    // The interpreter gets the list itself and may rewrite it while running, for instance when it
    // expands "%1%".
    RunScript(engine, &lines);
  }

  // Copies the list into a vector so that it can be compared with ElementsAre after a run.
  std::vector<std::string> LinesNow() const {
    std::vector<std::string> out;
    for (int i = 0; i < lines.Count(); ++i) out.push_back(lines[i]);
    return out;
  }

  // Gives the full path of a name in the scratch folder, already in the double quotes a script
  // argument needs.
  std::string Q(const std::string& name) const { return "\"" + folder / name + "\""; }

  // Members are destroyed in reverse order, so the fakes, declared first, are still in place while
  // the engine goes away.
  ScopedPathArchive fakes{_Zip, _Lha, _Cab};
  // Answers queued with Answer are given to the questions that follow, and Questions keeps what
  // was asked, in order.
  ScopedScriptedMessageBox boxes;
  ScratchFolder folder;
  TArkDir engine;
  TStringList lines;
  std::vector<std::string> messages;
};

// The mask is held against members inside folders too: "*.txt" takes d\three.txt as well as
// one.txt, and leaves two.doc.
TEST_F(ScriptTest, ExtractsMatchingMembersOfArchiveZero) {
  WriteFakeArchive(folder / "a.zip", {{"one.txt", "1"}, {"two.doc", "2"}, {"d\\three.txt", "3"}});
  Run("OPEN " + Q("a.zip") + "\nEXTR \"*.txt\" " + Q("out") + " //extract the texts");
  EXPECT_EQ(ReadFile(folder / "out/one.txt"), "1");
  // In its folder, as members come out unless a script turns folders off.
  EXPECT_EQ(ReadFile(folder / "out/d/three.txt"), "3");
  EXPECT_FALSE(FileExists(folder / "out/three.txt"));
  EXPECT_FALSE(FileExists(folder / "out/two.doc"));
}

TEST_F(ScriptTest, UseExtrPathRestoresFolders) {
  WriteFakeArchive(folder / "a.zip", {{"d\\three.txt", "3"}});
  Run("OPEN " + Q("a.zip") + "\nUSEEXTRPATH \"On\"\nEXTR \"*\" " + Q("out"));
  EXPECT_EQ(ReadFile(folder / "out/d/three.txt"), "3");
}

TEST_F(ScriptTest, AddsQueuedFilesInOneOperationToTheLastArchive) {
  WriteFile(folder / "a.txt", "A");
  WriteFile(folder / "b.txt", "B");
  WriteFakeArchive(folder / "first.zip", {{"x", "x"}});
  // Each ADD only queues its file, and DOADD hands the whole queue to the back-end, hence one add
  // for two files.
  Run("OPEN " + Q("first.zip") + "\nNEW " + Q("second.zip") +
      "\nOPEN " + Q("first.zip") + "\nADD " + Q("a.txt") + "\nADD " + Q("b.txt") + "\nDOADD");
  EXPECT_EQ(PathLog().adds, 1);
  // NEW replaced the list, so the last archive is the second OPEN's.
  EXPECT_THAT(PathArchiveMembers(folder / "first.zip"), ElementsAre("a.txt=A", "b.txt=B", "x=x"));
  // NEW by itself writes nothing to disk, so a name that is never added to leaves no file.
  EXPECT_FALSE(FileExists(folder / "second.zip"));
}

TEST_F(ScriptTest, NewTakesTheFirstFreeNumberedName) {
  WriteFakeArchive(folder / "x.zip", {{"old", "1"}});
  WriteFakeArchive(folder / "x0.zip", {{"old", "2"}});
  WriteFile(folder / "f.txt", "F");
  // x.zip and x0.zip are both taken, so the numbering, which starts at 0, arrives at x1.zip. An
  // existing archive is never added to by NEW.
  Run("NEW " + Q("x.zip") + "\nADD " + Q("f.txt") + "\nDOADD");
  EXPECT_THAT(PathArchiveMembers(folder / "x1.zip"), ElementsAre("f.txt=F"));
  EXPECT_THAT(PathArchiveMembers(folder / "x.zip"), ElementsAre("old=1"));
}

TEST_F(ScriptTest, PasswordSetsAndClearsEncryption) {
  // RunScript works on the engine it is given, so the settings a script makes are still there
  // after it ends.
  Run("PASSWORD \"s3cret\"\nMSG \"after\"");
  EXPECT_EQ(engine.AddPassword(), "s3cret");
  EXPECT_TRUE(engine.AddUseEncrypt());
  // PASSWORD without an argument drops the password and turns encryption off with it.
  Run("PASSWORD");
  EXPECT_EQ(engine.AddPassword(), "");
  EXPECT_FALSE(engine.AddUseEncrypt());
}

TEST_F(ScriptTest, SwitchesTakeOnAndOffOnly) {
  // Starts from off so that the "on" below is seen to change something.
  engine.SetAddUsePath(false);
  Run("USEADDPATH \"on\"");
  EXPECT_TRUE(engine.AddUsePath());
  // A word other than on or off leaves the switch as it was, here still on. The letter case of the
  // two words does not matter.
  Run("USEADDPATH \"yes\"");
  EXPECT_TRUE(engine.AddUsePath());
  Run("USEADDPATH \"OFF\"\nUSESUBDIR \"ON\"\nVERSIONCONTROL \"on\"\nUSEEXTRPATH \"on\"");
  EXPECT_FALSE(engine.AddUsePath());
  EXPECT_TRUE(engine.AddSubDir());
  EXPECT_TRUE(engine.VersionControl);
  EXPECT_TRUE(engine.ExtractUsepath());
}

TEST_F(ScriptTest, ScriptParamsRepeatTheLineOncePerEntry) {
  WriteFakeArchive(folder / "a.zip", {{"m", "1"}});
  WriteFakeArchive(folder / "b.zip", {{"m", "2"}});
  engine.ScriptParams.Add(folder / "a.zip");
  engine.ScriptParams.Add(folder / "b.zip");
  Run("OPEN \"%1%\"\nMSG \"end\"");
  EXPECT_THAT(LinesNow(), ElementsAre("NOCMD", "OPEN \"" + folder / "a.zip" + "\"",
                                      "OPEN \"" + folder / "b.zip" + "\"", "MSG \"end\""));
  EXPECT_THAT(messages, Contains("added OPEN \"" + folder / "a.zip" + "\""));
  // Asserted, since the next line reads index 1 and must not go past the end.
  ASSERT_EQ(engine.ArchiveCount, 2);
  EXPECT_EQ(engine.Archives[1].Name, folder / "b.zip");
  EXPECT_THAT(messages, Contains("end"));
}

// A copy that reads "%1%" again once its parameter is in (a parameter "%"
// before "1%") would be repeated for ever: it is left out and reported.
TEST_F(ScriptTest, ScriptParamsThatRebuildPercentOneAreLeftOut) {
  engine.ScriptParams.Add("%");
  engine.ScriptParams.Add("b");
  // With "%" put in for "%1%", the text "%1%1%" becomes "%" plus "1%", which is "%1%" again. With
  // "b" it becomes "b1%", which no longer matches and runs as usual. The report gives the number
  // of the line the copy would have come from.
  Run("MSG \"%1%1%\"\nMSG \"end\"");
  EXPECT_THAT(LinesNow(), ElementsAre("NOCMD", "MSG \"b1%\"", "MSG \"end\""));
  EXPECT_THAT(messages, Contains("b1%"));
  EXPECT_THAT(messages, Contains(HasSubstr("Script line 1: the parameter % is left out")));
  EXPECT_THAT(messages, Contains("end"));
}

// A single ScriptArgument is put in within the line itself, without the copies that ScriptParams
// makes.
TEST_F(ScriptTest, ScriptArgumentReplacesEveryOccurrence) {
  engine.ScriptArgument = "ARG";
  Run("MSG \"%1%-middle-%1%\"");
  EXPECT_THAT(messages, Contains("ARG-middle-ARG"));
}

TEST_F(ScriptTest, ProgramParameterTwoBecomesTheArgument) {
  WriteFile(folder / "param.txt", "x");
  // The program name is entry 0 and the script entry 1, so the first parameter meant for the
  // script is entry 2.
  SetScriptProgramParameters({"quarno", "run.aks", folder / "param.txt"});
  Run("MSG \"got %1%\"");
  // The run stores the value in the engine, where it stays afterwards.
  EXPECT_EQ(engine.ScriptArgument, folder / "param.txt");
  EXPECT_THAT(messages, Contains("got " + folder / "param.txt"));
}

// A variable is recognised in any letter case and may be followed by either slash. "%ARCHIVE%"
// stands for the folder of the open archive, not for the archive file, so "%ARCHIVE%\x.txt" lands
// beside a.zip.
TEST_F(ScriptTest, FolderVariablesAreReplacedAtTheStart) {
  WriteFakeArchive(folder / "a.zip", {{"m", "1"}});
  Run("OPEN " + Q("a.zip") + "\nMSG \"%ARCHIVE%\\x.txt\"\nMSG \"%temp%/y\"\nMSG \"in %TEMP%\\\"" +
      "\nMSG \"%DESKTOP%\\d.txt\"\nMSG \"%Windows%\\w.ini\"");
  EXPECT_THAT(messages, Contains(folder / "x.txt"));
  // The temp folder is joined without adding a delimiter, while the desktop and Windows folders
  // get one first.
  EXPECT_THAT(messages, Contains(TArkDir::GetTempFolder() + "y"));
  EXPECT_THAT(messages, Contains(IncludeTrailingPathDelimiter(TArkDir::GetDesktopFolder()) + "d.txt"));
  EXPECT_THAT(messages, Contains(IncludeTrailingPathDelimiter(TArkDir::GetWindowsFolder()) + "w.ini"));
  // A variable further inside the text stays as written. The backslash before the closing quote is
  // plain text too and does not escape it.
  EXPECT_THAT(messages, Contains("in %TEMP%\\"));
}

TEST_F(ScriptTest, BadLinesAreReportedByNumberAndTheScriptGoesOn) {
  WriteFile(folder / "keep.txt", "K");
  Run(" NEW " + Q("n.zip") +       // 1: blank before the word
      "\nFROB \"x\"" +                 // 2: unknown word
      "\nMOVEFILE " + Q("keep.txt") +  // 3: too few arguments
      "\nDELFILE \"" + folder / "keep.txt" +  // 4: quote never closed
      "\nEXTR \"*\" " + Q("out") +     // 5: no archive open
      "\n// only a comment" +
      "\n" +
      "\nMSG \"still running\"");
  // Line numbers in reports count from 1.
  EXPECT_THAT(messages, Contains(HasSubstr("Script line 1: the command word must start the line")));
  EXPECT_THAT(messages, Contains(HasSubstr("Script line 2: unknown command \"FROB\"")));
  EXPECT_THAT(messages, Contains(HasSubstr("Script line 3: MOVEFILE needs 2 arguments")));
  EXPECT_THAT(messages, Contains(HasSubstr("Script line 4: a double quote is not closed")));
  EXPECT_THAT(messages, Contains(HasSubstr("Script line 5: EXTR needs an open archive")));
  EXPECT_THAT(messages, Contains("still running"));
  // Both lines that name keep.txt are refused before they act: neither half a MOVEFILE nor an
  // unclosed DELFILE touches the file.
  EXPECT_EQ(ReadFile(folder / "keep.txt"), "K");
  EXPECT_FALSE(FileExists(folder / "n.zip"));
  EXPECT_EQ(engine.ArchiveCount, 0);
}

// Unlike a badly written line, which is reported and passed over, an operation that breaks off
// ends the run. The DELFILE after it must not happen, because it may rely on the pieces having
// been made.
TEST_F(ScriptTest, AnOperationThatFailsHardStopsTheScript) {
  WriteFile(folder / "keep.txt", "K");
  Run("SPAN " + Q("missing.bin") + " " + Q("p") + " \"10\"\nDELFILE " + Q("keep.txt"));
  EXPECT_THAT(messages, Contains(HasSubstr("Script line 1: ")));
  EXPECT_THAT(messages, Contains(HasSubstr("The script stops here.")));
  EXPECT_TRUE(FileExists(folder / "keep.txt"));
}

TEST_F(ScriptTest, SpanCutsWithItsDefaultSizeAndRefusesZero) {
  WriteFile(folder / "big.bin", std::string(1500000, 'z'));
  Run("SPAN " + Q("big.bin") + " " + Q("piece") + " \"many\"\nSPAN " + Q("big.bin") + " " +
      Q("zero") + " \"0\"\nMSG \"next\"");
  // "many" is not a number, so the default of 1024000 bytes applies: 1500000 bytes make one full
  // piece and a second of 476000.
  EXPECT_EQ(FileSize(folder / "piece.1"), 1024000);
  EXPECT_EQ(FileSize(folder / "piece.2"), 1500000 - 1024000);
  EXPECT_TRUE(FileExists(folder / "piece.sh"));
  // A size of "0" is a number and so does not fall back to the default. It is refused with a
  // message, and the script goes on.
  EXPECT_FALSE(FileExists(folder / "zero.1"));
  EXPECT_THAT(messages, Contains(HasSubstr("piece size")));
  EXPECT_THAT(messages, Contains("next"));
}

TEST_F(ScriptTest, BatchAddUsesTheListItMakesWhateverAnEarlierAddLeft) {
  WriteFakeArchive(folder / "a.zip", {{"m", "1"}});
  WriteFakeArchive(folder / "b.zip", {{"m", "2"}});
  WriteFile(folder / "q.txt", "Q");
  WriteFile(folder / "g.txt", "G");
  // q.txt is still queued for b.zip when BATCHADD comes, as no DOADD has run. BATCHADD must
  // neither put it in c.zip nor add anything to b.zip.
  Run("OPEN " + Q("a.zip") + "\nOPEN " + Q("b.zip") + "\nADD " + Q("q.txt") +
      "\nBATCHADD " + Q("g.txt") + " " + Q("c.zip"));
  EXPECT_THAT(PathArchiveMembers(folder / "c.zip"), ElementsAre("g.txt=G"));
  EXPECT_THAT(PathArchiveMembers(folder / "b.zip"), ElementsAre("m=2"));
  // BATCHADD also leaves no archive open, so a later line that needs one must open it again.
  EXPECT_EQ(engine.ArchiveCount, 0);
}

TEST_F(ScriptTest, FileCommandsMoveRenameAndDelete) {
  WriteFile(folder / "a.txt", "A");
  WriteFile(folder / "b.txt", "B");
  WriteFile(folder / "c.txt", "C");
  ForceDirectories(folder / "dir");
  // c.txt exists, so the first rename is refused; the second then moves c.txt to d.txt, which the
  // last line deletes. Deleting the missing gone.txt does not stop the script before that.
  Run("MOVEFILE " + Q("a.txt") + " " + Q("dir") + "\nRENFILE " + Q("b.txt") + " " + Q("c.txt") +
      "\nRENFILE " + Q("c.txt") + " " + Q("d.txt") + "\nDELFILE " + Q("gone.txt") +
      "\nDELFILE " + Q("d.txt"));
  // The second argument of MOVEFILE is a folder here, and the file keeps its name in it.
  EXPECT_EQ(ReadFile(folder / "dir/a.txt"), "A");
  EXPECT_EQ(ReadFile(folder / "b.txt"), "B");  // never replaces c.txt
  EXPECT_THAT(messages, Contains(HasSubstr("Script line 2: cannot rename")));
  EXPECT_FALSE(FileExists(folder / "c.txt"));
  EXPECT_FALSE(FileExists(folder / "d.txt"));
}

TEST_F(ScriptTest, DelAsksAndDeletesMatchingMembers) {
  WriteFakeArchive(folder / "a.zip", {{"one.txt", "1"}, {"two.doc", "2"}, {"three.txt", "3"}});
  boxes.Answer(mrYesToAll);
  Run("OPEN " + Q("a.zip") + "\nDEL \"*.txt\"");
  EXPECT_THAT(PathArchiveMembers(folder / "a.zip"), ElementsAre("two.doc=2"));
  // Two members match, but "yes to all" on the first question covers the second.
  EXPECT_EQ(boxes.Questions().size(), 1u);
}

// An EXTR that never reaches the back-end (no folder to extract to) leaves no
// marks behind for a later DEL: only the members DEL names go.
TEST_F(ScriptTest, DelTakesOnlyWhatItsMaskNames) {
  WriteFakeArchive(folder / "a.zip", {{"keep.txt", "1"}, {"old.bak", "2"}, {"more.txt", "3"}});
  boxes.Answer(mrYesToAll);
  // Marks left by the "*" would make this DEL take all three members instead of old.bak alone.
  Run("OPEN " + Q("a.zip") + "\nEXTR \"*\" \"\"\nDEL \"*.bak\"");
  EXPECT_THAT(PathArchiveMembers(folder / "a.zip"), ElementsAre("keep.txt=1", "more.txt=3"));
  ASSERT_EQ(boxes.Questions().size(), 1u);
  EXPECT_THAT(boxes.Questions()[0].text, HasSubstr("old.bak"));
}

TEST_F(ScriptTest, RenAndRenDirRenameZipMembers) {
  WriteFakeArchive(folder / "a.zip",
                   {{"old.txt", "1"}, {"taken.txt", "2"}, {"Src\\x.txt", "3"}, {"src\\y.txt", "4"},
                    {"src\\deep\\z.txt", "5"}});
  // The second REN is refused because the first has already made a new.txt. RENDIR matches "Src"
  // and "src" alike but moves only members directly in that folder, so src\deep\z.txt stays where
  // it is.
  Run("OPEN " + Q("a.zip") + "\nREN \"old.txt\" \"new.txt\"\nREN \"taken.txt\" \"new.txt\"" +
      "\nRENDIR \"src\" \"dst\"");
  EXPECT_THAT(PathArchiveMembers(folder / "a.zip"),
              ElementsAre("dst\\x.txt=3", "dst\\y.txt=4", "new.txt=1", "src\\deep\\z.txt=5",
                          "taken.txt=2"));
}

// The same REN line that works on a zip leaves the member name of an .lzh as it was.
TEST_F(ScriptTest, RenLeavesOtherTypesAlone) {
  WriteFakeArchive(folder / "a.lzh", {{"old.txt", "1"}});
  Run("OPEN " + Q("a.lzh") + "\nREN \"old.txt\" \"new.txt\"");
  EXPECT_THAT(PathArchiveMembers(folder / "a.lzh"), ElementsAre("old.txt=1"));
}

TEST_F(ScriptTest, SyncQueuesOnlyMembersOlderThanTheirFile) {
  WriteFile(folder / "in.txt", "new");
  WriteFile(folder / "out.txt", "not in the archive");
  WriteFakeArchive(folder / "a.zip", {{"in.txt", "old"}});
  // The fake dates every member with the archive's date.
  FileSetDate(folder / "a.zip", FileAge(folder / "in.txt") - (1 << 16));  // a day earlier
  // With paths off the file goes in as plain in.txt and so replaces the member of that name
  // instead of adding a second one.
  engine.SetAddUsePath(false);
  Run("OPEN " + Q("a.zip") + "\nSYNC " + Q("in.txt") + "\nSYNC " + Q("out.txt") + "\nDOADD");
  // out.txt is not queued: SYNC refreshes members that exist and never brings in new ones.
  EXPECT_THAT(PathLog().last_add_files, ElementsAre(folder / "in.txt"));
  EXPECT_THAT(PathArchiveMembers(folder / "a.zip"), ElementsAre("in.txt=new"));

  // Cleared so that the count below covers the second script alone.
  PathLog() = {};
  // The packed date has the day in the lowest bits of its upper half, so 1 << 16 moves the day by
  // one and leaves the time as it is.
  FileSetDate(folder / "a.zip", FileAge(folder / "in.txt") + (1 << 16));  // a day later
  Run("CLOSE\nOPEN " + Q("a.zip") + "\nSYNC " + Q("in.txt") + "\nDOADD");
  // DOADD with nothing queued does not call the back-end at all.
  EXPECT_EQ(PathLog().adds, 0);
}

TEST_F(ScriptTest, ConvertTakesTwoOrThreeArguments) {
  WriteFakeArchive(folder / "a.lzh", {{"d\\m.txt", "1"}});
  Run("CONVERT " + Q("a.lzh") + " " + Q("b.zip") + " \"pw\"\nCONVERT " + Q("a.lzh") + " " +
      Q("c.cab") + " \"pw\" \"extra\"");
  // The member keeps its folder on the way from one archive type to the other.
  EXPECT_THAT(PathArchiveMembers(folder / "b.zip"), ElementsAre("d\\m.txt=1"));
  EXPECT_EQ(PathLog().last_password, "pw");
  // The fourth argument makes the line invalid as a whole; it is not cut down to the first three.
  EXPECT_FALSE(FileExists(folder / "c.cab"));
  EXPECT_THAT(messages, Contains(HasSubstr("Script line 2: CONVERT takes 2 or 3 arguments")));
}

TEST_F(ScriptTest, ListingsAndRegistryBackups) {
  testing::DesktopSandbox sandbox;
  // The value comes before its name in this call: "Folder" is the name and C:\x the text, as the
  // backup below shows.
  RegWriteString(HKEY_CURRENT_USER, "Software\\Quarno\\Config", "C:\\x", "Folder");
  WriteFakeArchive(folder / "a.zip", {{"one.txt", "1"}});
  Run("OPEN " + Q("a.zip") + "\nTXTFLIST " + Q("list.txt") + "\nCSVFLIST " + Q("list.csv") +
      "\nHTMFLIST " + Q("list.htm") + "\nPDFFLIST " + Q("list.pdf") + "\nPDF2FLIST " +
      Q("list2.pdf") + "\nBACKUPREG \"hkcu\" \"Software\\Quarno\" \"\" " + Q("backup.reg"));
  EXPECT_THAT(ReadFile(folder / "list.txt"), HasSubstr("one.txt"));
  EXPECT_THAT(ReadFile(folder / "list.csv"), HasSubstr("one.txt"));
  EXPECT_THAT(ReadFile(folder / "list.htm"), HasSubstr("one.txt"));
  // The PDF listings are not made here, and say so instead of "Created".
  EXPECT_FALSE(FileExists(folder / "list.pdf"));
  EXPECT_FALSE(FileExists(folder / "list2.pdf"));
  int pdf_notes = 0;
  for (const auto& question : boxes.Questions()) {
    // The other listings put up messages of their own, so only questions that name a .pdf are
    // counted.
    if (question.text.find(".pdf") == std::string::npos) continue;
    ++pdf_notes;
    EXPECT_THAT(question.text, HasSubstr("not available"));
  }
  EXPECT_EQ(pdf_notes, 2);
  // The backup takes in the subkey Config although the script names only its parent, writes "hkcu"
  // out in full and doubles the backslash in the value.
  EXPECT_EQ(ReadFile(folder / "backup.reg"),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quarno\\Config]\n\"Folder\"=\"C:\\\\x\"\n\n");
}

TEST_F(ScriptTest, CloseArcEndsTheScriptAndAsksTheProgramToClose) {
  int closed = 0;
  ScriptCloseApplication() = [&] { ++closed; };
  Run("MSG \"before\"\nCLOSEARC\nMSG \"after\"");
  // The program is asked exactly once, and the line after CLOSEARC never runs.
  EXPECT_EQ(closed, 1);
  EXPECT_THAT(messages, Contains("before"));
  EXPECT_THAT(messages, Not(Contains("after")));
}

TEST_F(ScriptTest, LoadingLinesAreReportedWhenAsked) {
  engine.ScriptShowLoadingLines = true;
  Run("MSG \"a\"\nMSG \"b\"");
  // These numbers count from 0, while those in "Script line" reports count from 1.
  EXPECT_THAT(messages, ElementsAre("Loading lines 0", "a", "Loading lines 1", "b"));
}

// With an archive in the engine when the script starts (the one open in the
// window), every line after an OPEN acts on the archive the script opened: its
// questions name that archive, and the other one is never touched.
TEST_F(ScriptTest, LinesActOnTheArchiveTheScriptOpened) {
  ForceDirectories(folder / "t");
  // Both archives hold a settings.ini and a .txt file, so a line acting on the wrong one would
  // show in the members or in the extracted files.
  WriteFakeArchive(folder / "victim.zip", {{"settings.ini", "v"}, {"v.txt", "v"}});
  WriteFakeArchive(folder / "t/target.zip",
                   {{"settings.ini", "t"}, {"t.txt", "t"}, {"src\\x.txt", "x"}});
  WriteFakeArchive(folder / "other.zip", {{"settings.ini", "o"}});
  WriteFile(folder / "new.txt", "N");
  // Naming and listing the archive puts the engine in the state it has when a window already shows
  // one.
  engine.SetArchiveName(folder / "victim.zip");
  ASSERT_TRUE(engine.List(0, 0));
  boxes.Answer(mrYes);
  // "%ARCHIVE%" must follow the script's archive as well: target.zip lies in t, so the files come
  // out in t/out.
  Run("OPEN " + Q("t/target.zip") + "\nDEL \"*.ini\"\nEXTR \"*.txt\" \"%ARCHIVE%/out\"" +
      "\nREN \"t.txt\" \"renamed.txt\"\nRENDIR \"src\" \"dst\"\nADD " + Q("new.txt") +
      "\nDOADD\nTXTFLIST " + Q("list.txt"));
  EXPECT_THAT(messages, Not(Contains(HasSubstr("Script line"))));
  EXPECT_THAT(PathArchiveMembers(folder / "victim.zip"), ElementsAre("settings.ini=v", "v.txt=v"));
  EXPECT_THAT(PathArchiveMembers(folder / "t/target.zip"),
              ElementsAre("dst\\x.txt=x", "new.txt=N", "renamed.txt=t"));
  ASSERT_EQ(boxes.Questions().size(), 2u);  // the delete, then the listing's "Created"
  EXPECT_EQ(boxes.Questions()[0].text,
            "Are you sure want to delete settings.ini from " + folder / "t/target.zip" + "?");
  EXPECT_EQ(ReadFile(folder / "t/out/t.txt"), "t");
  EXPECT_FALSE(FileExists(folder / "t/out/v.txt"));
  // The listing is the script's archive's, not the one it started with.
  EXPECT_THAT(ReadFile(folder / "list.txt"), HasSubstr("renamed.txt"));
  EXPECT_THAT(ReadFile(folder / "list.txt"), Not(HasSubstr("v.txt")));

  // Of two archives opened, the lines act on the one opened last.
  boxes.Answer(mrYes);
  // Both archives still hold a settings.ini, so the mask would match in either and only the choice
  // of archive decides.
  Run("OPEN " + Q("victim.zip") + "\nOPEN " + Q("other.zip") + "\nDEL \"*.ini\"");
  EXPECT_THAT(PathArchiveMembers(folder / "other.zip"), IsEmpty());
  EXPECT_THAT(PathArchiveMembers(folder / "victim.zip"), ElementsAre("settings.ini=v", "v.txt=v"));
}

// Run for the window: the archive open there is the script's until it opens
// one, and the window's engine keeps its list and members as they were.
TEST_F(ScriptTest, RunForTheWindowLeavesItsEngineAsItWas) {
  WriteFakeArchive(folder / "victim.zip", {{"settings.ini", "v"}, {"v.txt", "v"}});
  WriteFakeArchive(folder / "target.zip", {{"settings.ini", "t"}});
  engine.SetArchiveName(folder / "victim.zip");
  ASSERT_TRUE(engine.List(0, 0));
  // One answer for each DEL, in the order the script asks.
  boxes.Answer(mrYes);
  boxes.Answer(mrYes);
  TStringList script;
  script.Add("DEL \"v.txt\"");
  script.Add("OPEN " + Q("target.zip"));
  script.Add("DEL \"*.ini\"");
  EXPECT_TRUE(RunScriptFor(engine, &script)) << ::testing::PrintToString(messages);
  EXPECT_THAT(PathArchiveMembers(folder / "victim.zip"), ElementsAre("settings.ini=v"));
  EXPECT_THAT(PathArchiveMembers(folder / "target.zip"), IsEmpty());
  ASSERT_EQ(boxes.Questions().size(), 2u);
  EXPECT_THAT(boxes.Questions()[0].text, HasSubstr("v.txt from " + folder / "victim.zip"));
  EXPECT_THAT(boxes.Questions()[1].text, HasSubstr("settings.ini from " + folder / "target.zip"));
  ASSERT_EQ(engine.ArchiveCount, 1);
  EXPECT_EQ(engine.Archives[0].Name, folder / "victim.zip");
  // The count stays at 2 although victim.zip now has one member on disk: the engine keeps the list
  // it made before the script ran.
  EXPECT_EQ(engine.ContentCount, 2);
}

TEST_F(ScriptTest, OpeningAScriptFileRunsItOnAPrivateEngine) {
  // Done before OpenScript, which needs the interpreter to run the file.
  RegisterScriptInterpreter();
  WriteFile(folder / "f.txt", "F");
  // The lines end in carriage return and line feed, and "%1%" is filled from the ScriptParams of
  // the outer engine, so these must reach the private one.
  WriteFile(folder / "job.aks", "NEW \"%1%\"\r\nADD " + Q("f.txt") + "\r\nDOADD\r\n");
  engine.ScriptParams.Add(folder / "made.zip");
  engine.SetArchiveName(folder / "job.aks");
  ASSERT_EQ(engine.ArchiveType(), _Aks);
  EXPECT_TRUE(engine.OpenScript());
  EXPECT_THAT(PathArchiveMembers(folder / "made.zip"), ElementsAre("f.txt=F"));
  EXPECT_EQ(messages.front(), "Loading " + folder / "job.aks" + " now.");
  EXPECT_EQ(messages.back(), "Finish Loading.");
  // Listing a script never runs it.
  EXPECT_FALSE(engine.List(0, 0));
  // The count is still the one add from OpenScript; a script run by List would have raised it.
  EXPECT_EQ(PathLog().adds, 1);
}

}  // namespace
}  // namespace quarno

namespace quarno {
namespace {

TEST_F(ScriptTest, RunFileAndEmailGoToTheDesktopTools) {
  testing::DesktopSandbox sandbox;
  WriteFakeArchive(folder / "a.zip", {{"m", "1"}});
  WriteFile(folder / "readme.txt", "R");
  // The first EMAIL comes before any OPEN and is refused, so xdg-email is called once, with the
  // archive as an argument.
  Run("RUNFILE " + Q("readme.txt") + "\nEMAIL \"someone@example.org\"\nOPEN " + Q("a.zip") +
      "\nEMAIL \"someone@example.org\"");
  ASSERT_EQ(sandbox.Calls("xdg-open").size(), 1u);
  EXPECT_THAT(sandbox.Calls("xdg-open")[0], Contains(folder / "readme.txt"));
  EXPECT_THAT(messages, Contains(HasSubstr("Script line 2: EMAIL needs an open archive")));
  ASSERT_EQ(sandbox.Calls("xdg-email").size(), 1u);
  EXPECT_THAT(sandbox.Calls("xdg-email")[0], Contains(folder / "a.zip"));
}

// A program named by RUNFILE gets the parameters of the line; a document, whose
// opener takes none, is opened and the message says they were not passed.
TEST_F(ScriptTest, RunFilePassesItsParameters) {
  testing::DesktopSandbox sandbox;
  const std::string program = folder / "show-args.sh";
  const std::string seen = folder / "seen.txt";
  // The output is written under another name and then renamed, so the wait below never finds a
  // file that is only half written.
  WriteFile(program, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > " + seen + ".part\n" +
                              "mv " + seen + ".part " + seen + "\n");
  ::chmod(program.c_str(), 0755);
  WriteFile(folder / "readme.txt", "R");
  Run("RUNFILE " + Q("show-args.sh") + " \"one two\"\nRUNFILE " + Q("readme.txt") + " \"-x\"");
  // The program runs on its own: its answer is waited for.
  for (int i = 0; i < 3000 && !FileExists(seen); ++i) ::usleep(10000);
  // The single argument "one two" reaches the program as two parameters, split at the blank. The
  // wait before this gives up after 3000 steps of 10 ms, about 30 seconds, and the read then fails
  // the test.
  EXPECT_EQ(ReadFile(seen), "[one]\n[two]\n") << ::testing::PrintToString(messages);
  // Only the document goes through the opener; the script was started directly.
  ASSERT_EQ(sandbox.Calls("xdg-open").size(), 1u);
  EXPECT_THAT(sandbox.Calls("xdg-open")[0], Contains(folder / "readme.txt"));
  EXPECT_THAT(messages, Contains(HasSubstr("The parameters -x are not passed")));
}

// A file the desktop's opener refuses makes RUNFILE a failed line.
TEST_F(ScriptTest, RunFileThatCannotBeOpenedFailsItsLine) {
  testing::DesktopSandbox sandbox;
  sandbox.SetExitStatus("xdg-open", 4);
  WriteFile(folder / "readme.txt", "R");
  Run("RUNFILE " + Q("readme.txt"));
  // A failed open is not tried again.
  EXPECT_EQ(sandbox.Calls("xdg-open").size(), 1u);
  EXPECT_THAT(messages, Contains(HasSubstr("Script line 1: RUNFILE failed.")));
}

// With no ScriptParams, no ScriptArgument and no program parameter 2, there is nothing to put in.
// The line is reported but still runs, with "%1%" as plain text.
TEST_F(ScriptTest, PercentOneWithoutAnyValueIsReported) {
  Run("MSG \"%1%\"");
  EXPECT_THAT(messages, Contains(HasSubstr("Script line 1: %1% has no value")));
  EXPECT_THAT(messages, Contains("%1%"));
}

}  // namespace
}  // namespace quarno
