// The coders driven line by line the way the engine's text-encoding adapters
// drive them: listing stops at the reported name, extraction strips item codes
// and writes the rest, encoding feeds 45-byte blocks.
#include <gtest/gtest.h>

#include "formats/coders/base64_coder.hpp"
#include "formats/coders/uu_coder.hpp"
#include "platform/base/string_list.hpp"
#include "platform/base/strings.hpp"
#include "tests/formats/coders/coder_test_support.hpp"

namespace quarno {
namespace {

using coder_test::Code;
using coder_test::NoiseBytes;

std::vector<std::string> Lines(const std::string& text) {
  TStringList list;
  list.SetText(text);
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

// Listing: a line with "\r" at a time, finishing twice after each, until a
// name is reported.
std::string ListName(TEncCoder& decoder, const std::string& text) {
  for (const std::string& line : Lines(text)) {
    decoder.ProcessString(line + "\r");
    decoder.FinishInput();
    decoder.FinishInput();
    if (!decoder.FileName().empty()) break;
  }
  return decoder.FileName();
}

// Extraction after the header: each line with "\r\n", the item code cut off.
std::string ExtractAfterHeader(TEncCoder& decoder, const std::vector<std::string>& lines,
                               size_t first) {
  std::string written;
  for (size_t i = first; i < lines.size(); ++i) {
    std::string out = decoder.ProcessString(lines[i] + "\r\n");
    CutAtDelimiter(out, ";", true);
    written += out;
  }
  for (;;) {
    std::string out = decoder.FinishInput();
    CutAtDelimiter(out, ";", true);
    if (out.empty()) break;
    written += out;
  }
  return written;
}

// Encoding: blocks of 45 bytes, the buffer set to each block's length.
std::string EncodeInBlocks(TEncUUEncoder& encoder, const std::string& data) {
  std::string text = "table\r\n" + std::string(kUUTable.substr(0, 32)) + "\r\n" +
                     std::string(kUUTable.substr(32)) + "\r\n";
  for (size_t pos = 0;; pos += 45) {
    std::string block = data.substr(std::min(pos, data.size()), 45);
    encoder.SetBufferSize(static_cast<int>(block.size()));
    std::string out = encoder.ProcessString(block);
    CutAtDelimiter(out, ";", true);
    text += out;
    if (block.size() < 45) break;
  }
  std::string rest = encoder.FinishInput();
  CutAtDelimiter(rest, ";", true);
  return text + rest;
}

TEST(EngineFlow, UUEncodeListAndExtractLineByLine) {
  for (size_t size : {0, 10, 45, 90, 1000}) {
    const std::string data = NoiseBytes(size, static_cast<unsigned>(size) + 1);
    TEncUUEncoder encoder;
    encoder.SetFileName("data.bin");
    const std::string text = EncodeInBlocks(encoder, data);
    EXPECT_NE(text.find("\r\nbegin 644 data.bin\r\n"), std::string::npos);

    TEncUUDecoder lister;
    EXPECT_EQ(ListName(lister, "a note before the data\n" + text), "data.bin");

    // Extraction: the header line goes through first, then the rest.
    const std::vector<std::string> lines = Lines(text);
    size_t header = 0;
    while (UpperCase(lines[header]).rfind("BEGIN ", 0) != 0) ++header;
    TEncUUDecoder decoder;
    decoder.ProcessString(lines[header] + "\r");
    EXPECT_EQ(decoder.FileName(), "data.bin");
    EXPECT_EQ(ExtractAfterHeader(decoder, lines, header + 1), data) << size;
  }
}

TEST(EngineFlow, AnyPermissionIsListed) {
  TEncUUDecoder decoder;
  EXPECT_EQ(ListName(decoder, "begin 755 x.bin\n#86)C\n`\nend\n"), "x.bin");
  TEncUUDecoder none;
  EXPECT_EQ(ListName(none, "no header here\nnor here\n"), "");
}

TEST(EngineFlow, Base64ListAndExtractLineByLine) {
  const std::string data = NoiseBytes(500, 5);
  TEncBase64Encoder encoder;
  std::string body = Code(encoder, data);
  std::string text = "begin-base64 644 b.bin\n";
  for (size_t pos = 0; pos < body.size(); pos += 76) text += body.substr(pos, 76) + "\n";
  text += "====\n";

  TEncBase64Decoder lister;
  EXPECT_EQ(ListName(lister, text), "b.bin");

  const std::vector<std::string> lines = Lines(text);
  TEncBase64Decoder decoder;
  decoder.ProcessString(lines[0] + "\r");
  EXPECT_EQ(decoder.FileName(), "b.bin");
  EXPECT_EQ(ExtractAfterHeader(decoder, lines, 1), data);
}

}  // namespace
}  // namespace quarno
