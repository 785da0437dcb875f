/*
 * Decides how two list texts compare by first working out what each one reads as. MakeSortKey
 * tries a text both as a date or time and as a number, and keeps the results beside the text;
 * SmartCompare then uses the first kind both keys share, or else compares strings. The date path
 * goes from ReadSortDateTime, which looks at the separators, to ReadDate and ReadTime, which split
 * and check the fields. All of it follows the separators and formats in the TFormatSettings passed
 * in, so keys to be compared should be made with the same settings.
 */
#include "controls/furniture/smart_compare.hpp"

#include <cctype>
#include <vector>

#include "platform/base/strings.hpp"

namespace quarno {
namespace {

// Keeps small differences: two times 0.25 apart give 1 or -1, where a cast to int would give 0.
int Sign(double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

bool AllDigits(std::string_view s) {
  // Nine digits at most, so the largest value is 999999999, which fits an int and cannot make
  // std::stoi throw.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The parts are views into `s`, so the text behind it must outlive them. Neighbouring separators
// give an empty part, which AllDigits later refuses.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Day, month and year in the order the short date format names them.
bool ReadDate(std::string_view text, const TFormatSettings& fs, TDateTime& value) {
  const std::vector<std::string_view> parts = Split(text, fs.DateSeparator);
  if (parts.size() < 2 || parts.size() > 3) return false;
  std::string order;
  for (char c : fs.ShortDateFormat) {
    const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Each letter counts once, at its first place, so "dd/mm/yyyy" becomes "dmy". A format that
    // does not name all three falls back to "mdy".
    if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos) order += l;
  }
  if (order.size() != 3) order = "mdy";
  int year = 0, month = 0, day = 0;
  int current_year, unused_month, unused_day;
  DecodeDate(Date(), current_year, unused_month, unused_day);
  year = current_year;
  // Without a year the parts are the other two, in their order.
  if (parts.size() == 2) order.erase(order.find('y'), 1);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!AllDigits(parts[i])) return false;
    const int n = std::stoi(std::string(parts[i]));
    if (order[i] == 'd') day = n;
    if (order[i] == 'm') month = n;
    // Years of one or two digits pivot at 50: 49 is 2049 and 50 is 1950. Longer ones are taken as
    // written.
    if (order[i] == 'y') year = parts[i].size() <= 2 ? (n < 50 ? 2000 + n : 1900 + n) : n;
  }
  return TryEncodeDate(year, month, day, value);
}

bool ReadTime(std::string_view text, const TFormatSettings& fs, TDateTime& value) {
  std::string t = Trim(text);
  int add_hours = 0;
  bool twelve = false;
  // The locale's own marks are tried before the plain AM and PM, and an empty mark is skipped
  // because it would match the end of every text.
  for (const std::string& mark : {fs.TimeAMString, fs.TimePMString, std::string("AM"), std::string("PM")}) {
    if (!mark.empty() && t.size() > mark.size() &&
        SameText(std::string_view(t).substr(t.size() - mark.size()), mark)) {
      twelve = true;
      add_hours = (mark == fs.TimePMString || mark == "PM") ? 12 : 0;
      t = Trim(t.substr(0, t.size() - mark.size()));
      break;
    }
  }
  const std::vector<std::string_view> parts = Split(t, fs.TimeSeparator);
  if (parts.size() < 2 || parts.size() > 3) return false;
  int fields[3] = {0, 0, 0};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!AllDigits(parts[i])) return false;
    fields[i] = std::stoi(std::string(parts[i]));
  }
  if (twelve) {
    if (fields[0] < 1 || fields[0] > 12) return false;
    // The remainder turns hour 12 into 0 before the half-day is added: 12 AM gives 0, 12 PM gives
    // 12 and 3 PM gives 15.
    fields[0] = fields[0] % 12 + add_hours;
  }
  return TryEncodeTime(fields[0], fields[1], fields[2], 0, value);
}

}  // namespace

bool ReadSortNumber(std::string_view text, const TFormatSettings& fs, double& value) {
  const std::size_t blank = text.find(' ');
  const std::string_view head = blank == std::string_view::npos ? text : text.substr(0, blank);
  // The plain reading wins when it succeeds; the locale's separators are tried only after it
  // fails. With "." for thousands and "," for decimals, "1.234,5" fails here and is then read as
  // "1234.5".
  if (TryStrToFloat(head, value)) return true;
  std::string local;
  for (char c : head) {
    if (c == fs.ThousandSeparator) continue;
    local += c == fs.DecimalSeparator ? '.' : c;
  }
  return TryStrToFloat(local, value);
}

bool ReadSortDateTime(std::string_view text, const TFormatSettings& fs, TDateTime& value) {
  // One date separator in the middle is not enough, so "1/2" is not taken for a date.
  const std::size_t first = text.find(fs.DateSeparator);
  bool has_date = first != std::string_view::npos &&
                  (first + 1 == text.size() || text.find(fs.DateSeparator, first + 1) != std::string_view::npos);
  const bool has_time = text.find(fs.TimeSeparator) != std::string_view::npos;
  value = 0;
  if (has_date && has_time) {
    const std::string trimmed = Trim(text);
    // The first blank parts date from time; a later one stays with the time, so "1/2/2024 10:30
    // PM" splits into "1/2/2024" and "10:30 PM".
    const std::size_t blank = trimmed.find(' ');
    TDateTime date = 0, time = 0;
    if (blank == std::string::npos || !ReadDate(std::string_view(trimmed).substr(0, blank), fs, date) ||
        !ReadTime(std::string_view(trimmed).substr(blank + 1), fs, time)) {
      return false;
    }
    value = date + time;
    return true;
  }
  // The comma expression sets value back to 0 on failure, so a half-read date does not leak out.
  if (has_date) return ReadDate(Trim(text), fs, value) || (value = 0, false);
  if (has_time) return ReadTime(text, fs, value) || (value = 0, false);
  return false;
}

SortKey MakeSortKey(std::string text, const TFormatSettings& fs) {
  SortKey key;
  key.is_date = ReadSortDateTime(text, fs, key.date);
  key.is_number = ReadSortNumber(text, fs, key.number);
  // The text is moved last because both readers above still need it.
  key.text = std::move(text);
  return key;
}

// Both sides must share a kind: "9 KB" sorts before "10 KB" as numbers, but a date against a
// number compares as strings.
int SmartCompare(const SortKey& a, const SortKey& b) {
  if (a.is_date && b.is_date) return Sign(a.date - b.date);
  if (a.is_number && b.is_number) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
  const int c = AnsiCompareStr(a.text, b.text);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int SmartCompare(std::string_view a, std::string_view b, const TFormatSettings& fs) {
  return SmartCompare(MakeSortKey(std::string(a), fs), MakeSortKey(std::string(b), fs));
}

}  // namespace quarno
