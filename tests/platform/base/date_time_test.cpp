/*
 * Pins the arithmetic of date-time values held as a double: whole days counted from 1899-12-30,
 * with the time of day as the fraction. Encoding and decoding are checked against each other
 * first, then the conversions to packed DOS dates, Unix seconds and formatted text, which share
 * that same double. The injected clock and the TZ variable are process-wide, so a test that
 * changes one resets it before it ends.
 */
#include "platform/base/date_time.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "platform/base/exceptions.hpp"

namespace quarno {
namespace {

struct Ymd {
  int y, m, d;
};

TEST(DateTimeEncode, KnownSerialNumbers) {
  struct Case {
    Ymd date;
    double serial;
  };
  // Day 0 is 1899-12-30, which makes 1900-01-01 day 2 and earlier dates negative. The last two
  // rows are the outer limits; years 0 and 10000 are refused further down.
  const Case cases[] = {
      {{1899, 12, 30}, 0},    {{1899, 12, 31}, 1},       {{1900, 1, 1}, 2},
      {{1899, 12, 29}, -1},   {{1970, 1, 1}, 25569},     {{1980, 1, 1}, 29221},
      {{2000, 2, 29}, 36585}, {{2000, 3, 1}, 36586},     {{2107, 12, 31}, 75971},
      {{1, 1, 1}, -693593},   {{9999, 12, 31}, 2958465},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(EncodeDate(c.date.y, c.date.m, c.date.d), c.serial) << c.serial;
    int y, m, d;
    DecodeDate(c.serial, y, m, d);
    EXPECT_EQ(y, c.date.y) << c.serial;
    EXPECT_EQ(m, c.date.m) << c.serial;
    EXPECT_EQ(d, c.date.d) << c.serial;
  }
}

TEST(DateTimeEncode, EveryDayOfALongRangeRoundTrips) {
  // Crosses century and 400-year leap rules (1900 not leap, 2000 leap, 2100 not).
  for (int serial = -800; serial < 80000; ++serial) {
    int y, m, d;
    DecodeDate(serial, y, m, d);
    // An assertion rather than an expectation, so a broken rule stops at the first bad day instead
    // of reporting up to 80800 of them.
    ASSERT_DOUBLE_EQ(EncodeDate(y, m, d), serial) << y << "-" << m << "-" << d;
  }
}

TEST(DateTimeEncode, InvalidPartsRaise) {
  const int bad_dates[][3] = {{0, 1, 1},     {10000, 1, 1}, {2001, 2, 29}, {1900, 2, 29},
                              {2000, 13, 1}, {2000, 0, 1},  {2000, 4, 31}, {2000, 1, 0}};
  for (const auto& b : bad_dates) EXPECT_THROW(EncodeDate(b[0], b[1], b[2]), EConvertError);
  EXPECT_NO_THROW(EncodeDate(2000, 2, 29));
  const int bad_times[][4] = {
      {24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
  for (const auto& b : bad_times) EXPECT_THROW(EncodeTime(b[0], b[1], b[2], b[3]), EConvertError);
  // The loop above already shows that this date raises, so only the message text is at stake here.
  try {
    EncodeDate(2001, 2, 29);
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid argument to date encode");
  }
}

TEST(DateTimeDecode, TimeOfDayAndNegativeValues) {
  struct Case {
    double value;
    Ymd date;
    int h, n, s, ms;
  };
  // The fraction counts forward even when the day is negative: -1.25 is day -1 plus 0.25, hence
  // 06:00 on 1899-12-29, and -0.5 decodes to the same noon as 0.5. In the rounding row 1e-10 of a
  // day is about 0.009 ms, which rounds up to 24:00 and carries into day 1.
  const Case cases[] = {
      {0.5, {1899, 12, 30}, 12, 0, 0, 0},
      {36526.75, {2000, 1, 1}, 18, 0, 0, 0},
      // Negative: whole days count back, the fraction is still a time of day.
      {-1.25, {1899, 12, 29}, 6, 0, 0, 0},
      {-0.5, {1899, 12, 30}, 12, 0, 0, 0},
      // Milliseconds are rounded before splitting: just short of midnight is midnight.
      {1.0 - 1e-10, {1899, 12, 31}, 0, 0, 0, 0},
      {EncodeTime(23, 59, 59, 999), {1899, 12, 30}, 23, 59, 59, 999},
  };
  for (const Case& c : cases) {
    int y, m, d, h, n, s, ms;
    DecodeDateTime(c.value, y, m, d, h, n, s, ms);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, ms}),
              (std::vector<int>{c.date.y, c.date.m, c.date.d, c.h, c.n, c.s, c.ms}))
        << c.value;
  }
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  // The day part is cut towards zero, not floored: -1.25 gives -1 rather than -2, and the time
  // stays positive.
  EXPECT_DOUBLE_EQ(DateOf(-1.25), -1);
  EXPECT_DOUBLE_EQ(TimeOf(-1.25), 0.25);
  int y, m, d;
  // Year 1 starts at -693593, so this value has no date; the parts add up to 0 and nothing is
  // thrown.
  DecodeDate(-700000, y, m, d);  // before year 1
  EXPECT_EQ(y + m + d, 0);
  // Days are numbered from Sunday as 1 to Saturday as 7, also for negative values: day -1 is a
  // Friday, 6.
  EXPECT_EQ(DayOfWeek(0), 7);                       // 1899-12-30, a Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 1)), 2);  // a Monday
  EXPECT_EQ(DayOfWeek(-1), 6);
}

TEST(DateTimeNow, UsesTheInjectedClock) {
  SetNowClock([] { return 45000.5; });
  EXPECT_DOUBLE_EQ(Now(), 45000.5);
  EXPECT_DOUBLE_EQ(Date(), 45000);
  EXPECT_DOUBLE_EQ(Time(), 0.5);
  // Null brings back the real clock; without this, later tests in the process would still see the
  // fixed time.
  SetNowClock(nullptr);
  EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
}

TEST(DosDateTime, PackingBothWays) {
  struct Case {
    TDateTime value;
    uint32_t packed;
  };
  // The high word is (year - 1980) << 9 | month << 5 | day, the low word hour << 11 | minute << 5
  // | second / 2. For 2024-06-15 08:30:44 that is 0x5800 + 0xC0 + 0xF = 0x58CF and 0x4000 + 0x3C0
  // + 0x16 = 0x43D6.
  const Case cases[] = {
      {EncodeDate(1980, 1, 1), 0x00210000},
      {EncodeDateTime(2000, 1, 1, 12, 0, 0, 0), 0x28216000},
      {EncodeDateTime(2107, 12, 31, 23, 59, 58, 0), 0xFF9FBF7D},
      {EncodeDateTime(2024, 6, 15, 8, 30, 44, 0), 0x58CF43D6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateTimeToFileDate(c.value), c.packed) << c.value;
    EXPECT_DOUBLE_EQ(FileDateToDateTime(c.packed), c.value) << std::hex << c.packed;
  }
  // Odd seconds and milliseconds round down to the 2-second step.
  EXPECT_EQ(DateTimeToFileDate(EncodeDateTime(2024, 6, 15, 8, 30, 45, 900)), 0x58CF43D6u);
  // The last moment the format can hold: 59.999 seconds must go down to field 29, since rounding
  // up would leave the range.
  EXPECT_EQ(DateTimeToFileDate(EncodeDateTime(2107, 12, 31, 23, 59, 59, 999)), 0xFF9FBF7Du);
  // Outside 1980..2107 there is no DOS date.
  EXPECT_EQ(DateTimeToFileDate(EncodeDateTime(1979, 12, 31, 23, 59, 59, 0)), 0u);
  // Zero can stand for "no date" because month 0 and day 0 never form a valid packed value.
  EXPECT_EQ(DateTimeToFileDate(EncodeDate(2108, 1, 1)), 0u);
}

TEST(DosDateTime, InvalidPackedValuesAreRefused) {
  struct Case {
    uint32_t packed;
    bool ok;
  };
  // The bit fields are wider than the values they hold: 4 bits let a month reach 15, 5 bits an
  // hour 31 and 6 bits a minute 63. A range check on each part is therefore needed, and the day
  // also depends on month and year.
  const Case cases[] = {
      {0x00000000, false},  // month 0 and day 0
      {0x00200000, false},  // day 0
      {0x01A10000, false},  // month 13
      {0x005E0000, false},  // 1980-02-30
      {0x005D0000, true},   // 1980-02-29 (leap year)
      {0x0021C000, false},  // hour 24
      {0x00210780, false},  // minute 60
      {0x0021001E, false},  // second field 30 = 60 seconds
      {0x0021001D, true},   // second field 29 = 58 seconds
  };
  for (const Case& c : cases) {
    // A marker value: a refused conversion must leave the caller's variable untouched.
    TDateTime v = -7;
    EXPECT_EQ(TryFileDateToDateTime(c.packed, v), c.ok) << std::hex << c.packed;
    if (!c.ok) {
      EXPECT_EQ(v, -7);
      EXPECT_THROW(FileDateToDateTime(c.packed), EConvertError);
    }
  }
}

// Sets TZ for one test and puts the old value back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    // Copied into a string before setenv runs, because the pointer from getenv may not outlive a
    // change to the variable.
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    // Makes the C library read TZ again; setting the variable alone need not affect later
    // conversions.
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Empty when TZ was not set at all, which differs from set to an empty text: the destructor then
  // removes the variable.
  std::optional<std::string> old_;
};

TEST(UnixTime, UtcConversions) {
  EXPECT_DOUBLE_EQ(UnixTimeToDateTimeUtc(0), 25569);
  EXPECT_DOUBLE_EQ(UnixTimeToDateTimeUtc(86400 + 43200), 25570.5);
  EXPECT_DOUBLE_EQ(UnixTimeToDateTimeUtc(-86400), 25568);
  EXPECT_EQ(DateTimeToUnixTimeUtc(EncodeDateTime(2000, 1, 1, 12, 0, 0, 0)), 946728000);
  // One second is not an exact binary fraction of a day, so this shows that the way back still
  // recovers the whole second.
  EXPECT_EQ(DateTimeToUnixTimeUtc(UnixTimeToDateTimeUtc(-1)), -1);
  // Before 1899-12-30 the value is negative; the time of day still comes back.
  const int64_t t = -2209161600LL - 86400 + 6 * 3600;  // 1899-12-29 06:00 UTC
  // 25569 days of 86400 seconds are 2209161600, so that many seconds before 1970 is day 0, and t
  // lies 18 hours earlier.
  EXPECT_DOUBLE_EQ(UnixTimeToDateTimeUtc(t), -1.25);
  EXPECT_EQ(DateTimeToUnixTimeUtc(-1.25), t);
}

TEST(UnixTime, LocalTimeFollowsTheZone) {
  {
    ScopedTimeZone tz("UTC0");
    EXPECT_DOUBLE_EQ(UnixTimeToDateTime(946728000), EncodeDateTime(2000, 1, 1, 12, 0, 0, 0));
  }
  {
    // Central Europe: UTC+1 in winter, UTC+2 in summer.
    ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
    // In a POSIX zone string the sign is reversed, so CET-1 lies east of UTC. Both instants are
    // 12:00 UTC, shown as 13:00 in January and 14:00 in July.
    EXPECT_DOUBLE_EQ(UnixTimeToDateTime(946728000), EncodeDateTime(2000, 1, 1, 13, 0, 0, 0));
    EXPECT_DOUBLE_EQ(UnixTimeToDateTime(962452800), EncodeDateTime(2000, 7, 1, 14, 0, 0, 0));
    // The local value carries no offset, so the way back must find the summer hour from the date
    // itself.
    EXPECT_EQ(DateTimeToUnixTime(EncodeDateTime(2000, 7, 1, 14, 0, 0, 0)), 962452800);
    EXPECT_EQ(DateTimeToUnixTime(EncodeDateTime(2000, 1, 1, 13, 0, 0, 0)), 946728000);
  }
}

TEST(FormatDateTime, Tokens) {
  const TFormatSettings fs;  // fixed defaults, whatever the machine's locale
  const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);  // a Tuesday
  struct Case {
    const char* format;
    const char* expected;
  };
  // The meaning of a letter depends on its neighbours: in "yyyy-mm-dd hh:mm" the first mm is the
  // month 03, the second the minutes 07. A twelve-hour marker also changes an hour that stands
  // before it, so "h:nn am/pm" turns 14 into 2 only by looking ahead. Quoted text is copied
  // without its quotes.
  const Case cases[] = {
      {"d/m/yy", "5/3/24"},
      {"dd/mm/yyyy", "05/03/2024"},
      {"ddd dddd", "Tue Tuesday"},
      {"mmm mmmm", "Mar March"},
      {"h:n:s", "14:7:9"},
      {"hh:nn:ss.zzz", "14:07:09.045"},
      {"hh:mm", "14:07"},  // m right after h is minutes
      {"yyyy-mm-dd hh:mm", "2024-03-05 14:07"},
      {"h:nn am/pm", "2:07 pm"},
      {"h:nn AM/PM", "2:07 PM"},
      {"h a/p", "2 p"},
      {"h:nn ampm", "2:07 PM"},
      {"ddddd", "3/5/2024"},
      {"dddddd", "Tuesday, March 5, 2024"},
      {"t", "2:07 PM"},
      {"tt", "2:07:09 PM"},
      {"c", "3/5/2024 2:07:09 PM"},
      {"\"Day\" d 'at' h", "Day 5 at 14"},
      {"'yyyy'", "yyyy"},
      {"YYYY.MM.DD", "2024.03.05"},  // letters in either case
      {"", "3/5/2024 2:07:09 PM"},   // empty means "c"
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.format, v, fs), c.expected) << c.format;
}

TEST(FormatDateTime, TwelveHourEdgesAndSettings) {
  const TFormatSettings fs;
  // On the twelve-hour clock hours 0 and 12 both show as 12; without a marker, hour 0 stays 00.
  EXPECT_EQ(FormatDateTime("h ampm", EncodeTime(0, 30, 0, 0), fs), "12 AM");
  EXPECT_EQ(FormatDateTime("h ampm", EncodeTime(12, 30, 0, 0), fs), "12 PM");
  EXPECT_EQ(FormatDateTime("hh", EncodeTime(0, 30, 0, 0), fs), "00");

  TFormatSettings german;
  // The slash and colon in a pattern are placeholders for these separators, so "dd/mm/yyyy" comes
  // out as 05.03.2024.
  german.DateSeparator = '.';
  german.TimeSeparator = '.';
  german.ShortDateFormat = "dd/mm/yyyy";
  german.LongTimeFormat = "hh:nn:ss";
  const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  EXPECT_EQ(DateTimeToStr(v, german), "05.03.2024 14.07.09");
  EXPECT_EQ(DateToStr(v, german), "05.03.2024");
  EXPECT_EQ(TimeToStr(v, german), "14.07.09");

  // Midnight exactly shows the date alone.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5), TFormatSettings{}), "3/5/2024");
  EXPECT_EQ(DateToStr(EncodeDate(1999, 12, 31), TFormatSettings{}), "12/31/1999");
  EXPECT_EQ(TimeToStr(EncodeTime(9, 5, 3, 0), TFormatSettings{}), "9:05:03 AM");
}

}  // namespace
}  // namespace quarno
