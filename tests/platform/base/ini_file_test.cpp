/*
 * Checks how ini text is read, edited and written back, through TIniFile, TMemIniFile and
 * IniDocument. Tests set up raw text with Put or start without a file, work through an ini object,
 * and compare Contents with the exact text expected, so comments, order and line breaks count too.
 * A TIniFile write is on disk when the call returns, a TMemIniFile keeps its edits until
 * UpdateFile, and IniDocument works on a string alone. Section and key names match in any ASCII
 * case, and a missing value gives the caller's default.
 */
#include "platform/base/ini_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/exceptions.hpp"
#include "platform/base/string_list.hpp"
#include "tests/support/scratch_folder.hpp"

namespace quarno {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the path is set; no file is made until Put or the first write, which the missing-file
    // tests rely on.
    file_ = dir_ + "/test.ini";
  }
  void Put(const std::string& text) { WriteFileAtomically(file_, text); }
  std::string Contents() const {
    std::string text;
    ReadFileIfExists(file_, text);
    return text;
  }
  // Copies the list into a vector so that one EXPECT_EQ compares order and length together and
  // prints both lists on failure.
  static Names ListOf(const TStrings& strings) {
    Names out;
    for (int i = 0; i < strings.Count(); ++i) out.push_back(strings[i]);
    return out;
  }

  testing::ScratchFolder scratch_{"ini-"};
  std::string dir_ = scratch_.Bare();
  std::string file_;
};

TEST_F(IniFileTest, ReadsValuesTheWayTheIniRoutinesDo) {
  Put("stray=before any section\n"
      "[Features]\n"
      "EXTRACT=1\n"
      "  List  =  2  \n"
      "Quoted=\"  padded  \"\n"
      "Single='x'\n"
      "Half=\"open\n"
      "no equals sign here\n"
      "=no name\n"
      "extract=9\n"
      "; comment=not a key\n"
      "[Paths]\n"
      "EXEPATH=/usr/bin/arc = with equals\n"
      "[FEATURES]\n"
      "Test=3\n");
  TIniFile ini(file_);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Features", "EXTRACT", "1"},
      {"features", "extract", "1"},  // any case; the first of two entries wins
      {"Features", "LIST", "2"},     // blanks around name and value dropped
      {"Features", "Quoted", "  padded  "},
      {"Features", "Single", "x"},
      {"Features", "Half", "\"open"},
      {"Features", "no equals sign here", "<default>"},
      {"Features", "; comment", "<default>"},
      {"Features", "stray", "<default>"},
      {"Paths", "EXEPATH", "/usr/bin/arc = with equals"},
      {"Features", "TEST", "3"},  // a second block of the same section
      {"Missing", "EXTRACT", "<default>"},
  };
  // The default is a text that occurs nowhere in the file, so "not found" cannot be confused with
  // a value. Only the first '=' splits a line, which is why EXEPATH keeps its second one, and a
  // quote is removed only when its partner is there.
  for (const auto& c : cases) {
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected)
        << c.section << "/" << c.key;
  }
}

TEST_F(IniFileTest, IntegersAndBooleansFollowTheClassLibrary) {
  Put("[S]\nDec=42\nNeg=-7\nHex=0x1F\nDollar=$10\nWord=abc\nTrue=True\nZero=0\nEmpty=\n");
  TIniFile ini(file_);
  EXPECT_EQ(ini.ReadInteger("S", "Dec", 0), 42);
  EXPECT_EQ(ini.ReadInteger("S", "Neg", 0), -7);
  EXPECT_EQ(ini.ReadInteger("S", "Hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("S", "Dollar", 0), 16);
  // Text that is not a number gives the default, as do an empty value and a missing key.
  EXPECT_EQ(ini.ReadInteger("S", "Word", -1), -1);
  EXPECT_EQ(ini.ReadInteger("S", "Empty", 5), 5);
  EXPECT_EQ(ini.ReadInteger("S", "Missing", 5), 5);
  // A Boolean is an integer that is not 0: the word True is no number.
  EXPECT_FALSE(ini.ReadBool("S", "True", false));
  // The same key is read with both defaults: the results differ, so the default decides and not
  // the word True.
  EXPECT_TRUE(ini.ReadBool("S", "True", true));
  EXPECT_FALSE(ini.ReadBool("S", "Zero", true));
  EXPECT_TRUE(ini.ReadBool("S", "Dec", false));

  ini.WriteBool("S", "On", true);
  ini.WriteBool("S", "Off", false);
  ini.WriteInteger("S", "Int", -123);
  EXPECT_NE(Contents().find("On=1\nOff=0\nInt=-123\n"), std::string::npos) << Contents();
}

TEST_F(IniFileTest, RewriteKeepsCommentsBlankAndDamagedLinesAndLineBreaks) {
  Put("; settings\r\n"
      "junk before sections\r\n"
      "\r\n"
      "[First]\r\n"
      "A=1\r\n"
      "[broken header\r\n"
      "B=2\r\n"
      "\r\n"
      "; about Second\r\n"
      "[Second]\r\n"
      "C=3\r\n");
  TIniFile ini(file_);
  // The names match First and A in another case, and only the value changes. B=2 still belongs to
  // First, because "[broken header" has no closing bracket and starts no section.
  ini.WriteString("first", "a", "changed");  // existing spelling kept
  // New goes after B=2 but before the blank line and the comment, so "; about Second" stays next
  // to the section it describes.
  ini.WriteString("FIRST", "New", "n");      // after the last line of the section
  // The new section gets a blank line before it and the CRLF line breaks the file already uses.
  ini.WriteString("Third", "D", "4");        // a new section at the end
  EXPECT_EQ(Contents(),
            "; settings\r\n"
            "junk before sections\r\n"
            "\r\n"
            "[First]\r\n"
            "A=changed\r\n"
            "[broken header\r\n"
            "B=2\r\n"
            "New=n\r\n"
            "\r\n"
            "; about Second\r\n"
            "[Second]\r\n"
            "C=3\r\n"
            "\r\n"
            "[Third]\r\n"
            "D=4\r\n");
}

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndFirstWriteCreatesIt) {
  TIniFile ini(file_);
  EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections.Count(), 0);
  // Reading must not create the file.
  EXPECT_FALSE(fs::exists(file_));
  ini.WriteString("S", "K", "v");
  // In an empty file the first section gets no blank line before it, and lines end in LF.
  EXPECT_EQ(Contents(), "[S]\nK=v\n");
}

TEST_F(IniFileTest, SectionsAndKeysKeepOrderAndCase) {
  TIniFile ini(file_);
  // F10 is written before F3, so a list sorted by text or by number would not match the expected
  // order.
  for (const char* name : {"F0", "F1", "F2", "F10", "F3"}) ini.WriteString("History", name, name);
  ini.WriteString("Zeta", "k", "v");
  ini.WriteString("alpha", "k", "v");
  ini.WriteString("Empty Section", "k", "v");
  // Removes the only key but leaves the header, so ReadSections still lists the section while
  // SectionExists says no.
  ini.DeleteKey("empty section", "K");

  TStringList list;
  ini.ReadSections(list);
  EXPECT_EQ(ListOf(list), (Names{"History", "Zeta", "alpha", "Empty Section"}));
  // The list still holds the section names here, and each read must replace the old contents
  // rather than add to them.
  ini.ReadSection("HISTORY", list);
  EXPECT_EQ(ListOf(list), (Names{"F0", "F1", "F2", "F10", "F3"}));
  ini.ReadSectionValues("history", list);
  EXPECT_EQ(ListOf(list), (Names{"F0=F0", "F1=F1", "F2=F2", "F10=F10", "F3=F3"}));

  EXPECT_TRUE(ini.SectionExists("zeta"));
  EXPECT_FALSE(ini.SectionExists("Empty Section"));  // a header without keys
  EXPECT_FALSE(ini.SectionExists("Nowhere"));
  EXPECT_TRUE(ini.ValueExists("history", "f10"));
  EXPECT_FALSE(ini.ValueExists("history", "F4"));
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey) {
  Put("[Keep]\nA=1\n[Gone]\nX=1\n; inside\nY=2\n\n; about Keep2\n[Keep2]\nB=2\n[gone]\nZ=3\n");
  TIniFile ini(file_);
  // Both blocks, [Gone] and [gone], go, along with the comment between their keys. The blank line
  // and "; about Keep2" follow the last key, Y=2, so they are kept for the next section.
  ini.EraseSection("GONE");
  EXPECT_EQ(Contents(), "[Keep]\nA=1\n\n; about Keep2\n[Keep2]\nB=2\n");
  ini.DeleteKey("keep", "a");
  EXPECT_FALSE(ini.ValueExists("Keep", "A"));
  EXPECT_EQ(ini.ReadString("Keep2", "B", ""), "2");
  ini.EraseSection("Not there");  // nothing to do
  ini.DeleteKey("Keep2", "Not there");
  EXPECT_EQ(Contents(), "[Keep]\n\n; about Keep2\n[Keep2]\nB=2\n");
}

TEST_F(IniFileTest, AwkwardNamesAndValuesRoundTrip) {
  const std::string latin1 = "caf\xe9";          // not UTF-8
  // The literal is split before the 'e' because a hex escape takes every hex digit that follows,
  // and 'e' is one.
  const std::string utf8 = "Gr\xc3\xb6\xc3\x9f" "e";  // "Größe"
  struct Case {
    std::string section, key, value;
  } cases[] = {
      {"With Blanks", "key with blanks", "value with blanks"},
      {"Quotes", "say \"hi\"", "\"quoted\" in the middle"},
      {"Equals", "k", "a=b=c"},
      {"Bytes " + latin1, "key " + latin1, "value " + latin1},
      {utf8, utf8, utf8},
      {"Outer", "padded", "  two blanks each side  "},
      {"Outer", "tab", "\tx"},
      {"Empty", "nothing", ""},
  };
  {
    // The writing object is gone before the second one opens the file, so the values must come
    // back from disk. Reading drops blanks around an unquoted value, so the writer has to protect
    // the padded ones.
    TIniFile ini(file_);
    for (const auto& c : cases) ini.WriteString(c.section, c.key, c.value);
  }
  TIniFile again(file_);
  for (const auto& c : cases) {
    EXPECT_EQ(again.ReadString(c.section, c.key, "<missing>"), c.value) << c.key;
  }
  // Names differing only in a non-ASCII letter stay apart.
  again.WriteString("S", "\xc4\x8a", "dot");     // U+010A
  // In Windows-1252 the bytes 0x8A and 0x9A are the capital and small form of one letter, so case
  // folding beyond ASCII, done byte by byte, would merge these two keys.
  again.WriteString("S", "\xc4\x9a", "caron");   // U+011A
  EXPECT_EQ(again.ReadString("S", "\xc4\x8a", ""), "dot");
  EXPECT_EQ(again.ReadString("S", "\xc4\x9a", ""), "caron");
}

TEST_F(IniFileTest, ValueInMatchingQuotesLosesThemAsWithTheIniRoutines) {
  // Settings code that stores such texts wraps them in one more pair itself.
  TIniFile ini(file_);
  // The text is stored as given and reading takes off one matching pair, so "x" returns as x,
  // while the doubled quotes of the next write leave one pair.
  ini.WriteString("S", "Plain", "\"x\"");
  ini.WriteString("S", "Wrapped", "\"\"x\"\"");
  EXPECT_EQ(ini.ReadString("S", "Plain", ""), "x");
  EXPECT_EQ(ini.ReadString("S", "Wrapped", ""), "\"x\"");
}

TEST_F(IniFileTest, NamesAndValuesTheFormatCannotHoldAreRefusedAndFileKept) {
  Put("[S]\nK=v\n");
  TIniFile ini(file_);
  struct Case {
    std::string section, key, value;
  } cases[] = {
      {"S", "a=b", "v"},      {"S", "", "v"},          {"S", "   ", "v"},
      {"S", ";comment", "v"}, {"S", "[x", "v"},        {"S", "line\nbreak", "v"},
      {"S", "K", "two\nlines"}, {"S", "K", "cr\rhere"}, {"a\nb", "K", "v"},
      {"S", "K", std::string("nul\0inside", 10)},
  };
  // Each row would not read back as written: "a=b" would split at its own '=', "[x" looks like a
  // header, blanks trim to nothing and a line break ends the entry. The length 10 carries the text
  // past its NUL.
  for (const auto& c : cases) {
    try {
      ini.WriteString(c.section, c.key, c.value);
      // Records the failure without leaving the loop, so the remaining rows still run.
      ADD_FAILURE() << "accepted key '" << c.key << "'";
    } catch (const EIniFileException& e) {
      // rfind with position 0 can match only at the start, so this checks that the message begins
      // with the text.
      EXPECT_EQ(e.Message().rfind("Unable to write to " + file_, 0), 0u) << e.Message();
    }
  }
  EXPECT_EQ(Contents(), "[S]\nK=v\n");
}

TEST_F(IniFileTest, WriteIntoMissingFolderRaisesUnableToWrite) {
  TIniFile ini(dir_ + "/no/such/folder/x.ini");
  // Reading from a missing folder is no error and gives the default; only the write raises.
  EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
  try {
    ini.WriteString("S", "K", "v");
    FAIL() << "no exception";
  } catch (const EIniFileException& e) {
    EXPECT_NE(e.Message().find("Unable to write to " + dir_ + "/no/such/folder/x.ini"),
              std::string::npos);
  }
}

TEST_F(IniFileTest, SeparateObjectsOnOneFileKeepEachOthersWritesAndSeeThem) {
  TIniFile first(file_);
  TIniFile second(file_);
  // This read comes before the first object's write, so anything second remembers from it is out
  // of date when it writes B.
  EXPECT_EQ(second.ReadString("S", "A", "none"), "none");
  first.WriteString("S", "A", "1");
  second.WriteString("S", "B", "2");  // must not drop A
  EXPECT_EQ(second.ReadString("S", "A", ""), "1");
  EXPECT_EQ(first.ReadString("S", "B", ""), "2");
  EXPECT_EQ(Contents(), "[S]\nA=1\nB=2\n");
}

TEST_F(IniFileTest, MemIniFileWritesOnlyOnUpdateFile) {
  Put("; kept\n[S]\nA=1\n");
  TMemIniFile mem(file_);
  mem.WriteString("S", "B", "2");
  mem.EraseSection("Nothing");
  // The edits are in memory only, so the disk still has the old text while the read below already
  // sees B.
  EXPECT_EQ(Contents(), "; kept\n[S]\nA=1\n");
  EXPECT_EQ(mem.ReadString("s", "b", ""), "2");
  mem.UpdateFile();
  EXPECT_EQ(Contents(), "; kept\n[S]\nA=1\nB=2\n");
}

TEST_F(IniFileTest, BareFileNameLivesInTheWindowsFolderStandIn) {
  const char* old = getenv("XDG_DATA_HOME");
  // Copied at once because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
  {
    TIniFile ini("quarno.ini");
    EXPECT_EQ(ini.FileName(), "quarno.ini");
    ini.WriteString("CheckOut", "Folder", "/tmp/x");
  }
  // The environment belongs to the whole process, so later tests would see the change. A variable
  // that was not set is removed, since set-but-empty is a different state.
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1); else unsetenv("XDG_DATA_HOME");
  std::string text;
  // The test makes neither data nor quarno, so the write must have created both folders for a bare
  // name, while FileName still returns the name as given.
  ASSERT_TRUE(ReadFileIfExists(dir_ + "/data/quarno/quarno.ini", text));
  EXPECT_EQ(text, "[CheckOut]\nFolder=/tmp/x\n");
}

TEST_F(IniFileTest, DocumentTextIsUnchangedWhenNothingIsEdited) {
  const std::string texts[] = {
      "", "\n", "no newline at end", "[a]\r\nb=c\r\n", "\xEF\xBB\xBF[bom]\nk=v\n",
      "[[nested]]\n=\n;\n[\n]\n", "lf file\nwith a crlf line\r\n%\r\r\n"};
  for (const auto& text : texts) {
    // The one permitted change is a line break added after an unfinished last line; empty text
    // stays empty.
    const std::string expected =
        text.empty() || text.back() == '\n' ? text : text + "\n";
    EXPECT_EQ(IniDocument::Parse(text).Text(), expected);
  }
  IniDocument bom = IniDocument::Parse("\xEF\xBB\xBF[bom]\nk=v\n");
  std::string value;
  // The byte order mark stays in the text but must not count as part of the first line, or [bom]
  // would not be seen as a header.
  EXPECT_TRUE(bom.Read("BOM", "K", value));
  EXPECT_EQ(value, "v");
}

}  // namespace
}  // namespace quarno
