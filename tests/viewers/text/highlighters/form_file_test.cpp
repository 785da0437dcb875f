// The form-file loader: binary forms read into their text form, text forms
// loaded as they are, and malformed binary data refused with an error.
#include <cstdint>

#include <gtest/gtest.h>

#include "platform/base/exceptions.hpp"
#include "platform/base/string_list.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/test_files.hpp"
#include "viewers/text/highlighters/form_file.hpp"

namespace quarno {
namespace {

std::string S(std::string_view s) { return char(s.size()) + std::string(s); }
std::string I32(std::uint32_t v) {
  return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// A form with a child, one property of each kind, and a collection.
std::string SampleForm() {
  std::string f = "TPF0";
  f += S("TForm1") + S("Form1");
  f += S("Left") + "\x02" + char(-5);
  f += S("Width") + "\x03" + "\x10\x27";
  f += S("Tag") + "\x04" + I32(70000);
  f += S("Caption") + "\x06" + S("It's\r");
  f += S("Color") + "\x07" + S("clBtnFace");
  f += S("Visible") + "\x08";
  f += S("Scaled") + "\x09";
  f += S("Icon") + "\x0D";
  f += S("BorderIcons") + "\x0B" + S("biSystemMenu") + S("biMinimize") + '\0';
  f += S("Lines.Strings") + "\x01" + "\x06" + S("a") + "\x06" + S("b") + '\0';
  f += S("Data") + "\x0A" + I32(3) + "\x01\xAB\xFF";
  f += S("Hint") + "\x12" + I32(2) + std::string("h\0\xE9\0", 4);
  f += S("Ratio") + "\x05" + std::string("\0\0\0\0\0\0\0\xC0\xFF\x3F", 10);  // 1.5
  f += S("Columns") + "\x0E" + "\x01" + S("Width") + "\x02" + "\x40" + '\0' + "\x02\x07\x01" + '\0' + '\0';
  f += '\0';  // end of properties
  f += "\xF1" + S("TButton") + S("Button1") + S("Top") + "\x02\x08" + '\0' + '\0';
  f += '\0';  // end of children
  return f;
}

const char* const kSampleText =
    "object Form1: TForm1\n"
    "  Left = -5\n"
    "  Width = 10000\n"
    "  Tag = 70000\n"
    "  Caption = 'It''s'#13\n"
    "  Color = clBtnFace\n"
    "  Visible = False\n"
    "  Scaled = True\n"
    "  Icon = nil\n"
    "  BorderIcons = [biSystemMenu, biMinimize]\n"
    "  Lines.Strings = (\n"
    "    'a'\n"
    "    'b')\n"
    "  Data = {\n"
    "    01ABFF}\n"
    "  Hint = 'h\xC3\xA9'\n"
    "  Ratio = 1.5\n"
    "  Columns = <\n"
    "    item\n"
    "      Width = 64\n"
    "    end\n"
    "    item [7]\n"
    "    end>\n"
    "  inherited Button1: TButton\n"
    "    Top = 8\n"
    "  end\n"
    "end\n";

TEST(FormFile, BinaryFormReadsAsText) {
  EXPECT_TRUE(IsBinaryForm(SampleForm()));
  EXPECT_EQ(BinaryFormToText(SampleForm()), kSampleText);
  // Behind a resource header.
  const std::string wrapped = std::string("\xFF\x0A\x00", 3) + "FORM1" + '\0' + "\x30\x10" + I32(0) + SampleForm();
  EXPECT_EQ(BinaryFormToText(wrapped), kSampleText);
}

TEST(FormFile, MalformedDataThrows) {
  const std::string form = SampleForm();
  // Every truncation fails cleanly.
  for (std::size_t n = 0; n < form.size(); ++n) {
    EXPECT_THROW(BinaryFormToText(form.substr(0, n)), EReadError) << n;
  }
  std::string deep = "TPF0" + S("T") + S("a") + S("P");
  for (int i = 0; i < 1000; ++i) deep += '\x01';
  const std::string cases[] = {
      "TPF1",
      "TPF0" + S("T") + S("a") + S("P") + "\x63" + '\0' + '\0' + '\0',      // unknown value type
      "TPF0" + S("T") + S("a") + S("P") + "\x0C" + I32(0xFFFFFFF0u),        // length past the end
      "TPF0" + S("T") + S("a") + S("P") + "\x12" + I32(0x80000000u),        // wide length past the end
      "TPF0" + S("T") + S("a") + S("P") + "\x0E" + "\x06" + S("x"),         // collection without an item
      deep,
  };
  for (const std::string& c : cases) EXPECT_THROW(BinaryFormToText(c), EReadError);
}

TEST(FormFile, ByteStringsAndTextFormsReadAsTheWritersCodePage) {
  const testing::ScratchFolder dir("form-cp-");
  struct Case {
    const char* name;
    std::string stored;
    const char* line;  // the second line, in UTF-8
  };
  const std::string binary = "TPF0" + S("TForm1") + S("Form1");
  const Case cases[] = {
      // Byte strings: 0x80..0x9F are the code page's letters and signs.
      {"short.dfm", binary + S("Caption") + "\x06" + S("\x80 \x93q\x94 \xE9") + '\0' + '\0',
       "  Caption = '\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xC3\xA9'"},
      {"long.dfm", binary + S("Hint") + "\x0C" + I32(2) + "\x85\x99" + '\0' + '\0',
       "  Hint = '\xE2\x80\xA6\xE2\x84\xA2'"},
      // A byte the code page leaves unassigned is a control character: a code.
      {"unassigned.dfm", binary + S("Caption") + "\x06" + S("a\x81") + '\0' + '\0',
       "  Caption = 'a'#129"},
      // Text forms: windows-1252 unless the bytes are UTF-8.
      {"ansi.dfm", "object Form1: TForm1\r\n  Caption = 'Gr\xFC\xDF" "e \x80'\r\nend\r\n",
       "  Caption = 'Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC'"},
      {"utf8.dfm", "object Form1: TForm1\n  Caption = 'Gr\xC3\xBC\xC3\x9F" "e'\nend\n",
       "  Caption = 'Gr\xC3\xBC\xC3\x9F" "e'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteFile(dir / c.name, c.stored);
    TStringList lines;
    bool was_text = false;
    LoadFormFileToStrings(dir / c.name, lines, was_text);
    ASSERT_GE(lines.Count(), 2);
    EXPECT_EQ(lines[1], c.line);
  }
}

TEST(FormFile, LoadsEitherStoredForm) {
  const testing::ScratchFolder dir("form-file-");
  const auto write = [&](const char* name, const std::string& bytes) {
    testing::WriteFile(dir / name, bytes);
    return dir / name;
  };
  TStringList lines;
  bool was_text = true;
  LoadFormFileToStrings(write("binary.dfm", SampleForm()), lines, was_text);
  EXPECT_FALSE(was_text);
  ASSERT_EQ(lines.Count(), 27);
  EXPECT_EQ(lines[0], "object Form1: TForm1");
  LoadFormFileToStrings(write("text.dfm", "object A: TA\r\nend\r\n"), lines, was_text);
  EXPECT_TRUE(was_text);
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines[1], "end");
  EXPECT_THROW(LoadFormFileToStrings(write("bad.dfm", "TPF0\x05"), lines, was_text), EReadError);
  EXPECT_THROW(LoadFormFileToStrings(dir / "missing.dfm", lines, was_text), EStreamError);
}

}  // namespace
}  // namespace quarno
