// The command-line builder's quoting rules, response files, switch dates and the
// file-list builder.
#include <gtest/gtest.h>

#include "formats/archiver-libs/archiver_options.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/libs/tar32/arc_command_line.hpp"
#include "platform/libs/tar32/arc_library_core.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"

namespace quarno {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// Each case runs one or two calls on a builder and compares the whole text. An item brings its own
// leading blank, so calls can follow one another without a separator, and a value that is not
// given adds nothing at all.
TEST(CmdOptTest, AddsItemsAsTheLibrariesExpect) {
  struct Case {
    const char* what;
    std::function<void(TCmdOpt&)> add;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"joined param", [](TCmdOpt& c) { c.AddParam("jo", "/tmp"); }, " \"-jo/tmp\""},
      {"separated param",
       [](TCmdOpt& c) {
         // Without this the switch and its value share one pair of quotes; with it the switch
         // stands bare and the value follows as a quoted argument of its own.
         c.SeparateValues = true;
         c.AddParam("jo", "/tmp");
       },
       " -jo \"/tmp\""},
      {"leading blank drops the dash", [](TCmdOpt& c) { c.AddParam(" f", "x"); }, " \"fx\""},
      {"empty name and value", [](TCmdOpt& c) { c.AddParam("", ""); }, " \"\""},
      {"value not given", [](TCmdOpt& c) { c.AddParam("f", kNotGiven); }, ""},
      {"number zero", [](TCmdOpt& c) { c.AddNumParam("a", 0); }, " -a0"},
      {"number without letters", [](TCmdOpt& c) { c.AddNumParam("", 5); }, " -5"},
      {"number not given", [](TCmdOpt& c) { c.AddNumParam("a", -1); }, ""},
      {"folder gets a separator", [](TCmdOpt& c) { c.AddDirParam("", "/out"); }, " \"/out/\""},
      {"folder keeps its separator", [](TCmdOpt& c) { c.AddDirParam("", "/out/"); }, " \"/out/\""},
      {"empty folder", [](TCmdOpt& c) { c.AddDirParam("o", ""); }, ""},
      {"switch", [](TCmdOpt& c) { c.AddSwitch("r", true); c.AddSwitch("j", false); }, " -r"},
      {"item even when empty", [](TCmdOpt& c) { c.AddItem(""); }, " "},
      {"quote inside a name is doubled", [](TCmdOpt& c) { c.AddParam("", "say \"hi\".txt"); },
       " \"say \"\"hi\"\".txt\""},
  };
  for (const Case& test : cases) {
    // A new builder for each case, so that SeparateValues set by one of them does not leak into
    // the next.
    TCmdOpt cmd;
    test.add(cmd);
    EXPECT_EQ(cmd.Text, test.expected) << test.what;
  }
}

TEST(CmdOptTest, FilesFollowedByTheUserFileList) {
  TArchiverOptions options;
  TCmdOpt cmd;
  // Three arguments go in and 2 comes back: the empty name is neither counted nor written as a
  // pair of quotes. The closing blank is part of the expected text.
  EXPECT_EQ(cmd.AddFiles(options, false, {std::string("a b.txt"), "c.txt", std::string()}), 2);
  EXPECT_EQ(cmd.Text, " \"a b.txt\" \"c.txt\" ");
}

TEST(CmdOptTest, FileArgumentsOfEveryForm) {
  TStringList list;
  list.Add("l1");
  list.Add("");
  list.Add("l2");
  // The array is passed as a bare pointer, so the null at its end is the only thing that marks
  // where it stops.
  const char* array[] = {"p1", "p2", nullptr};
  // The casts choose the form of each argument. Lines come out in argument order, and the empty
  // line of the string list is dropped.
  const std::vector<std::string> lines = FileArgumentLines(
      {std::string("s"), "c", static_cast<const char* const*>(array), static_cast<const TStrings*>(&list)});
  EXPECT_EQ(lines, (std::vector<std::string>{"s", "c", "p1", "p2", "l1", "l2"}));
}

TEST(CmdOptTest, ResponseFileHoldsQuotedLines) {
  const testing::ScratchFolder folder("cmdopt");
  TArchiverOptions options;
  options.ResFileName = folder / "r.lst";
  TCmdOpt cmd;
  cmd.AddFiles(options, true, {std::string("a b.txt"), std::string("c.txt")});
  // Names go into the file one to a line, quoted and ended by CR LF, while the command line gets
  // only the quoted "@" path.
  EXPECT_EQ(ReadFile(options.ResFileName), "\"a b.txt\"\r\n\"c.txt\"\r\n");
  EXPECT_EQ(cmd.Text, " \"@" + options.ResFileName + "\" ");

  // The folder "missing" does not exist, so the file can't be created. The command text must then
  // stay empty, or it would refer to a response file that was never written.
  options.ResFileName = folder / "missing/r.lst";
  TCmdOpt failing;
  EXPECT_THROW(failing.AddFiles(options, true, {std::string("x")}), EFCreateError);
  EXPECT_EQ(failing.Text, "");
}

TEST(CmdOptTest, NamesSurviveTheTripThroughTheLibraryParser) {
  // Whatever a file is called, the library reads back the same name, never a switch.
  const std::vector<std::string> names = {"-rf", "a \"b\" c.txt", "\"", "x\"\"y", "sp ace",
                                          "trail\\", "@notes"};
  TArchiverOptions options;
  TCmdOpt cmd;
  cmd.AddArchiveAndFolder("/arc/a.lzh", "/out");
  FileArguments files;
  for (const std::string& name : names) files.push_back(name);
  cmd.AddFiles(options, false, files);
  // The command word and two real switches are put in front, so the parser must tell these from
  // the quoted "-rf", which has to come back as a file.
  const arclib::ParsedCommand parsed = arclib::ParseCommandLine("x -+ -a1" + cmd.Text, {});
  EXPECT_EQ(parsed.word, "x");
  EXPECT_EQ(parsed.switches, (std::vector<std::string>{"-+", "-a1"}));
  EXPECT_EQ(parsed.archive, "/arc/a.lzh");
  EXPECT_EQ(parsed.folder, "/out/");
  // Stops the test on a wrong count, since the loop below indexes both lists by the same number.
  ASSERT_EQ(parsed.files.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    // Both sides are normalized, so a difference that NormalizeMemberName itself removes does not
    // count as a lost name.
    EXPECT_EQ(arclib::NormalizeMemberName(parsed.files[i]),
              arclib::NormalizeMemberName(names[i]));
  }
}

TEST(SwitchDateTest, ParsesTheDateForms) {
  // Two-digit years depend on the current year, so the clock is pinned. With 2026 and a window of
  // 50 the pivot is 1976: 99 stays 1999, while 10 would fall before it and becomes 2010.
  SetNowClock([] { return EncodeDate(2026, 6, 1); });
  TwoDigitYearCenturyWindow = 50;
  EXPECT_DOUBLE_EQ(ParseSwitchDate("991231", "000000"), EncodeDate(1999, 12, 31));
  EXPECT_DOUBLE_EQ(ParseSwitchDate("100101", "000000"), EncodeDate(2010, 1, 1));
  // Here the date carries its own time, 120000, and the second argument is not used; the
  // eight-digit form below takes its time from that argument.
  EXPECT_DOUBLE_EQ(ParseSwitchDate("l20000101120000", "000000"),
                   EncodeDate(2000, 1, 1) + EncodeTime(12, 0, 0, 0));
  EXPECT_DOUBLE_EQ(ParseSwitchDate("20000101", "235959"),
                   EncodeDate(2000, 1, 1) + EncodeTime(23, 59, 59, 0));
  // A text of an unfitting length, or an empty one, gives 0 instead of an error. One of the right
  // length with a letter among its digits throws.
  EXPECT_EQ(ParseSwitchDate("2000", "000000"), 0);
  EXPECT_EQ(ParseSwitchDate("", "000000"), 0);
  EXPECT_THROW(ParseSwitchDate("99x231", "000000"), EConvertError);
  // The clock is global, so it is cleared again for the tests that run later.
  SetNowClock({});
}

TEST(SwitchDateTest, InRange) {
  // A bound of 0 means no bound on that side: 123 passes with none, and 5 fails against the lower
  // bound 10 alone. Both ends belong to the range.
  EXPECT_TRUE(InRange(123, 0, 0));
  EXPECT_FALSE(InRange(5, 10, 0));
  EXPECT_TRUE(InRange(10, 10, 20));
  EXPECT_TRUE(InRange(20, 10, 20));
  EXPECT_FALSE(InRange(21, 10, 20));
}

// Lays out a small tree two folders deep, with one name present at two levels and one hidden file;
// every file holds its own relative name. Names are appended straight to `folder_`, so that path
// has to end in a separator.
class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForceDirectories(folder_ + "sub/deep");
    for (const char* name : {"readme.txt", "a.txt", "b.dat", "sub/readme.txt", "sub/c.txt",
                             "sub/deep/d.txt", ".hidden.txt"}) {
      WriteFile(folder_ + name, name);
    }
  }

  // The options are taken by value because BuildFileList changes the ones it is given; a test can
  // thus build twice from the same set. The abort flag is dropped and no progress callback is
  // passed.
  std::vector<std::string> Build(TArchiverOptions options, const FileArguments& files) {
    bool abort = false;
    TStringList list = BuildFileList(options, folder_, files, abort, {});
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list[i]);
    return names;
  }

  testing::ScratchFolder scratch_{"filelist"};
  std::string folder_ = scratch_.Path();
};

TEST_F(FileListTest, RecursionFollowsThePatternNotThePlainName) {
  TArchiverOptions options;
  options.R = 1;
  options.P = 1;
  // Recursion is on, yet the plain name finds only the top file and not sub/readme.txt. The
  // pattern below does descend, and returns paths relative to the folder in a fixed order.
  EXPECT_EQ(Build(options, {std::string("readme.txt")}), (std::vector<std::string>{"readme.txt"}));
  EXPECT_EQ(Build(options, {std::string("*.txt")}),
            (std::vector<std::string>{"a.txt", "readme.txt", "sub/c.txt", "sub/deep/d.txt",
                                      "sub/readme.txt"}));
}

TEST_F(FileListTest, ExclusionsHiddenFilesAndTheOptionsReset) {
  TArchiverOptions options;
  options.Jx.Add("a.txt");
  // No names at all means every file of the top folder: a.txt falls to the exclusion, the hidden
  // file is left out and "sub" is not entered.
  EXPECT_EQ(Build(options, {}), (std::vector<std::string>{"b.dat", "readme.txt"}));
  // Lets hidden files in. The exclusion of a.txt still applies, since both builds start from the
  // same options.
  options.A = 1;
  EXPECT_EQ(Build(options, {std::string("*.txt")}),
            (std::vector<std::string>{".hidden.txt", "readme.txt"}));

  TArchiverOptions working;
  working.R = 2;
  working.Jo = "20000101";
  bool abort = false;
  // Called directly, as the copy made by Build would hide the changes: R goes from 2 to -1, P
  // becomes 1 and the date is cleared.
  BuildFileList(working, folder_, {}, abort, {});
  EXPECT_EQ(working.R, -1);
  EXPECT_EQ(working.P, 1);
  EXPECT_TRUE(IsNotGiven(working.Jo));
}

TEST_F(FileListTest, ProgressReportsEachFileAndMayAbort) {
  TArchiverOptions options;
  std::vector<std::string> reported;
  bool abort = false;
  TStringList list = BuildFileList(options, folder_, {std::string("*.*")}, abort,
                                   [&](int state, ArcExtractingInfo& info, bool& stop) {
                                     EXPECT_EQ(state, 2053);
                                     reported.push_back(info.SourceFileName);
                                     // Asks to stop at the second file. That file has been
                                     // reported already and stays in the list, hence two entries
                                     // and not one.
                                     stop = reported.size() == 2;
                                   });
  EXPECT_TRUE(abort);
  EXPECT_EQ(reported.size(), 2u);
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(FileListTest, DatesOutsideTheRangeAreLeftOut) {
  TArchiverOptions options;
  // The range covers 1990 only, and SetUp has just written the files, so none can fall inside it.
  options.Jo = "19900101";
  options.Job = "19901231";
  EXPECT_TRUE(Build(options, {std::string("*.*")}).empty());
  // Eight characters long but not all digits: the conversion error passes through BuildFileList to
  // the caller.
  options.Jo = "1990x101";
  EXPECT_THROW(Build(options, {}), EConvertError);
}

}  // namespace
}  // namespace quarno
