/*
 * Checks the Base64 encoder and decoder, feeding text whole or in pieces and joining what comes
 * out. Both are driven the same way: ProcessString any number of times, then FinishInput once,
 * which gives out whatever was held back. The decoder takes bare data as well as data under a
 * "begin-base64" header; the header's mode and file name are kept in the decoder and also queued
 * as notifications. Errors in the data come as exceptions, a missing end mark only as a
 * notification.
 */
#include "formats/coders/base64_coder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/formats/coders/coder_test_support.hpp"

namespace quarno {
namespace {

using coder_test::Notifications;
using coder_test::NoiseBytes;
using coder_test::Code;
using coder_test::CodeInPieces;

struct Vector {
  const char* plain;
  const char* coded;
};
// The published test vectors of the Base64 rules.
const Vector kVectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                           {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                           {"foobar", "Zm9vYmFy"}};

TEST(Base64Encoder, MatchesTheStandardVectors) {
  for (const auto& v : kVectors) {
    TEncBase64Encoder encoder;
    EXPECT_EQ(Code(encoder, v.plain), v.coded) << v.plain;
  }
}

TEST(Base64Encoder, BufferSizesThatAreNoMultipleOfThreeGiveOneValidText) {
  // Each buffer's last one or two bytes are carried over, never read past nor
  // padded in the middle of the output.
  const std::string plain = NoiseBytes(10000, 7);
  TEncBase64Encoder reference;
  // A buffer of 3000 divides by three, so the reference never carries bytes between buffers.
  reference.SetBufferSize(3 * 1000);
  const std::string expected = Code(reference, plain);
  // 10000 bytes make 3334 groups, so 13336 characters. Only one byte is in the last group, which
  // gives two "=", the first at 13334.
  EXPECT_EQ(expected.size(), (plain.size() + 2) / 3 * 4);
  EXPECT_EQ(expected.find('='), expected.size() - 2);  // 10000 % 3 == 1
  for (int size : {1, 2, 4, 5, 4096}) {
    TEncBase64Encoder encoder;
    encoder.SetBufferSize(size);
    // Pieces of 777 bytes do not line up with the buffers, so a carried byte has to survive both a
    // full buffer and the end of a call.
    EXPECT_EQ(CodeInPieces(encoder, plain, 777), expected) << size;
  }
}

TEST(Base64Encoder, LineEndsOnlyAfterWholeBuffers) {
  TEncBase64Encoder encoder;
  const std::string out = Code(encoder, NoiseBytes(5000, 8));
  EXPECT_EQ(out.find_first_of("\r\n"), std::string::npos);

  TEncBase64Encoder with_line_ends;
  with_line_ends.AddLineEnd = true;
  const std::string lines = Code(with_line_ends, NoiseBytes(5000, 8));
  // 4096 bytes code to 1365 groups (one byte carried), then the rest.
  EXPECT_EQ(lines.find("\r\n"), 1365u * 4);
  // The carried byte and the remaining 904 make 905 bytes, coded as 302 groups in FinishInput, and
  // that last part gets its line end too.
  EXPECT_EQ(lines.substr(lines.size() - 2), "\r\n");
}

TEST(Base64Decoder, DecodesTheStandardVectorsInAnyPieces) {
  for (const auto& v : kVectors) {
    // Pieces of one character split every group, so the decoder has to hold unfinished groups
    // between calls.
    for (size_t piece : {1, 3, 100}) {
      TEncBase64Decoder decoder;
      EXPECT_EQ(CodeInPieces(decoder, std::string(v.coded) + "\n", piece), v.plain) << v.coded;
    }
  }
}

TEST(Base64Decoder, AcceptsEveryLineEndAndIgnoresBlanks) {
  for (const char* text : {"Zm9v\r\nYmFy\r\n", "Zm9v\nYmFy", "Zm9v\rYmFy\r", "Zm9v  \nYm Fy\t\n\n"}) {
    TEncBase64Decoder decoder;
    EXPECT_EQ(Code(decoder, text), "foobar") << text;
  }
  // A "\r\n" split between two calls is one line end: no empty line between.
  TEncBase64Decoder decoder;
  // "0;" is the item code for data, which the Code helpers cut off. The first line comes out at
  // the "\r" already, without waiting to see whether a "\n" follows.
  EXPECT_EQ(decoder.ProcessString("Zm9v\r"), "0;foo");
  EXPECT_EQ(decoder.ProcessString("\nYmFy\n"), "0;bar");
  EXPECT_EQ(decoder.FinishInput(), "");
}

TEST(Base64Decoder, ReadsTheBeginHeaderAndStopsAtTheEndMark) {
  TEncBase64Decoder decoder;
  const std::string text =
      "From: someone\r\nSubject: a file\r\n\r\n"
      "begin-base64 755 my file.bin\r\nZm9vYmFy\r\n====\r\nnot base64: after the end\r\n";
  // The last line holds characters outside the coding table, so this also shows that nothing after
  // "====" is decoded or raises an error.
  EXPECT_EQ(Code(decoder, text), "foobar");
  // The name is the rest of the line after the mode, spaces included.
  EXPECT_EQ(decoder.FileName(), "my file.bin");
  EXPECT_EQ(decoder.Permission(), "755");
  EXPECT_THAT(Notifications(decoder), ::testing::ElementsAre("2;755", "1;my file.bin"));
  EXPECT_TRUE(decoder.Completed());
}

TEST(Base64Decoder, WordsOfTextBeforeTheHeaderAreNotTakenForData) {
  // Lines of letters alone look like Base64; a word that makes no whole
  // groups is not taken for data when a header or other text follows it.
  const std::string wrapped = "Zm9vYmFyZm9vYmFyZm9vYmFyZm9vYmFyZm9vYmFyZm9vYmFyZm9v\nYmFy\n";
  // In "Zm9vYmF\nyZm9v" the first line has 7 characters, so its second group is completed by the
  // "y" of the next line. In "Zm9vYg==\nYmFy" the padding ends the data, and the line after it is
  // ignored.
  const std::string plain = "foobarfoobarfoobarfoobarfoobarfoobarfoobar";
  const struct {
    std::string text;
    std::string plain;
    std::string name;
  } cases[] = {
      {"Hello\nbegin-base64 644 a.txt\nZm9vYmFy\n====\n", "foobar", "a.txt"},
      {"Hi\r\n\r\nThanks\r\nbegin-base64 600 b.bin\r\nZm9v\r\n====\r\n", "foo", "b.bin"},
      {"Hello\nThe file:\nbegin-base64 644 c\nZm9v\n====\n", "foo", "c"},
      // Headerless data: whole, wrapped at a width that is no multiple of
      // four, or short and unpadded.
      {"Zm9vYmFy\n", "foobar", ""},
      {"Zm9vYmF\nyZm9v\n", "foobarfoo", ""},
      {wrapped, plain, ""},
      {"Zm9vYg\n\n", "foob", ""},
      {"Zm9vYg==\nYmFy\n", "foob", ""},
  };
  for (const auto& c : cases) {
    TEncBase64Decoder decoder;
    // Pieces of three bytes cut through words and the header line, so the choice between text and
    // data cannot rest on seeing a whole line in one call.
    EXPECT_EQ(CodeInPieces(decoder, c.text, 3), c.plain) << c.text;
    EXPECT_EQ(decoder.FileName(), c.name) << c.text;
  }
}

TEST(Base64Decoder, ReportsAHeaderFileCutBeforeItsEndMark) {
  // Cut after a whole group or inside one: the bytes there are, and the note.
  for (const auto& [text, plain] : {std::pair{"begin-base64 644 x\nZm9v\n", "foo"},
                                    std::pair{"begin-base64 644 x\nZm9vYg", "foob"},
                                    std::pair{"begin-base64 644 x\nZm9vYmE\r\n", "fooba"}}) {
    // "Zm9vYg" leaves two characters over and "Zm9vYmE" three; their bytes are still given out,
    // and the note is added after the mode and the name.
    TEncBase64Decoder decoder;
    EXPECT_EQ(Code(decoder, text), plain) << text;
    EXPECT_THAT(Notifications(decoder),
                ::testing::ElementsAre("2;644", "1;x", "3; Data ended without a \"====\" line"))
        << text;
  }
}

TEST(Base64Decoder, DecodesOneVeryLongLine) {
  // 300000 bytes code to 400000 characters with no line end, so the decoder gets a single line
  // spread over 80 calls.
  const std::string plain = NoiseBytes(300000, 9);
  TEncBase64Encoder encoder;
  const std::string coded = Code(encoder, plain);
  TEncBase64Decoder decoder;
  EXPECT_EQ(CodeInPieces(decoder, coded, 5000), plain);
}

TEST(Base64Decoder, BadInputRaisesAClearError) {
  // Lines are counted from 1 and the header counts as one. "Y=Fy" has its "=" where a group needs
  // a second character; "Ym=y" has it in an allowed place but goes on with data. "Zm9vY" leaves
  // one character, 6 bits, too few for a byte.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"Zm9v\nYm*y\n", "Character \"*\" (code 42) is not in the coding table in line 2."},
      {"begin-base64 644 x\nZm9v!\n", "Character \"!\" (code 33) is not in the coding table in line 2."},
      {"Zm9v\nY=Fy\n", "Misplaced \"=\" in the Base64 data in line 2."},
      {"Zm9v\nYm=y\n", "Base64 data after \"=\" in line 2."},
      {"Zm9vY", "The Base64 data ends in the middle of a group."},
      {"begin-base64 6x4 x\n", "Privilege chars not numeric"},
  };
  for (const auto& c : cases) {
    TEncBase64Decoder decoder;
    try {
      Code(decoder, c.text);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const EIdException& e) {
      EXPECT_EQ(e.Message(), c.message) << c.text;
    }
  }
  TEncBase64Decoder decoder;
  // The last byte is 0xFF, which is negative where char is signed, so it checks that such bytes
  // end in the table error too.
  EXPECT_THROW(Code(decoder, std::string("Zm9v\nYm\xff", 8)), EIdTableNotFound);
}

// Two characters carry 12 bits, enough for one byte, and three carry 18, enough for two; the spare
// bits are dropped. With no header there is no end mark to miss.
TEST(Base64Decoder, TwoOrThreeCharactersWithoutPaddingGiveTheirBytes) {
  TEncBase64Decoder two;
  EXPECT_EQ(Code(two, "Zm9vYg"), "foob");
  TEncBase64Decoder three;
  EXPECT_EQ(Code(three, "Zm9vYmE"), "fooba");
}

}  // namespace
}  // namespace quarno
