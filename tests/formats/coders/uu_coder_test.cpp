#include "formats/coders/uu_coder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/formats/coders/coder_test_support.hpp"

namespace quarno {
namespace {

using coder_test::Code;
using coder_test::CodeInPieces;
using coder_test::Notifications;
using coder_test::NoiseBytes;
using ::testing::ElementsAre;

TEST(UUEncoder, WritesHeaderLinesCountLineAndEnd) {
  // The same lines the common command-line encoders write for this file.
  TEncUUEncoder uu;
  uu.SetFileName("h.txt");
  EXPECT_EQ(Code(uu, "hello world\n"), "begin 644 h.txt\r\n,:&5L;&\\@=V]R;&0*\r\n`\r\nend\r\n");

  TEncXXEncoder xx;
  xx.SetFileName("h.txt");
  EXPECT_EQ(Code(xx, "hello world\n"), "begin 644 h.txt\r\nAO4JgP4wURqxmP4E8\r\n+\r\nend\r\n");

  TEncUUEncoder empty;
  empty.SetFileName("e");
  empty.Permission = 600;
  EXPECT_EQ(Code(empty, ""), "begin 600 e\r\n`\r\nend\r\n");
}

TEST(UUEncoder, ZeroIsTheBackQuoteAndTheLastGroupIsPaddedNotOverRead) {
  TEncUUEncoder encoder;
  encoder.SetFileName("z");
  EXPECT_EQ(Code(encoder, std::string(3, '\0')), "begin 644 z\r\n#````\r\n`\r\nend\r\n");

  // One byte of a larger block: the bytes after it must not leak into the line.
  const std::string block = "A\xff\xff";
  TEncUUEncoder one;
  one.SetFileName("z");
  EXPECT_EQ(Code(one, std::string_view(block).substr(0, 1)), "begin 644 z\r\n!00``\r\n`\r\nend\r\n");
}

TEST(UUEncoder, TableBlockAndLineLengths) {
  TEncUUEncoder encoder;
  encoder.SetFileName("t");
  encoder.WriteTable = true;
  const std::string out = Code(encoder, NoiseBytes(200, 1));
  EXPECT_EQ(out.substr(0, 7), "table\r\n");
  EXPECT_EQ(out.substr(7, 34), std::string(kUUTable.substr(0, 32)) + "\r\n");
  // The default buffer makes lines of 61 bytes ("]"), the adapter's 45 ("M").
  EXPECT_NE(out.find("\r\n]"), std::string::npos);
  TEncUUEncoder lines45;
  lines45.SetBufferSize(45);
  const std::string out45 = Code(lines45, NoiseBytes(90, 1));
  EXPECT_EQ(out45.find("\r\nM"), out45.find("\r\n"));
}

TEST(UUDecoder, RoundTripsAnySizeInAnyPieces) {
  for (size_t size : {0, 1, 2, 3, 44, 45, 46, 61, 1000, 5000}) {
    const std::string plain = NoiseBytes(size, static_cast<unsigned>(size));
    for (bool xx : {false, true}) {
      std::unique_ptr<TEncUUEncoder> encoder =
          xx ? std::make_unique<TEncXXEncoder>() : std::make_unique<TEncUUEncoder>();
      encoder->SetFileName("f.bin");
      const std::string coded = Code(*encoder, plain);
      std::unique_ptr<TEncUUDecoder> decoder =
          xx ? std::make_unique<TEncXXDecoder>() : std::make_unique<TEncUUDecoder>();
      EXPECT_EQ(CodeInPieces(*decoder, coded, 7), plain) << size << (xx ? " xx" : " uu");
      EXPECT_EQ(decoder->FileName(), "f.bin");
      EXPECT_TRUE(decoder->Completed());
      EXPECT_THAT(Notifications(*decoder), ElementsAre("2;644", "1;f.bin"));
    }
  }
}

TEST(UUDecoder, BlankAndBackQuoteBothStandForZero) {
  for (const char* line : {"#````", "#    ", "# ` `"}) {
    TEncUUDecoder decoder;
    EXPECT_EQ(Code(decoder, std::string("begin 644 z\n") + line + "\n`\nend\n"), std::string(3, '\0'))
        << line;
  }
  // Old encoders also ended with a blank count line.
  TEncUUDecoder decoder;
  EXPECT_EQ(Code(decoder, "begin 644 z\n#86)C\n \nend\n"), "abc");
  EXPECT_THAT(Notifications(decoder), ElementsAre("2;644", "1;z"));
  // In XX a blank is no character of the table.
  TEncXXDecoder xx;
  EXPECT_THROW(Code(xx, "begin 644 z\n1    \n"), EIdTableNotFound);
}

TEST(UUDecoder, EveryLineIsCheckedAgainstItsLengthCharacter) {
  // "M" promises 45 bytes (60 characters); the line holds 4.
  TEncUUDecoder short_line;
  try {
    Code(short_line, "begin 644 z\nM86)C\n`\nend\n");
    ADD_FAILURE() << "a short line passed";
  } catch (const EIdException& e) {
    EXPECT_EQ(e.Message(), "Line 2 holds fewer characters than its length character says.");
  }
  // Characters beyond what the count needs are ignored (some encoders add a check character).
  TEncUUDecoder long_line;
  EXPECT_EQ(Code(long_line, "begin 644 z\n#86)C86)CXYZ" + std::string(100000, 'M') + "\n`\nend\n"), "abc");
  // A length or data character outside the table.
  TEncUUDecoder bad_count;
  EXPECT_THROW(Code(bad_count, "begin 644 z\n~86)C\n"), EIdTableNotFound);
  TEncUUDecoder bad_data;
  EXPECT_THROW(Code(bad_data, "begin 644 z\n#8a)C\n"), EIdTableNotFound);
}

TEST(UUDecoder, AcceptsAnyOctalModeInAnyCase) {
  const struct {
    const char* header;
    const char* permission;
    const char* name;
  } good[] = {
      {"begin 644 x.bin", "644", "x.bin"},       {"begin 755 x.bin", "755", "x.bin"},
      {"BEGIN 600 Upper.TXT", "600", "Upper.TXT"}, {"begin 44 x", "44", "x"},
      {"begin 4755 with blanks.txt  ", "4755", "with blanks.txt"},
  };
  for (const auto& g : good) {
    TEncUUDecoder decoder;
    EXPECT_EQ(Code(decoder, std::string(g.header) + "\r\n#86)C\r\n`\r\nend\r\n"), "abc") << g.header;
    EXPECT_EQ(decoder.Permission(), g.permission);
    EXPECT_EQ(decoder.FileName(), g.name);
  }
}

TEST(UUDecoder, BadHeadersReportTheirTexts) {
  const struct {
    const char* header;
    const char* message;
  } bad[] = {
      {"begin 6x4 x", "Privilege chars not numeric"},
      {"begin 648 x", "Privilege chars not numeric"},
      {"begin   ", "Not enough chars for three-digit Privilege"},
      {"begin 64444 x", "Too many chars for three-digit Privilege"},
  };
  for (const auto& b : bad) {
    TEncUUDecoder decoder;
    try {
      Code(decoder, std::string(b.header) + "\n");
      ADD_FAILURE() << b.header;
    } catch (const EIdException& e) {
      EXPECT_EQ(e.Message(), b.message) << b.header;
    }
  }
  // "begin-base64" and "beginning" are not UU headers: nothing is found.
  TEncUUDecoder other;
  EXPECT_EQ(Code(other, "begin-base64 644 x\nbeginning\n"), "");
  EXPECT_FALSE(other.HeaderFound());
}

TEST(UUDecoder, ReadsATableBeforeTheHeader) {
  // XX data behind a "table" block decodes with the UU decoder.
  TEncXXEncoder xx;
  xx.SetFileName("t.bin");
  xx.WriteTable = true;
  const std::string plain = NoiseBytes(500, 3);
  const std::string coded = Code(xx, plain);
  TEncUUDecoder decoder;
  EXPECT_EQ(CodeInPieces(decoder, "some note\r\n" + coded, 13), plain);
  EXPECT_EQ(decoder.CodingTable(), kXXTable);
}

TEST(UUDecoder, ReportsInputThatEndsEarly) {
  TEncUUDecoder table_only;
  EXPECT_EQ(Code(table_only, "TABLE\n"), "");
  EXPECT_THAT(Notifications(table_only), ElementsAre("3;No BEGIN statement followed a TABLE"));

  TEncUUDecoder no_end;
  EXPECT_EQ(Code(no_end, "begin 644 z\n#86)C\n"), "abc");
  EXPECT_THAT(Notifications(no_end),
              ElementsAre("2;644", "1;z", "3; Data ended without an END statment"));

  // A table that runs on without a header is refused before it grows.
  TEncUUDecoder endless;
  EXPECT_THROW(Code(endless, "table\n" + std::string(200, 'a') + "\n"), EIdException);
}

TEST(UUDecoder, WithoutCountZeroLineTheEndLineStillEnds) {
  TEncUUDecoder decoder;
  EXPECT_EQ(Code(decoder, "begin 644 z\n#86)C\nend\ngarbage after the end\n"), "abc");
  EXPECT_TRUE(decoder.Completed());
  EXPECT_THAT(Notifications(decoder), ElementsAre("2;644", "1;z"));
}

TEST(UUDecoder, LinesOfAnyLengthAreHandled) {
  // A very long note before the header is passed over.
  TEncUUDecoder note;
  EXPECT_EQ(Code(note, std::string(1 << 20, 'x') + "\nbegin 644 z\n#86)C\n`\nend\n"), "abc");
  // A header too long to be a file name is refused rather than cut.
  TEncUUDecoder header;
  EXPECT_THROW(Code(header, "begin 644 " + std::string(10000, 'n') + "\n"), EIdException);
  // A line without any line end to the end of the input.
  TEncUUDecoder endless;
  EXPECT_EQ(Code(endless, std::string(1 << 20, 'x')), "");
}

}  // namespace
}  // namespace quarno
