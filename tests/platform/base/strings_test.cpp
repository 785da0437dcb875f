/*
 * Exercises string comparison, case mapping, trimming, number conversion, substrings, quoting and
 * Format, largely through tables of input and expected result. Letters above ASCII are single
 * bytes in code page 1252, which is why escapes such as \xE9 stand in the literals. The parsers
 * come in families: a Try form reports failure by its result, a Def form returns a fallback, and
 * the plain form raises EConvertError. Positions in strings count from 1.
 */
#include "platform/base/strings.hpp"

#include <gtest/gtest.h>

#include <clocale>

#include "platform/base/exceptions.hpp"

namespace quarno {
namespace {

TEST(StringsCompare, CaseInsensitiveOverAsciiAndWindows1252Letters) {
  struct Case {
    std::string a, b;
    int expected;
  };
  // In the last row 'a' folds to 'A' (0x41), which is below '_' (0x5F), hence -1. Folding to small
  // letters would compare 0x61 with 0x5F and turn the result round.
  const Case cases[] = {
      {"abc", "ABC", 0},
      {"abc", "abd", -1},
      {"abd", "ABC", 1},
      {"ab", "abc", -1},
      {"", "", 0},
      {"\xE9t\xE9", "\xC9T\xC9", 0},                // été / ÉTÉ
      {"\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F", 0},  // š œ ž ÿ / Š Œ Ž Ÿ
      {"\xF7", "\xD7", 1},                          // ÷ and × are not a case pair
      {"\xDF", "SS", 1},                            // ß has no 8-bit capital
      // Folding to capitals puts '_' after the letters, as the class library does.
      {"a", "_", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareText(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // Results are exactly -1, 0 or 1, so swapping the arguments must negate them, and a row is
    // needed in one direction only.
    EXPECT_EQ(CompareText(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    EXPECT_EQ(SameText(c.a, c.b), c.expected == 0);
  }
  // Compares plain byte values: 'a' is 0x61 and 'A' is 0x41, so the small letter is the greater.
  EXPECT_EQ(CompareStr("abc", "ABC"), 1);
  EXPECT_EQ(CompareStr("abc", "abc"), 0);
  // The length is given so that the NUL and the byte after it belong to the string; the difference
  // lies in that last byte.
  EXPECT_EQ(CompareStr(std::string("a\0b", 3), std::string("a\0c", 3)), -1);
}

TEST(StringsCase, AsciiVersusCodePageMapping) {
  const std::string mixed = "Caf\xE9 \xFF\x9A Zz1";
  // The plain functions map ASCII letters alone and leave 8-bit letters as they are.
  EXPECT_EQ(UpperCase(mixed), "CAF\xE9 \xFF\x9A ZZ1");
  EXPECT_EQ(LowerCase(mixed), "caf\xE9 \xFF\x9A zz1");
  EXPECT_EQ(AnsiUpperCase(mixed), "CAF\xC9 \x9F\x8A ZZ1");
  // 0xD7 is the multiplication sign and stays, although the capitals around it map to the byte
  // 0x20 higher, as 0xDE does to 0xFE.
  EXPECT_EQ(AnsiLowerCase("CAF\xC9 \x9F\x8A \xD7\xDE"), "caf\xE9 \xFF\x9A \xD7\xFE");
  // Every byte survives an upper/lower round trip when it is a letter pair.
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    char up = AnsiUpperChar(c);
    // Bytes without a separate capital are left out, as there is no pair to undo.
    if (up != c) {
      EXPECT_EQ(AnsiLowerChar(up), c) << b;
    }
  }
}

TEST(StringsTrim, RemovesControlsAndBlanksOnly) {
  EXPECT_EQ(Trim(" \t\r\n a b \x01"), "a b");
  EXPECT_EQ(TrimLeft("  a  "), "a  ");
  EXPECT_EQ(TrimRight("  a  "), "  a");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");  // 8-bit bytes are text, not blanks
}

TEST(StringsIntegers, ParsesDecimalAndHex) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  };
  // Leading blanks pass, a trailing one does not. Decimal input must fit the signed 32-bit range,
  // while hex may fill all 32 bits and is then read as signed. A sign may stand before hex too:
  // -$10 is -16.
  const Case cases[] = {
      {"0", true, 0},
      {"123", true, 123},
      {"-123", true, -123},
      {"+7", true, 7},
      {"  42", true, 42},
      {"$1F", true, 31},
      {"$ff", true, 255},
      {"0x10", true, 16},
      {"-$10", true, -16},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483648LL},
      {"$FFFFFFFF", true, -1},  // hex fills the 32 bits
      {"2147483648", false, 0},
      {"$100000000", false, 0},
      {"42 ", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"12a", false, 0},
      {"1.5", false, 0},
  };
  for (const Case& c : cases) {
    // No row expects this start value, so a call that reports success without storing a number is
    // noticed.
    int v = -999;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    // The fallback -5 is likewise not a value of the table, so it cannot be mistaken for a parsed
    // number.
    EXPECT_EQ(StrToIntDef(c.text, -5), c.ok ? c.value : -5) << c.text;
  }
}

TEST(StringsIntegers, SixtyFourBitRangeAndErrors) {
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(StrToInt64("4294967296"), 4294967296LL);
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  // One above INT64_MAX: the fallback is returned, not a wrapped value.
  EXPECT_EQ(StrToInt64Def("9223372036854775808", 3), 3);
  try {
    StrToInt("1x");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'1x' is not a valid integer value");
  }
  EXPECT_THROW(StrToInt64("99999999999999999999"), EConvertError);
}

TEST(StringsIntegers, ToText) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  // The second argument is the least number of digits, filled up with zeros on the left.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0xDEADBEEF, 8), "DEADBEEF");
  EXPECT_EQ(IntToHex(0x12345, 2), "12345");  // never truncates
  // The value is taken as 64 bits, so -1 gives sixteen digits; %x in Format gives eight for an int
  // -1.
  EXPECT_EQ(IntToHex(-1, 1), "FFFFFFFFFFFFFFFF");
}

TEST(StringsFloats, GeneralFormatWithPoint) {
  struct Case {
    double value;
    const char* text;
  };
  // At most 15 significant digits are shown, without trailing zeros. Exponent form is used for
  // 1E15 and 1E-5, while 1e14 and 0.0001 are still written out.
  const Case cases[] = {
      {0.0, "0"},         {1.5, "1.5"},         {-1.5, "-1.5"},
      {100.0, "100"},     {0.1, "0.1"},         {1.0 / 3, "0.333333333333333"},
      {0.0001, "0.0001"}, {0.00001, "1E-5"},    {1e14, "100000000000000"},
      {1e15, "1E15"},     {1.25e20, "1.25E20"}, {123456.789, "123456.789"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
  EXPECT_EQ(FloatToStrFixed(2.345, 1), "2.3");
  // The value rounds to zero, and a zero result carries no minus sign.
  EXPECT_EQ(FloatToStrFixed(-0.001, 2), "0.00");
  EXPECT_EQ(FloatToStrFixed(3, 0), "3");
}

TEST(StringsFloats, PictureFormats) {
  struct Case {
    const char* format;
    double value;
    const char* expected;
  };
  // A 0 prints a digit even where the number has none, a # only where there is one: 7 with 000
  // gives 007, 0.5 with #.## gives .5. Whole digits beyond the picture are kept, quoted text is
  // copied, and the minus goes before a quoted prefix.
  const Case cases[] = {
      {"##0.00", 1.5, "1.50"},
      {"##0.00", 0.004, "0.00"},
      {"##0.00", 999.995, "1000.00"},  // rounds half away from zero
      {"##0.00", -12.345, "-12.35"},
      {"###,###,###,##0", 1234567.4, "1,234,567"},
      {"###,###,###,##0", 999, "999"},
      {"#,##0", -1000, "-1,000"},
      {"0.0#", 2.5, "2.5"},
      {"0.0#", 2.456, "2.46"},
      {"000", 7, "007"},
      {"#.##", 0.5, ".5"},
      {"0 \"kb\"", 12, "12 kb"},
      {"\"$\"0.00", -1, "-$1.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format;
  // The last two arguments are the decimal sign, then the thousands sign. The picture itself still
  // uses '.' and ',' in their usual roles.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, ',', '.'), "1.234,50");
}

TEST(StringsFloats, ParsingIgnoresTheLocale) {
  // A locale with a decimal comma must not change the conversions.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the text returned here, and the name is
  // needed again at the end.
  std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // may be absent; then C stays

  EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
  // Blanks are allowed on both sides here, unlike in the integer parser, which refuses "42 ".
  EXPECT_DOUBLE_EQ(StrToFloat(" -2.5e3 "), -2500);
  EXPECT_DOUBLE_EQ(StrToFloat(".5"), 0.5);
  EXPECT_DOUBLE_EQ(StrToFloat("+3"), 3);
  EXPECT_EQ(FloatToStr(2.5), "2.5");
  EXPECT_EQ(Format("%.2f", {2.5}), "2.50");
  // The C function strtod would accept inf, nan and 0x10, so these rows hold the parser to plain
  // decimal numbers. "1e" lacks its exponent digits.
  for (const char* bad : {"", "1,5", "abc", "inf", "nan", "1.5x", "0x10", "--1", "1e"}) {
    double v;
    EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
  }
  try {
    StrToFloat("1,5");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'1,5' is not a valid floating point value");
  }
  EXPECT_DOUBLE_EQ(StrToFloatDef("x", 7.5), 7.5);

  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(StringsSubstrings, PosCopyAndReplace) {
  EXPECT_EQ(Pos("b", "abcb"), 2);
  EXPECT_EQ(Pos("x", "abc"), 0);
  EXPECT_EQ(Pos("", "abc"), 0);
  // The search begins at position 3, but the result still counts from the start of the text.
  EXPECT_EQ(PosEx("b", "abcb", 3), 4);
  EXPECT_EQ(PosEx("b", "abcb", 5), 0);

  EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
  // A start below 1 is taken as 1 with the count unchanged, giving "ab" and not "a".
  EXPECT_EQ(Copy("abc", 0, 2), "ab");
  EXPECT_EQ(Copy("abc", 3, 100), "c");
  EXPECT_EQ(Copy("abc", 4, 1), "");
  EXPECT_EQ(Copy("abc", 1, -1), "");

  EXPECT_EQ(StringReplace("a.b.c", ".", "\\", 0), "a\\b.c");
  EXPECT_EQ(StringReplace("a.b.c", ".", "\\", rfReplaceAll), "a\\b\\c");
  EXPECT_EQ(StringReplace("xabxAB", "ab", "-", rfReplaceAll), "x-xAB");
  EXPECT_EQ(StringReplace("xAbxaB", "ab", "-", rfReplaceAll | rfIgnoreCase), "x-x-");
  // Ignoring case covers 8-bit letters, so 0xC9 matches 0xE9 and both are replaced.
  EXPECT_EQ(StringReplace("\xC9t\xE9", "\xE9", "e", rfReplaceAll | rfIgnoreCase), "ete");
  EXPECT_EQ(StringReplace("aaa", "a", "aa", rfReplaceAll), "aaaaaa");  // no rescanning
  EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
}

TEST(StringsQuoting, QuoteAndDequote) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(AnsiQuotedStr("say \"hi\"", '"'), "\"say \"\"hi\"\"\"");

  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"'it''s'", "it's"},
      {"''", ""},
      {"plain", "plain"},  // not quoted: unchanged
      {"'open", "'open"},  // not closed: unchanged
      {"'a'tail", "a"},    // text after the closing quote is dropped
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AnsiDequotedStr(c.in, '\''), c.out) << c.in;
  // Dequoting must give the input back even when it looks quoted itself: 'x' becomes '''x''' and
  // returns as 'x'.
  for (std::string s : {"", "a", "it's", "''", "'x'"})
    EXPECT_EQ(AnsiDequotedStr(QuotedStr(s), '\''), s);
}

TEST(StringsFormat, SupportedSpecifiers) {
  struct Case {
    const char* format;
    std::vector<FormatArg> args;
    const char* expected;
  };
  // Width pads with blanks, on the left unless '-' is given. Precision is the least number of
  // digits for %d and %x, the decimals for %f (two by default) and the greatest length for %s. An
  // int -1 under %u is read as 32 bits, giving 4294967295.
  const Case cases[] = {
      {"%s has %d", {"a", 3}, "a has 3"},
      {"100%%", {}, "100%"},
      {"%5d|%-5d|", {42, 42}, "   42|42   |"},
      {"a%.2d", {7}, "a07"},
      {"%.3d", {-5}, "-005"},
      {"%u", {-1}, "4294967295"},
      {"%x %X", {255, 255}, "FF FF"},
      {"%.8x", {0xBEEF}, "0000BEEF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%f", {1.0}, "1.00"},
      {"%.3f", {2.0 / 3}, "0.667"},
      // Halves round away from zero, as the class library rounds.
      {"%.0f", {2.5}, "3"},
      {"%.0f", {-2.5}, "-3"},
      {"%.2f", {0.125}, "0.13"},
      {"%.2f", {999.995}, "1000.00"},
      {"%.2f", {0.0}, "0.00"},
      {"%.1f", {0.04}, "0.0"},
      {"%.0f", {1e20}, "100000000000000000000"},
      {"%8.2f|", {3.14159}, "    3.14|"},
      {"%-4s|%4s|", {"ab", "cd"}, "ab  |  cd|"},
      {"%.2s", {"abcdef"}, "ab"},
      {"%s", {'c'}, "c"},
      {"%d", {int64_t{1} << 40}, "1099511627776"},
      {"|%-10s|%10d|%5d%%|", {"n", 12345, 50}, "|n         |     12345|   50%|"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

TEST(StringsFormat, WrongOrMissingArgumentsRaise) {
  // Argument types are not converted: %f refuses the integer 3, and %s refuses a number. The other
  // rows lack an argument, use an unknown letter or end before the conversion letter.
  const std::pair<const char*, std::vector<FormatArg>> bad[] = {
      {"%d", {"text"}}, {"%s", {3}}, {"%f", {3}}, {"%d", {1.5}},
      {"%d %d", {1}},   {"%q", {1}}, {"50%", {}}, {"%5", {1}},
  };
  for (const auto& [format, args] : bad)
    EXPECT_THROW(Format(format, args), EConvertError) << format;
  try {
    Format("%d", {"x"});
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Format '%d' invalid or incompatible with argument");
  }
  // Extra arguments are ignored, as the class library does.
  EXPECT_EQ(Format("%d", {1, 2}), "1");
}

}  // namespace
}  // namespace quarno
