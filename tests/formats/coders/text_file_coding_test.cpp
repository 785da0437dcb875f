/*
 * Runs whole files through EncodeTextFile and DecodeTextFile in a scratch folder and looks at what
 * ends up on disk. Decoding takes the file name from the header, or from the fallback where there
 * is no header, and must keep the result inside the target folder. Several tests write a coded
 * text by hand, decode it into the target and check either the bytes written or that the refusal
 * left no file behind.
 */
#include "formats/coders/text_file_coding.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/streams.hpp"
#include "tests/formats/coders/coder_test_support.hpp"
#include "tests/support/scratch_folder.hpp"

namespace quarno {
namespace {

using coder_test::NoiseBytes;

class TextFileCodingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The target lies one level below the root, so a file written one folder too high lands where
    // CountFiles(root_) looks.
    target_ = JoinPath(root_, "target");
    ForceDirectories(target_);
  }

  std::string Write(const std::string& name, const std::string& data) const {
    std::string path = JoinPath(root_, name);
    TFileStream out(path, fmCreate);
    out.WriteBytes(data);
    return path;
  }
  static std::string Read(const std::string& path) {
    TFileStream in(path, fmOpenRead);
    return in.ReadBytes(in.Size());
  }
  // The names in the target folder and in the root beside it.
  int CountFiles(const std::string& folder) const {
    // Looks for fixed names instead of listing the folder, so the coded input in the root does not
    // count. A new case that could write under another name needs that name here, or the zero
    // checks prove nothing for it.
    int n = 0;
    for (const char* name : {"evil", "passwd", "x", "data.bin", "plain"})
      n += FileExists(JoinPath(folder, name));
    return n;
  }

  // root_ is set from scratch_, so scratch_ has to be declared before it.
  testing::ScratchFolder scratch_{"coders-test-"};
  std::string root_ = scratch_.Path();
  std::string target_;
};

TEST_F(TextFileCodingTest, EncodesAndDecodesEachEncodingThroughFiles) {
  const std::string plain = NoiseBytes(150000, 11);
  const std::string source = Write("data.bin", plain);
  for (TextEncoding encoding : {TextEncoding::kUU, TextEncoding::kXX, TextEncoding::kBase64}) {
    const std::string coded = JoinPath(root_, "coded.txt");
    EncodeTextFile(source, coded, encoding);
    // The fallback name serves Base64, which can come without a header; UU and XX carry the name
    // in their "begin" line.
    DecodedTextFile result = DecodeTextFile(coded, target_, encoding, "data.bin");
    EXPECT_EQ(result.name, "data.bin");
    EXPECT_EQ(result.path, JoinPath(target_, "data.bin"));
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(Read(result.path), plain);
    // Without this the next encoding could pass by reading the file this one left.
    DeleteFile(result.path);
  }
}

TEST_F(TextFileCodingTest, NamesFromHeadersStayInsideTheTargetFolder) {
  const struct {
    const char* header_name;
    const char* written;
  } cases[] = {
      {"../../evil", "evil"},
      {"sub/dir/x", "x"},
  };
  for (const auto& c : cases) {
    const std::string coded =
        Write("in.uue", std::string("begin 644 ") + c.header_name + "\n#86)C\n`\nend\n");
    DecodedTextFile result = DecodeTextFile(coded, target_, TextEncoding::kUU);
    // Only the last part of the header's name is kept: "sub/dir/x" is written as "x" and no folder
    // is made for the rest.
    EXPECT_EQ(result.path, JoinPath(target_, c.written)) << c.header_name;
    EXPECT_EQ(Read(result.path), "abc");
    DeleteFile(result.path);
  }
  EXPECT_EQ(CountFiles(root_), 0);

  // Absolute names and drive prefixes are refused, not re-rooted.
  for (const char* name : {"..", "sub/..", "", "/etc/passwd", "C:\\WINDOWS\\x"}) {
    const std::string coded = Write("in.uue", std::string("begin 644 ") + name + "\n#86)C\n`\nend\n");
    EXPECT_THROW(DecodeTextFile(coded, target_, TextEncoding::kUU), Exception) << name;
  }
  // Had "/etc/passwd" or the drive name been cut to its last part, "passwd" or "x" would show up
  // here.
  EXPECT_EQ(CountFiles(target_), 0);
  EXPECT_EQ(CountFiles(root_), 0);
}

TEST_F(TextFileCodingTest, ALinkInTheTargetIsNotFollowedOutside) {
  const std::string outside = Write("outside.txt", "keep me");
  // The link's own name is harmless and would pass a check of the name alone; the refusal has to
  // come from looking at what already lies in the target.
  std::filesystem::create_symlink(outside, JoinPath(target_, "link"));
  const std::string coded = Write("in.uue", "begin 644 link\n#86)C\n`\nend\n");
  EXPECT_THROW(DecodeTextFile(coded, target_, TextEncoding::kUU), EUnsafePath);
  EXPECT_EQ(Read(outside), "keep me");
}

TEST_F(TextFileCodingTest, BadOrCutDataRaisesAndLeavesNoFile) {
  const struct {
    TextEncoding encoding;
    const char* text;
  } cases[] = {
      {TextEncoding::kUU, "begin 644 x\nM86)C86)C\n"},            // line cut short
      {TextEncoding::kUU, "begin 644 x\n#86)C\n#8\x01)C\n"},     // bad character
      {TextEncoding::kXX, "begin 644 x\nhXYZ"},                   // file cut mid-line
      {TextEncoding::kBase64, "begin-base64 644 x\nZm9vY"},       // cut inside a group
      {TextEncoding::kUU, "no header at all\n"},
      {TextEncoding::kBase64, "Zm9v\n"},                          // no header, no fallback name
  };
  // In the first case "M" promises 45 bytes, which is 60 characters, and 8 follow. In the XX case
  // "h" is number 45 of its table and 3 characters follow. In the fourth "Zm9v" is a whole group,
  // but the "Y" after it stands alone.
  for (const auto& c : cases) {
    const std::string coded = Write("bad.txt", c.text);
    EXPECT_THROW(DecodeTextFile(coded, target_, c.encoding), EIdException) << c.text;
    EXPECT_FALSE(FileExists(JoinPath(target_, "x"))) << c.text;
  }
}

TEST_F(TextFileCodingTest, DataEndingWithoutEndLineIsWrittenWithAMessage) {
  // The data stops at the end of a whole line, so nothing is known to be lost and the file is
  // kept; a cut within a line raises instead.
  const std::string coded = Write("cut.uue", "begin 644 x\n#86)C\n");
  DecodedTextFile result = DecodeTextFile(coded, target_, TextEncoding::kUU);
  EXPECT_EQ(Read(result.path), "abc");
  ASSERT_EQ(result.messages.size(), 1u);
  // The blank in front belongs to the text; the item code "3;" that the decoder puts before it has
  // been taken off.
  EXPECT_EQ(result.messages[0], " Data ended without an END statment");
}

TEST_F(TextFileCodingTest, HeaderlessBase64UsesTheFallbackName) {
  const std::string coded = Write("plain.b64", "Zm9vYmFy\n");
  DecodedTextFile result = DecodeTextFile(coded, target_, TextEncoding::kBase64, "plain");
  EXPECT_EQ(result.name, "plain");
  EXPECT_EQ(Read(result.path), "foobar");
}

TEST_F(TextFileCodingTest, ReplacesAnExistingFile) {
  // The old file is longer than the new data: were it written over without being cut, 997 old
  // bytes would follow "abc".
  Write("target/x", std::string(1000, 'o'));
  const std::string coded = Write("in.uue", "begin 644 x\n#86)C\n`\nend\n");
  EXPECT_EQ(Read(DecodeTextFile(coded, target_, TextEncoding::kUU).path), "abc");
}

}  // namespace
}  // namespace quarno
