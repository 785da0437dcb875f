// The smart comparison of column texts: dates, then numbers, then strings.
#include <gtest/gtest.h>

#include "controls/furniture/smart_compare.hpp"

namespace quarno {
namespace {

TEST(SmartCompare, DatesThenNumbersThenStrings) {
  TFormatSettings us;  // m/d/yyyy, '.' decimal, ',' thousands
  TFormatSettings german = us;
  german.DateSeparator = '.';
  german.ShortDateFormat = "d.m.yyyy";
  german.DecimalSeparator = ',';
  german.ThousandSeparator = '.';
  struct Case {
    const char* a;
    const char* b;
    const TFormatSettings* fs;
    int want;
  } cases[] = {
      {"9 KB", "10 KB", &us, -1},
      {"10 KB", "9 KB", &us, 1},
      {"2.1.2000", "10.1.2000", &german, -1},
      {"31.12.1999", "1.1.2000", &german, -1},
      {"12/31/1999", "1/1/2000", &us, -1},
      {"1/2/2000 10:00", "1/2/2000 9:00", &us, 1},
      {"9:05", "10:00", &us, -1},
      {"1:00 PM", "11:00 AM", &us, 1},
      {"1,234.5", "999", &us, 1},
      {"1.234,5 KB", "999 KB", &german, 1},
      {"abc", "123", &us, 1},
      {"123", "abc", &us, -1},
      {"Apple", "apple", &us, -1},
      {"7", "7.0", &us, 0},
      // An impossible date is neither date nor number: plain string order.
      {"13/45/2000", "2/2/2000", &us, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SmartCompare(c.a, c.b, *c.fs), c.want) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace quarno
