// The list views' smart comparison: texts that both read as dates or times
// compare by value, then texts that both read as numbers (the part before the
// first blank, so "9 KB" is 9), and everything else as strings.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/date_time.hpp"

namespace quarno {

// The number at the start of a text: with "." as decimal point, else with the
// locale's separators.
bool ReadSortNumber(std::string_view text, const TFormatSettings& fs, double& value);
// A date, a time or both, in the order of the locale's short date format.
bool ReadSortDateTime(std::string_view text, const TFormatSettings& fs, TDateTime& value);

// What a text reads as, worked out once so that sorting many rows does not
// read every text again for each comparison.
struct SortKey {
  bool is_date = false;
  bool is_number = false;
  double date = 0;
  double number = 0;
  std::string text;
};
SortKey MakeSortKey(std::string text, const TFormatSettings& fs);

// -1, 0 or 1.
int SmartCompare(const SortKey& a, const SortKey& b);
int SmartCompare(std::string_view a, std::string_view b, const TFormatSettings& fs);

}  // namespace quarno
