// The UU, XX and Base64 adapters through TArkDir: a coded file lists as one
// member named by its header, extracts into ExtractTo, and a file UU-codes
// through the add operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/adapters/text_coding_adapter.hpp"
#include "engine/ark_dir.hpp"
#include "formats/coders/text_file_coding.hpp"
#include "platform/base/files.hpp"
#include "tests/engine/adapters/archive_fixtures.hpp"

namespace quarno::testing {
namespace {

// Builds 5000 bytes whose values cover both halves of the byte range, so text-only handling would
// show. The shift by i >> 3 keeps the pattern from simply repeating every 256 bytes. As 5000 = 3 *
// 1666 + 2, the last group of three is incomplete, and each coding has to carry the exact length
// through its ending.
std::string SampleBytes() {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 131) ^ (i >> 3));
  return bytes;
}

// Engine whose overwrite question is answered from overwrite_answer and noted in asked. The
// callback holds this, so an object must stay where it was built: a copy would still write to the
// first one's fields.
struct CodedEngine : EngineUnderTest {
  std::vector<std::string> asked;
  bool overwrite_answer = false;
  CodedEngine() {
    engine.OnCOverwrite = [this](TObject*, const std::string& file, bool& overwrite,
                                 bool& apply_to_all) {
      asked.push_back(file);
      overwrite = overwrite_answer;
      // The answer counts for the one file asked about, so a later extraction can be answered
      // differently.
      apply_to_all = false;
    };
  }
  // Works on the current list, so an archive must have been opened or listed before. The result is
  // that of Extract alone.
  bool ExtractAllTo(const std::string& folder) {
    engine.SelectAll();
    engine.SetExtractTo(folder);
    return engine.Extract();
  }
};

// One row of the parameterised test: how to code the file, under which extension, and the archive
// type the engine must then report.
struct EncodingCase {
  const char* label;
  TextEncoding encoding;
  const char* extension;
  SupportType type;
};

class CodedFiles : public ::testing::TestWithParam<EncodingCase> {};

// Codes a file, lists the text as an archive and extracts it, expecting the same bytes back.
TEST_P(CodedFiles, ListOneMemberAndExtractIt) {
  const EncodingCase& c = GetParam();
  ScratchFolder folder;
  const std::string source = folder / "src/picture.bin";
  WriteFile(source, SampleBytes());
  const std::string coded = folder / (std::string("coded") + c.extension);
  EncodeTextFile(source, coded, c.encoding);
  // The new text is put together before WriteFile is called, so the coded file is read in full
  // before it is written over.
  if (c.encoding == TextEncoding::kBase64) {
    // Bare Base64 names no file: put it between the header and end lines.
    WriteFile(coded, "begin-base64 644 picture.bin\n" + ReadFile(coded) + "\n====\n");
  }

  CodedEngine run;
  run.Open(coded);
  ASSERT_EQ(run.engine.ArchiveType(), c.type);
  ASSERT_EQ(run.engine.ContentCount, 1);
  const ContentType& member = run.engine.Contents[0];
  EXPECT_EQ(member.Name, "picture.bin");
  EXPECT_EQ(member.Path, "");
  // Both sizes are the length of the coded text, not the 5000 bytes it decodes to, and the ratio
  // is a flat 100.
  EXPECT_EQ(member.Size, FileSize(coded));
  EXPECT_EQ(member.PackedSize, FileSize(coded));
  EXPECT_EQ(member.Ratio, 100);
  EXPECT_EQ(member.Archive, coded);

  EXPECT_TRUE(run.ExtractAllTo(folder / "out/")) << ::testing::PrintToString(run.messages);
  // Compared inside EXPECT_TRUE so that a failure does not print thousands of binary bytes.
  EXPECT_TRUE(ReadFile(folder / "out/picture.bin") == SampleBytes());
}

// The label ends each test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Encodings, CodedFiles,
    ::testing::Values(EncodingCase{"UU", TextEncoding::kUU, ".uue", _Uue},
                      EncodingCase{"XX", TextEncoding::kXX, ".xxe", _Xxe},
                      EncodingCase{"Base64", TextEncoding::kBase64, ".b64", _B64}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(UUAdapter, HeadersWithAnyPermissionAreFound) {
  // Text coded by others carries the file's own mode, not always 644.
  ScratchFolder folder;
  // In "#86)C" the first character gives the length, 35 - 32 = 3. The others less 32 are 24, 22, 9
  // and 35, four groups of six bits that join into 97, 98, 99, which is "abc". The lone backtick
  // is the line of length zero that ends the data.
  WriteFile(folder / "x.uue",
            "Some mail text first.\n\nbegin 755 x.bin\n#86)C\n`\nend\n");
  CodedEngine run;
  run.Open(folder / "x.uue");
  EXPECT_EQ(run.Names(), std::vector<std::string>{"x.bin"});
  EXPECT_TRUE(run.ExtractAllTo(folder / "out/"));
  EXPECT_EQ(ReadFile(folder / "out/x.bin"), "abc");
}

// The names are given out of alphabetical order, so a list that sorted its members would fail.
TEST(UUAdapter, ThreeFilesListAsThreeMembersInOrder) {
  ScratchFolder folder;
  CodedEngine run;
  for (const char* name : {"c.txt", "a.txt", "b.txt"}) {
    // Each file holds its own name, so the extracted content also tells which archive it came
    // from.
    WriteFile(folder / (std::string("src/") + name), name);
    EncodeTextFile(folder / (std::string("src/") + name), folder / (std::string(name) + ".uue"),
                   TextEncoding::kUU);
    // The first archive starts the engine's set and the next ones join it; naming each with
    // SetArchiveName would not build up a set of three.
    if (run.engine.ArchiveCount == 0) {
      run.engine.SetArchiveName(folder / (std::string(name) + ".uue"));
    } else {
      run.engine.AddArchive(folder / (std::string(name) + ".uue"));
    }
  }
  // Both ends of the range count: 0 to 2 lists three archives.
  EXPECT_TRUE(run.engine.List(0, 2));
  EXPECT_EQ(run.Names(), (std::vector<std::string>{"c.txt", "a.txt", "b.txt"}));
  EXPECT_EQ(run.engine.Contents[2].Archive, folder / "b.txt.uue");

  // Only the selected member of the three is extracted.
  run.engine.SelectByName("a.txt", folder / "a.txt.uue");
  run.engine.SetExtractTo(folder / "out/");
  EXPECT_TRUE(run.engine.Extract());
  EXPECT_EQ(ReadTree(folder / "out"), (std::map<std::string, std::string>{{"a.txt", "a.txt"}}));
}

// A failed listing still leaves one member, with an empty name, and it is the extraction that
// explains why nothing can be written.
TEST(UUAdapter, AFileWithoutHeaderListsAnUnnamedMemberAndIsNotExtracted) {
  ScratchFolder folder;
  WriteFile(folder / "plain.uue", "just some text\nwith no header at all\n");
  CodedEngine run;
  run.engine.SetArchiveName(folder / "plain.uue");
  EXPECT_FALSE(run.engine.List(0, 0));
  ASSERT_EQ(run.engine.ContentCount, 1);
  EXPECT_EQ(run.engine.Contents[0].Name, "");
  EXPECT_FALSE(run.ExtractAllTo(folder / "out/"));
  EXPECT_TRUE(run.Said("no header line names the coded file"));
  EXPECT_TRUE(ReadTree(folder / "out").empty());
}

// The folders in the header's name are dropped, so the member lists and extracts under its last
// part.
TEST(UUAdapter, HeaderNamesCannotLeaveTheTarget) {
  ScratchFolder folder;
  WriteFile(folder / "x.uue", "begin 644 ../../escape.txt\n#86)C\n`\nend\n");
  CodedEngine run;
  run.Open(folder / "x.uue");
  EXPECT_EQ(run.Names(), std::vector<std::string>{"escape.txt"});
  // The target lies two folders deep, so that "../../escape.txt" would land exactly at the path
  // checked below.
  EXPECT_TRUE(run.ExtractAllTo(folder / "a/b/"));
  EXPECT_EQ(ReadFile(folder / "a/b/escape.txt"), "abc");
  EXPECT_FALSE(FileExists(folder / "escape.txt"));
}

TEST(UUAdapter, ExistingFilesAreReplacedOnlyWhenTheUserSaysSo) {
  ScratchFolder folder;
  WriteFile(folder / "x.uue", "begin 644 x.txt\n#86)C\n`\nend\n");
  WriteFile(folder / "out/x.txt", "old");
  CodedEngine run;
  run.Open(folder / "x.uue");
  run.overwrite_answer = false;
  // Declining to replace a file is no failure: Extract still returns true and the old content
  // stays.
  EXPECT_TRUE(run.ExtractAllTo(folder / "out/"));
  EXPECT_EQ(ReadFile(folder / "out/x.txt"), "old");
  EXPECT_EQ(run.asked, std::vector<std::string>{folder / "out/x.txt"});
  run.overwrite_answer = true;
  EXPECT_TRUE(run.ExtractAllTo(folder / "out/"));
  EXPECT_EQ(ReadFile(folder / "out/x.txt"), "abc");
}

// The first data line is good and decodes to "abc", so the damage comes after valid data. In the
// second, M announces 77 - 32 = 45 bytes, but '{' is 123, past the backtick at 96 that ends the
// table.
TEST(UUAdapter, DamagedDataReportsAndLeavesNoPartFile) {
  ScratchFolder folder;
  // The second data line holds characters outside the table.
  WriteFile(folder / "x.uue", "begin 644 x.bin\n#86)C\nM{{{{{{{{{{{{{{{{{{{{\n`\nend\n");
  CodedEngine run;
  run.Open(folder / "x.uue");
  EXPECT_FALSE(run.ExtractAllTo(folder / "out/"));
  EXPECT_FALSE(run.messages.empty());
  EXPECT_FALSE(FileExists(folder / "out/x.bin"));
}

TEST(UUAdapter, AddEncodesTheFirstFileIntoUUText) {
  ScratchFolder folder;
  const std::string source = folder / "src/data.bin";
  WriteFile(source, SampleBytes());
  // An empty file holds nothing to lose: it is filled.
  WriteFile(folder / "made.uue", "");
  // A file of the user's that looks like a working name is left alone.
  WriteFile(folder / ".made.uue.part", "the user's own");
  CodedEngine run;
  run.engine.NewArchive(folder / "made.uue");
  run.engine.AddFiles().Add(source);
  EXPECT_TRUE(run.engine.Add()) << ::testing::PrintToString(run.messages);

  const std::string text = ReadFile(folder / "made.uue");
  // Searching backwards from position 0 can match only at the start, so this checks that the text
  // opens with the table line.
  EXPECT_EQ(text.rfind("table\r\n", 0), 0u);
  EXPECT_EQ(ReadFile(folder / ".made.uue.part"), "the user's own");
  // The three are src/data.bin, made.uue and the user's .made.uue.part.
  EXPECT_EQ(ReadTree(folder.Path()).size(), 3u);  // no working copy is left behind
  EXPECT_NE(text.find("begin 644 data.bin\r\n"), std::string::npos);

  run.Open(folder / "made.uue");
  EXPECT_EQ(run.Names(), std::vector<std::string>{"data.bin"});
  EXPECT_TRUE(run.ExtractAllTo(folder / "out/"));
  EXPECT_TRUE(ReadFile(folder / "out/data.bin") == SampleBytes());

  // Where uudecode is installed, it must read the same text, which shows that the format holds
  // beyond the engine's own reader. It runs in the out folder, which the extraction above has
  // made.
  if (HaveProgram("uudecode")) {
    ASSERT_TRUE(testing::Run(folder / "out", "uudecode", {"-o", folder / "peer.bin",
                                                          folder / "made.uue"}));
    EXPECT_TRUE(ReadFile(folder / "peer.bin") == SampleBytes());
  }
}

// A UU file holds one file: what it would not hold is refused by name, and a
// coded file that exists keeps what it held.
TEST(UUAdapter, AnAddItCannotHoldWholeIsRefusedByName) {
  ScratchFolder folder;
  WriteFile(folder / "t.txt", "first");
  WriteFile(folder / "o.txt", "second");
  {
    // In a new archive the first file is stored and the second refused, so Add returns false
    // although t.txt can be listed afterwards.
    CodedEngine run;
    run.engine.NewArchive(folder / "two.uue");
    run.engine.AddFiles().Add(folder / "t.txt");
    run.engine.AddFiles().Add(folder / "o.txt");
    EXPECT_FALSE(run.engine.Add());
    EXPECT_NE(::testing::PrintToString(run.messages).find(folder / "o.txt"), std::string::npos)
        << ::testing::PrintToString(run.messages);
    run.Open(folder / "two.uue");
    EXPECT_EQ(run.Names(), std::vector<std::string>{"t.txt"});
  }
  {
    // Here the coded file already has its one member. The message must name both the archive and
    // the refused file, and the bytes must not change at all.
    EncodeTextFile(folder / "t.txt", folder / "held.uue", TextEncoding::kUU);
    const std::string before = ReadFile(folder / "held.uue");
    CodedEngine run;
    run.Open(folder / "held.uue");
    run.engine.AddFiles().Add(folder / "o.txt");
    EXPECT_FALSE(run.engine.Add());
    const std::string said = ::testing::PrintToString(run.messages);
    EXPECT_NE(said.find(folder / "held.uue"), std::string::npos) << said;
    EXPECT_NE(said.find(folder / "o.txt"), std::string::npos) << said;
    EXPECT_EQ(ReadFile(folder / "held.uue"), before);
  }
}

TEST(TextCodingAdapters, ListAndExtractTextMadeByPeers) {
  if (!HaveProgram("uuencode")) GTEST_SKIP() << "sharutils is not installed";
  ScratchFolder folder;
  WriteFile(folder / "src/peer.bin", SampleBytes());
  // uuencode writes to its standard output; a shell puts it into the file.
  ASSERT_TRUE(testing::Run(folder / "src", "sh", {"-c", "uuencode peer.bin peer.bin > ../p.uue"}));
  // With -m, uuencode writes Base64 under a begin-base64 header, which supplies the member's name.
  ASSERT_TRUE(
      testing::Run(folder / "src", "sh", {"-c", "uuencode -m peer.bin peer.bin > ../p.b64"}));
  for (const char* coded : {"p.uue", "p.b64"}) {
    CodedEngine run;
    run.Open(folder / coded);
    EXPECT_EQ(run.Names(), std::vector<std::string>{"peer.bin"}) << coded;
    // Each coded file gets its own target, so the second extraction never meets the first one's
    // peer.bin.
    EXPECT_TRUE(run.ExtractAllTo(folder / (std::string("out_") + coded + "/"))) << coded;
    EXPECT_TRUE(ReadFile(folder / (std::string("out_") + coded + "/peer.bin")) == SampleBytes())
        << coded;
  }
}

TEST(TextCodingAdapters, OnlyUUAdds) {
  ScratchFolder folder;
  WriteFile(folder / "src.bin", "x");
  for (const char* name : {"made.b64", "made.xxe"}) {
    CodedEngine run;
    run.engine.NewArchive(folder / name);
    run.engine.AddFiles().Add(folder / "src.bin");
    EXPECT_FALSE(run.engine.Add()) << name;
    // The refusal must not leave an empty archive behind either, although NewArchive was given
    // this name.
    EXPECT_FALSE(FileExists(folder / name)) << name;
    EXPECT_FALSE(run.messages.empty()) << name;
  }
}

}  // namespace
}  // namespace quarno::testing
