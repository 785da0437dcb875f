// The class library's date-time: a double counting days since 1899-12-30, the
// fraction being the time of day. Also DOS packed date-times, Unix file times and
// formatting through fixed, locale-independent settings.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace quarno {

using TDateTime = double;

// Days between 1899-12-30 and 1970-01-01.
inline constexpr double kUnixDateDelta = 25569.0;

// Raise EConvertError on an out-of-range part ("Invalid argument to date encode",
// "Invalid argument to time encode"). Years 1..9999.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value);

// As the class library treats negative values: the integer part is the day (counted
// back from 1899-12-30), the absolute fraction is the time of day, so -1.25 is
// 1899-12-29 06:00. Values outside years 1..9999 give year 0 month 0 day 0.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// The date part (whole days) and the time part (the fraction).
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// The current local date-time. Tests replace the clock; an empty function restores
// the system clock.
TDateTime Now();
TDateTime Date();
TDateTime Time();
void SetNowClock(std::function<TDateTime()> clock);

// --- DOS packed date-time: date in the high 16 bits, time in the low 16 ---------
// Seconds are stored halved, so odd seconds round down. A date outside years
// 1980..2107 gives 0 (no date), as the class library does.
uint32_t DateTimeToFileDate(TDateTime value);
// False (value untouched) when a field is out of range: month 0 or >12, day 0 or
// past the month's end, hour >23, minute >59, second field >29.
bool TryFileDateToDateTime(uint32_t file_date, TDateTime& value);
// Raises EConvertError "Invalid DOS date-time" on an invalid packed value.
TDateTime FileDateToDateTime(uint32_t file_date);

// --- Unix file times (the machine's local time zone) ---------------------------
TDateTime UnixTimeToDateTime(time_t t);
time_t DateTimeToUnixTime(TDateTime value);
// The same in UTC, without a time zone.
TDateTime UnixTimeToDateTimeUtc(int64_t t);
int64_t DateTimeToUnixTimeUtc(TDateTime value);

// --- formatting -------------------------------------------------------------------
// Fixed defaults (English names, US order), independent of the machine's locale:
// ShortDateFormat "m/d/yyyy", LongDateFormat "dddd, mmmm d, yyyy",
// ShortTimeFormat "h:nn AMPM", LongTimeFormat "h:nn:ss AMPM", separators '/' ':' '.'.
struct TFormatSettings {
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  std::string ShortDateFormat = "m/d/yyyy";
  std::string LongDateFormat = "dddd, mmmm d, yyyy";
  std::string ShortTimeFormat = "h:nn AMPM";
  std::string LongTimeFormat = "h:nn:ss AMPM";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string LongMonthNames[12] = {"January",   "February", "March",    "April",
                                    "May",       "June",     "July",     "August",
                                    "September", "October",  "November", "December"};
  std::string ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::string LongDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
};

// The settings used when none are passed. Fixed defaults; callers may change them.
TFormatSettings& DefaultFormatSettings();

// Tokens (letters case-insensitive): d dd ddd dddd ddddd (short date) dddddd (long
// date) m mm mmm mmmm (month, or minutes right after h/hh) yy yyyy h hh n nn s ss
// z zzz t (short time) tt (long time) am/pm a/p ampm c (short date + long time)
// '/' (DateSeparator) ':' (TimeSeparator), "..." and '...' literals.
std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings);
std::string FormatDateTime(std::string_view format, TDateTime value);

std::string DateToStr(TDateTime value, const TFormatSettings& settings);
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value, const TFormatSettings& settings);
std::string TimeToStr(TDateTime value);
// The date, then the time unless it is midnight exactly (as the class library does).
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings);
std::string DateTimeToStr(TDateTime value);

}  // namespace quarno
