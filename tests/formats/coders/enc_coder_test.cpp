/*
 * Checks the byte flow the text coders share: input collects in a buffer, coded data comes back as
 * one item with "0;" in front, and reports such as name and permission wait in a queue of their
 * own. ProcessString hands data in, FinishInput flushes what is left, and TakeNotification takes
 * one waiting report at a time. The last test looks coders up by name and direction.
 */
#include "formats/coders/enc_coder.hpp"

#include <gtest/gtest.h>

#include "formats/coders/coder_registry.hpp"
#include "formats/coders/uu_coder.hpp"

namespace quarno {
namespace {

TEST(CutAtDelimiter, SplitsAtTheFirstDelimiterAndKeepsBinaryRest) {
  // The length 8 is given because the text holds a zero byte; a bare literal would end at "0;ab;c"
  // and the binary part would not be tested.
  std::string item = std::string("0;ab;c\0d", 8);
  EXPECT_EQ(CutAtDelimiter(item, ";", false), "0");
  EXPECT_EQ(item.size(), 8u);
  EXPECT_EQ(CutAtDelimiter(item, ";", true), "0");
  EXPECT_EQ(item, std::string("ab;c\0d", 6));

  std::string none = "no delimiter";
  // With no delimiter the whole text is the item, so cutting it off leaves an empty string.
  EXPECT_EQ(CutAtDelimiter(none, ";", true), "no delimiter");
  EXPECT_EQ(none, "");
}

TEST(EncCoder, PassesBytesThroughAndCountsBothWays) {
  TEncCoder coder;
  coder.SetBufferSize(3);
  EXPECT_EQ(coder.ProcessString("abcd"), "0;abc");  // one full buffer; "d" waits
  EXPECT_EQ(coder.ProcessString(""), "");
  EXPECT_FALSE(coder.Completed());
  EXPECT_EQ(coder.FinishInput(), "0;d");
  EXPECT_TRUE(coder.Completed());
  EXPECT_EQ(coder.InputCount(), 4u);
  EXPECT_EQ(coder.OutputCount(), 4u);
}

TEST(EncCoder, DataIsJoinedAndNotificationsWaitApart) {
  TEncUUDecoder decoder;
  // "#" stands for 35 - 32 = 3 bytes, and "86)C" gives 24, 22, 9 and 35, the 24 bits of "abc".
  std::string out = decoder.ProcessString("begin 644 a.txt\r\n#86)C\r\n");
  EXPECT_EQ(out, "0;abc");
  EXPECT_EQ(decoder.TakeNotification(), "2;644");
  EXPECT_EQ(decoder.TakeNotification(), "1;a.txt");
  EXPECT_EQ(decoder.TakeNotification(), "");
  EXPECT_EQ(decoder.ProcessString("#86)C\r\n#86)C\r\n"), "0;abcabc");
}

TEST(EncCoder, DecodersTakeInputAtOnceEncodersWaitForAFullBuffer) {
  // A decoder's small buffer holds nothing back: a header line passed in
  // reports its name at once, a data line gives its bytes at once.
  TEncUUDecoder decoder;
  EXPECT_EQ(decoder.ProcessString("begin 644 a.txt\r"), "");
  EXPECT_EQ(decoder.FileName(), "a.txt");
  // The cut line "#86" stays in the decoder until the next call brings ")C".
  EXPECT_EQ(decoder.ProcessString("#86)C\r\n#86"), "0;abc");
  EXPECT_EQ(decoder.ProcessString(")C\r\n"), "0;abc");

  TEncUUEncoder encoder;
  encoder.SetFileName("a.txt");
  EXPECT_EQ(encoder.ProcessString("abc"), "");  // 61 bytes make a line
  EXPECT_EQ(encoder.FinishInput(), "0;begin 644 a.txt\r\n#86)C\r\n`\r\nend\r\n");

}

TEST(EncCoder, ResetEmptiesBufferAndQueue) {
  TEncCoder coder;
  coder.ProcessString("waits in the buffer");
  coder.Reset();
  EXPECT_EQ(coder.FinishInput(), "");
}

TEST(CoderRegistry, FindsEveryCoderByNameAndDirection) {
  const struct {
    const char* name;
    int direction;
    const char* class_name;
  } cases[] = {
      {"base64", kCoderEncoder, "TEncBase64Encoder"}, {"BASE64", kCoderDecoder, "TEncBase64Decoder"},
      {"x-uu", kCoderEncoder, "TEncUUEncoder"},       {"x-uu", kCoderDecoder, "TEncUUDecoder"},
      {"x-xx", kCoderEncoder, "TEncXXEncoder"},       {"x-xx", kCoderDecoder, "TEncXXDecoder"},
  };
  for (const auto& c : cases) {
    auto coder = CreateCoder(c.name, c.direction);
    ASSERT_NE(coder, nullptr) << c.name;
    bool found = false;
    for (const auto& entry : CoderRegistry())
      if (entry.class_name == c.class_name && entry.direction == c.direction) found = true;
    EXPECT_TRUE(found) << c.class_name;
  }
  EXPECT_NE(CreateCoder("application/octet-stream", kCoderDecoder), nullptr);
  EXPECT_EQ(CreateCoder("x-unknown", kCoderDecoder), nullptr);
  // The decoder made by name really is the XX one.
  auto xx = CreateCoder("x-xx", kCoderDecoder);
  // An XX decoder can be held as a TEncUUDecoder, so a pointer that is not null would not tell the
  // two apart.
  EXPECT_NE(dynamic_cast<TEncXXDecoder*>(xx.get()), nullptr);
}

}  // namespace
}  // namespace quarno
