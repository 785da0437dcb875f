/*
 * Converts date-times, held as days since 1899-12-30 with the time of day as fraction, to and from
 * calendar fields, DOS and Unix times, and formats them as text. Decoding goes through
 * ToTimeStamp, which rounds to whole milliseconds, and Compose joins a day and a time again; the
 * two must agree on how values before 1899-12-30 are written. Formatting decodes the value once
 * for each format string and then walks that string token by token. Shared state is the
 * replaceable clock behind Now, guarded by a mutex, and the default format settings.
 */
#include "platform/base/date_time.hpp"

#include <time.h>

#include <cctype>
#include <cmath>
#include <mutex>

#include "platform/base/exceptions.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

constexpr int64_t kMSecsPerDay = 86400000;
// Days from 0001-01-01 (day 1) to 1899-12-30.
constexpr int64_t kDateDelta = 693594;

// The second row is for leap years.
constexpr int kMonthDays[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// A date-time split the class library's way: milliseconds rounded first, then
// whole days (counted from 0001-01-01 = 1) and the time of day in milliseconds.
// For a negative value the day counts back and the fraction is still a time of day.
struct TimeStamp {
  int64_t date = 0;
  int64_t time = 0;
};

// Example: -1.25 is -108000000 ms; the sign is dropped, giving day -1 and 21600000 ms, so the
// result is 1899-12-29 06:00 and not a time counted backwards.
TimeStamp ToTimeStamp(TDateTime value) {
  TimeStamp ts;
  // The result keeps date 0, which DecodeDate reports as year, month and day 0. The limit also
  // keeps llround within range.
  if (!std::isfinite(value) || std::fabs(value) > 1e7) return ts;  // far outside 1..9999
  // Rounding before the split lets a fraction just short of midnight carry into the next day.
  int64_t ms = std::llround(value * static_cast<double>(kMSecsPerDay));
  if (ms < 0) {
    ms = -ms;
    ts.date = -(ms / kMSecsPerDay);
  } else {
    ts.date = ms / kMSecsPerDay;
  }
  ts.time = ms % kMSecsPerDay;
  ts.date += kDateDelta;
  return ts;
}

// The inverse of ToTimeStamp's split: `days` since 1899-12-30 plus a time of day.
TDateTime Compose(int64_t days, double day_fraction) {
  double d = static_cast<double>(days);
  // Before day 0 the fraction is subtracted: day -1 at 06:00 is -1.25. Adding would give -0.75,
  // which reads as day 0 at 18:00.
  return d >= 0 ? d + day_fraction : d - day_fraction;
}

// Empty until SetNowClock stores something. Hold ClockMutex while touching it.
std::function<TDateTime()>& Clock() {
  static std::function<TDateTime()> clock;
  return clock;
}
std::mutex& ClockMutex() {
  static std::mutex m;
  return m;
}

TDateTime SystemNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  TDateTime date;
  if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date)) return 0;
  int sec = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second shows as :59
  return Compose(static_cast<int64_t>(date), EncodeTime(local.tm_hour, local.tm_min, sec,
                                                        static_cast<int>(ts.tv_nsec / 1000000)));
}

}  // namespace

// 2000 is a leap year, 1900 is not.
bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  // Out of range gives 0 rather than reading outside the table.
  if (month < 1 || month > 12) return 0;
  return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  // On failure `value` is left as it was; TryEncodeTime does the same.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  int64_t days = day;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  int64_t y = year - 1;
  // Adds the days of all full years before this one. Check with 1899-12-30: it is day 364 of its
  // year, and 1898 full years give 692770 + 474 - 18 + 4, in total 693594, which is kDateDelta, so
  // the value is 0.
  days += y * 365 + y / 4 - y / 100 + y / 400;
  value = static_cast<double>(days - kDateDelta);
  return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    return false;
  // The 60LL makes the whole sum 64-bit. 18:00 gives 64800000 ms, which is 0.75 of a day.
  int64_t ms = ((hour * 60LL + min) * 60 + sec) * 1000 + msec;
  value = static_cast<double>(ms) / static_cast<double>(kMSecsPerDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime v;
  if (!TryEncodeDate(year, month, day, v)) throw EConvertError("Invalid argument to date encode");
  return v;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime v;
  if (!TryEncodeTime(hour, min, sec, msec, v))
    throw EConvertError("Invalid argument to time encode");
  return v;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  TDateTime date = EncodeDate(year, month, day);
  // Compose rather than a plain sum, so that dates before 1899-12-30 come out right.
  return Compose(static_cast<int64_t>(date), EncodeTime(hour, min, sec, msec));
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  // Zeros remain when the value has no date in years 1 to 9999; callers test for year 0.
  year = month = day = 0;
  TimeStamp ts = ToTimeStamp(value);
  if (ts.date <= 0) return;
  // Split the day number into 400-, 100-, 4- and 1-year periods.
  int64_t t = ts.date - 1;
  // The periods hold 146097, 36524, 1461 and 365 days. For 2000-12-31 t starts at 730484: four
  // 400-year periods leave 146096, c is 4 and is cut to 3, leaving 36524; 24 four-year periods
  // leave 1460, k is 4 and is cut to 3, leaving 365, the last day of 2000. Without the two cuts
  // the date would slip into the next year.
  int64_t y = 1;
  y += (t / 146097) * 400;
  t %= 146097;
  int64_t c = t / 36524;
  if (c == 4) c = 3;  // the last day of a 400-year period
  y += c * 100;
  t -= c * 36524;
  y += (t / 1461) * 4;
  t %= 1461;
  int64_t k = t / 365;
  if (k == 4) k = 3;  // the last day of a leap year
  y += k;
  t -= k * 365;
  if (y > 9999) return;
  int m = 1;
  // t is now a zero-based day within year y, so the loop ends by December.
  while (t >= DaysInMonth(static_cast<int>(y), m)) {
    t -= DaysInMonth(static_cast<int>(y), m);
    ++m;
  }
  year = static_cast<int>(y);
  month = m;
  day = static_cast<int>(t) + 1;
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
  // The time part is always below one day, so the hour stays within 0 to 23, for negative values
  // too.
  TimeStamp ts = ToTimeStamp(value);
  int64_t t = ts.time;
  msec = static_cast<int>(t % 1000);
  t /= 1000;
  sec = static_cast<int>(t % 60);
  t /= 60;
  min = static_cast<int>(t % 60);
  hour = static_cast<int>(t / 60);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec) {
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, min, sec, msec);
}

int DayOfWeek(TDateTime value) {
  int64_t d = ToTimeStamp(value).date;
  int64_t r = d % 7;
  // The remainder takes the sign of the day number, so days before year 1 are brought back to
  // 0..6. Sunday is 1: day 1 is a Monday and gives 2, and 1899-12-30 gives 7, a Saturday.
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

TDateTime DateOf(TDateTime value) {
  return static_cast<double>(ToTimeStamp(value).date - kDateDelta);
}

TDateTime TimeOf(TDateTime value) {
  // Never negative: -1.25 gives 0.25, while DateOf gives -1.
  return static_cast<double>(ToTimeStamp(value).time) / static_cast<double>(kMSecsPerDay);
}

TDateTime Now() {
  std::function<TDateTime()> clock;
  {
    std::lock_guard<std::mutex> lock(ClockMutex());
    // Copied under the mutex and called after it is freed, so a clock that itself calls Now or
    // SetNowClock does not deadlock.
    clock = Clock();
  }
  return clock ? clock() : SystemNow();
}

// Date and Time each read the clock anew, so a pair of calls around midnight may not belong
// together; split one Now() where both are needed.
TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

void SetNowClock(std::function<TDateTime()> clock) {
  std::lock_guard<std::mutex> lock(ClockMutex());
  // An empty function brings the system clock back.
  Clock() = std::move(clock);
}

// --- DOS packed date-time ---------------------------------------------------------

uint32_t DateTimeToFileDate(TDateTime value) {
  int year, month, day, hour, min, sec, msec;
  DecodeDateTime(value, year, month, day, hour, min, sec, msec);
  // Seven bits hold the year, 1980 + 0 to 127. Year 0 from a failed decode ends here too.
  if (year < 1980 || year > 2107) return 0;
  // 2024-03-15 10:20:31 packs as date 0x586F and time 0x528F. Seconds are stored halved, so it
  // reads back as 10:20:30.
  uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  uint32_t time = static_cast<uint32_t>((hour << 11) | (min << 5) | (sec / 2));
  return (date << 16) | time;
}

bool TryFileDateToDateTime(uint32_t file_date, TDateTime& value) {
  uint32_t date = file_date >> 16;
  uint32_t time = file_date & 0xFFFF;
  TDateTime d, t;
  // The bit fields can hold impossible values, such as month 0, day 0 or 62 seconds, and the
  // encoders reject them. A packed 0 fails on its month.
  if (!TryEncodeDate(static_cast<int>((date >> 9) + 1980), static_cast<int>((date >> 5) & 15),
                     static_cast<int>(date & 31), d))
    return false;
  if (!TryEncodeTime(static_cast<int>(time >> 11), static_cast<int>((time >> 5) & 63),
                     static_cast<int>((time & 31) * 2), 0, t))
    return false;
  value = d + t;  // always 1980 or later, so the fraction simply adds
  return true;
}

TDateTime FileDateToDateTime(uint32_t file_date) {
  TDateTime v;
  if (!TryFileDateToDateTime(file_date, v)) throw EConvertError("Invalid DOS date-time");
  return v;
}

// --- Unix times -------------------------------------------------------------------

TDateTime UnixTimeToDateTimeUtc(int64_t t) {
  int64_t days = t / 86400;
  int64_t secs = t % 86400;
  // Division rounds toward zero, so times before 1970 need a step back: -1 gives day 0 and -1
  // seconds, corrected to day -1 and 86399, that is 1969-12-31 23:59:59.
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  return Compose(days + static_cast<int64_t>(kUnixDateDelta), static_cast<double>(secs) / 86400.0);
}

int64_t DateTimeToUnixTimeUtc(TDateTime value) {
  TimeStamp ts = ToTimeStamp(value);
  int64_t days = ts.date - kDateDelta - static_cast<int64_t>(kUnixDateDelta);
  // The time counts forward even before 1970, so a plain sum works: day -1 with 86399 seconds
  // gives -1. Milliseconds are dropped.
  return days * 86400 + ts.time / 1000;
}

TDateTime UnixTimeToDateTime(time_t t) {
  tm local{};
  // localtime_r fails when the year does not fit its field; the UTC conversion then stands in.
  if (!localtime_r(&t, &local)) return UnixTimeToDateTimeUtc(t);
  TDateTime date;
  if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date)) return 0;
  int sec = local.tm_sec > 59 ? 59 : local.tm_sec;
  return Compose(static_cast<int64_t>(date), EncodeTime(local.tm_hour, local.tm_min, sec, 0));
}

time_t DateTimeToUnixTime(TDateTime value) {
  int year, month, day, hour, min, sec, msec;
  DecodeDateTime(value, year, month, day, hour, min, sec, msec);
  // Without calendar fields mktime has nothing to work on, so the day count is converted as UTC.
  if (year == 0) return static_cast<time_t>(DateTimeToUnixTimeUtc(value));
  tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = min;
  local.tm_sec = sec;
  local.tm_isdst = -1;  // let the zone rules decide
  return mktime(&local);
}

// --- formatting -------------------------------------------------------------------

TFormatSettings& DefaultFormatSettings() {
  // One object for the whole process, handed out by reference: a change shows in every later call
  // that names no settings.
  static TFormatSettings settings;
  return settings;
}

namespace {

void AppendNumber(std::string& out, int64_t value, int digits) {
  std::string s = std::to_string(value);
  // Pads but never cuts: 7 with two digits gives "07", 123 with one digit gives "123".
  if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
  out += s;
}

bool StartsWithNoCase(std::string_view s, size_t at, std::string_view what) {
  // `at` must not lie past the end of `s`, or the subtraction wraps.
  return s.size() - at >= what.size() && SameText(s.substr(at, what.size()), what);
}

// True when an am/pm marker follows (outside quotes), which turns h into 12-hour.
bool UsesTwelveHours(std::string_view f, size_t from) {
  char quote = 0;
  for (size_t i = from; i < f.size(); ++i) {
    char c = f[i];
    if (quote) {
      // A quote ends only at the same mark that opened it; one left open hides the rest of the
      // format, as it does in AppendFormat.
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (c == 'a' || c == 'A') {
      if (StartsWithNoCase(f, i, "am/pm") || StartsWithNoCase(f, i, "a/p") ||
          StartsWithNoCase(f, i, "ampm"))
        return true;
    }
  }
  return false;
}

// Appends to `out` and calls itself for tokens that stand for another format from the settings.
// Each case must move i forward, or the loop would never end.
void AppendFormat(std::string& out, std::string_view f, TDateTime value, const TFormatSettings& fs,
                  int level) {
  if (level > 2) return;  // nested "c", "ddddd", "t" stop here
  int year, month, day, hour, min, sec, msec;
  DecodeDateTime(value, year, month, day, hour, min, sec, msec);
  char last_token = ' ';
  size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    char token = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Takes the whole run of one letter in either case, so "yyYY" counts as 4, and leaves i behind
    // it.
    auto count_run = [&] {
      size_t n = 1;
      while (i + n < f.size() && std::toupper(static_cast<unsigned char>(f[i + n])) == token) ++n;
      i += n;
      return static_cast<int>(n);
    };
    switch (token) {
      case 'Y': {
        int n = count_run();
        if (n <= 2)
          AppendNumber(out, year % 100, 2);
        else
          AppendNumber(out, year, 4);
        break;
      }
      case 'M': {
        int n = count_run();
        // In "hh:mm" the colon does not reset last_token, so "mm" is minutes; in "hh:mm:ss mm" the
        // second one follows "s" and is the month. Three or more letters are always a month name.
        if (last_token == 'H' && n <= 2) {
          AppendNumber(out, min, n);
        } else if (n <= 2) {
          // The month is 0 when the date could not be decoded; names are then left out, while
          // numbers print zeros.
          AppendNumber(out, month, n);
        } else if (month >= 1 && month <= 12) {
          out += n == 3 ? fs.ShortMonthNames[month - 1] : fs.LongMonthNames[month - 1];
        }
        break;
      }
      case 'D': {
        int n = count_run();
        int dow = DayOfWeek(value);
        switch (n) {
          case 1:
          case 2:
            AppendNumber(out, day, n);
            break;
          case 3:
            // DayOfWeek starts at 1 for Sunday, so the name arrays must start with Sunday at index
            // 0.
            out += fs.ShortDayNames[dow - 1];
            break;
          case 4:
            out += fs.LongDayNames[dow - 1];
            break;
          case 5:
            AppendFormat(out, fs.ShortDateFormat, value, fs, level + 1);
            break;
          default:
            AppendFormat(out, fs.LongDateFormat, value, fs, level + 1);
            break;
        }
        break;
      }
      case 'H': {
        int n = count_run();
        int h = hour;
        // i is already past the hour letters, so only a marker later in the same format counts.
        // Hour 0 shows as 12, 12 stays and 13 becomes 1.
        if (UsesTwelveHours(f, i)) {
          if (h == 0)
            h = 12;
          else if (h > 12)
            h -= 12;
        }
        AppendNumber(out, h, n > 2 ? 2 : n);
        break;
      }
      case 'N': {
        int n = count_run();
        AppendNumber(out, min, n > 2 ? 2 : n);
        break;
      }
      case 'S': {
        int n = count_run();
        AppendNumber(out, sec, n > 2 ? 2 : n);
        break;
      }
      case 'Z': {
        int n = count_run();
        // A plain count of milliseconds, not a decimal fraction: 7 prints as "7" for "z" and "007"
        // for "zzz".
        AppendNumber(out, msec, n > 3 ? 3 : n);
        break;
      }
      case 'T': {
        int n = count_run();
        AppendFormat(out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, value, fs, level + 1);
        break;
      }
      case 'C': {
        count_run();
        AppendFormat(out, fs.ShortDateFormat, value, fs, level + 1);
        // At exactly midnight only the date is shown. Milliseconds alone do not bring the time
        // back.
        if (hour != 0 || min != 0 || sec != 0) {
          out += ' ';
          AppendFormat(out, fs.LongTimeFormat, value, fs, level + 1);
        }
        break;
      }
      case 'A': {
        bool pm = hour >= 12;
        if (StartsWithNoCase(f, i, "am/pm")) {
          // Keeps the letter case written in the format: "am/pm" or "AM/PM".
          out += pm ? f.substr(i + 3, 2) : f.substr(i, 2);
          i += 5;
        } else if (StartsWithNoCase(f, i, "a/p")) {
          out += pm ? f[i + 2] : f[i];
          i += 3;
        } else if (StartsWithNoCase(f, i, "ampm")) {
          // This spelling takes its words from the settings, unlike the two above, which copy
          // letters from the format.
          out += pm ? fs.TimePMString : fs.TimeAMString;
          i += 4;
        } else {
          // An "a" that starts no marker is ordinary text.
          out += c;
          ++i;
        }
        break;
      }
      case '/':
        out += fs.DateSeparator;
        ++i;
        break;
      case ':':
        out += fs.TimeSeparator;
        ++i;
        break;
      case '"':
      case '\'': {
        // Quoted text is copied as it stands, and an unclosed quote runs to the end. Doubling the
        // mark does not escape it: 'it''s' is two quoted pieces and gives its.
        size_t end = f.find(c, i + 1);
        if (end == std::string_view::npos) end = f.size();
        out += f.substr(i + 1, end - i - 1);
        i = end < f.size() ? end + 1 : end;
        break;
      }
      default:
        out += c;
        ++i;
        break;
    }
    // "m" right after "h" (separators in between allowed) means minutes.
    if (std::isalpha(static_cast<unsigned char>(c))) last_token = token;
  }
}

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings) {
  std::string out;
  // An empty format means "c", the short date followed by the long time.
  AppendFormat(out, format.empty() ? std::string_view("c") : format, value, settings, 0);
  return out;
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  return FormatDateTime(format, value, DefaultFormatSettings());
}

std::string DateToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime(settings.ShortDateFormat, value, settings);
}
std::string DateToStr(TDateTime value) { return DateToStr(value, DefaultFormatSettings()); }

std::string TimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime(settings.LongTimeFormat, value, settings);
}
std::string TimeToStr(TDateTime value) { return TimeToStr(value, DefaultFormatSettings()); }

std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("c", value, settings);
}
std::string DateTimeToStr(TDateTime value) { return DateTimeToStr(value, DefaultFormatSettings()); }

}  // namespace quarno
