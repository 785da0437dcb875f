/*
 * Turns numbers into text and back, compares and case-folds strings, cuts, replaces and quotes
 * them, and fills % formats. The public functions are mostly thin layers over a few internal
 * helpers: ParseInteger serves the integer conversions, FixedText serves FloatToStrFixed,
 * FormatFloat and %f, and UpperByte serves the case-blind comparisons and searches. Text is
 * handled byte by byte as windows-1252, so folding never changes a length or a position. No state
 * is kept between calls. Parsers come in three forms: Try returns false and leaves its output
 * alone, the plain form raises EConvertError, and Def returns the fallback.
 */
#include "platform/base/strings.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/base/exceptions.hpp"

namespace quarno {

namespace {

// windows-1252 upper/lower pairs beyond ASCII: Š/š Œ/œ Ž/ž Ÿ/ÿ and À..Þ/à..þ
// without ×/÷. ß and µ have no 8-bit partner and stay as they are.
unsigned char UpperByte(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 0x80) return c;
  switch (c) {
    case 0x9A:
      return 0x8A;
    case 0x9C:
      return 0x8C;
    case 0x9E:
      return 0x8E;
    // This pair does not sit 32 apart like its neighbours: 0xFF - 32 would give 0xDF, which is ß.
    // It therefore needs its own case, and the range test below stops at 0xFE.
    case 0xFF:
      return 0x9F;
    default:
      break;
  }
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}

// Mirror of UpperByte over the same pairs. A pair changed in one has to be changed in the other,
// or upper-casing and then lower-casing a letter no longer returns to the same byte.
unsigned char LowerByte(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0x80) return c;
  switch (c) {
    case 0x8A:
      return 0x9A;
    case 0x8C:
      return 0x9C;
    case 0x8E:
      return 0x9E;
    case 0x9F:
      return 0xFF;
    default:
      break;
  }
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

// string_view::compare promises only the sign of its result, so this narrows it to exactly -1, 0
// or 1, the same values CompareText returns.
int Sign(int v) { return (v > 0) - (v < 0); }

// The noreturn mark matters to callers such as StrToInt, which declare their result uninitialised
// and read it only if this was not reached.
[[noreturn]] void ThrowInvalidInteger(std::string_view s) {
  throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
}

[[noreturn]] void ThrowInvalidFloat(std::string_view s) {
  throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
}

// Parses like the class library's Val: leading blanks, sign, decimal digits or
// "$"/"0x"/"x" and hex digits, nothing after. `hex_mask` is the full width a hex
// number may fill (it then wraps into the signed range).
bool ParseInteger(std::string_view s, int64_t min, int64_t max, uint64_t hex_mask, int64_t& out) {
  // Only the space character is skipped here; a tab, or a blank after the sign or the digits,
  // makes the parse fail. The output is written on the last step alone, so a caller's variable
  // survives every failure.
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Rejects text with no digits at all: empty, blanks only, a lone sign, or a bare prefix such as
  // "$" or "0x".
  if (i >= s.size()) return false;
  uint64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    unsigned base = hex ? 16 : 10;
    // The decimal limit is one above max because the negative range reaches one further. The
    // digits of -2147483648 must get through the loop; the sign decides afterwards whether that
    // magnitude is allowed.
    uint64_t limit = hex ? hex_mask : static_cast<uint64_t>(max) + 1;
    // Tests before multiplying, so magnitude cannot overflow. With limit 2147483648 and last digit
    // 8, (limit - 8) / 10 is 214748364, so 2147483648 passes, while a last digit 9 gives 214748363
    // and is refused. Leading zeros cost nothing because the value is limited, not the digit
    // count.
    if (magnitude > (limit - digit) / base) return false;
    magnitude = magnitude * base + digit;
  }
  int64_t value;
  if (hex) {
    // Fill the width, then read the top bit as the sign (e.g. $FFFFFFFF = -1).
    uint64_t sign_bit = (hex_mask >> 1) + 1;
    // ORing in ~hex_mask extends the sign to 64 bits. For the 32-bit mask, $80000000 becomes
    // -2147483648 and $7FFFFFFF stays positive; for the 64-bit mask ~hex_mask is zero and the bits
    // are already complete.
    if (magnitude & sign_bit)
      value = static_cast<int64_t>(magnitude | ~hex_mask);
    else
      value = static_cast<int64_t>(magnitude);
    if (negative) {
      // The lowest value has no positive counterpart in the range, so "-$80000000" is refused for
      // 32 bits. "-$FFFFFFFF" is accepted and gives 1, the negation of -1.
      if (value == min) return false;
      value = -value;
    }
  } else {
    if (negative) {
      if (magnitude > static_cast<uint64_t>(max) + 1) return false;
      // The magnitude max + 1 is mapped straight to min, since for 64 bits it does not fit a
      // signed value and could not be negated after a cast.
      value = magnitude == static_cast<uint64_t>(max) + 1 ? min : -static_cast<int64_t>(magnitude);
    } else {
      if (magnitude > static_cast<uint64_t>(max)) return false;
      value = static_cast<int64_t>(magnitude);
    }
  }
  if (value < min || value > max) return false;
  out = value;
  return true;
}

// `digits` is a minimum width: longer values are never cut, and zero or a negative width adds no
// padding.
std::string ToHex(uint64_t value, int digits, bool upper) {
  const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Written from the end of a buffer (16 digits hold any value), then padded.
  char buffer[16];
  char* start = buffer + sizeof buffer;
  // The body runs before the test so that zero still yields one digit, "0".
  do {
    *--start = alphabet[value & 0xF];
    value >>= 4;
  } while (value != 0);
  const size_t used = static_cast<size_t>(buffer + sizeof buffer - start);
  const size_t pad = digits > static_cast<int>(used) ? static_cast<size_t>(digits) - used : 0;
  std::string out(pad, '0');
  out.append(start, used);
  return out;
}

// Fixed notation rounded the class library's way: the value is taken to 18
// significant digits, then halves round away from zero (2.5 -> "3", 0.125 -> "0.13").
std::string FixedText(double value, int decimals) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  bool negative = std::signbit(value);
  double magnitude = std::fabs(value);
  std::string digits;  // significant digits; value = 0.digits * 10^point
  int point = 0;
  if (magnitude != 0) {
    char buf[64];
    // Precision 17 counts the digits after the point, which with the leading one makes 18. The
    // text looks like d.ddde+xx, so the digits are joined around the point and the exponent is
    // raised by one to suit the 0.digits form: 2.5 gives digits "25000..." and point 1.
    auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 17);
    std::string sci(buf, r.ptr);
    size_t e_pos = sci.find('e');
    digits = sci.substr(0, 1) + sci.substr(2, e_pos - 2);
    point = std::atoi(sci.c_str() + e_pos + 1) + 1;
  }
  // May be zero or negative. With 0 decimals, 0.6 has point 0 and keep 0: its first digit still
  // decides the rounding and the result is "1". With 0.001, point is -2 and keep is negative, so
  // nothing can round up and the digits are dropped.
  int keep = point + decimals;  // digits left after rounding
  if (keep < 0) {
    digits.clear();
  } else if (keep < static_cast<int>(digits.size())) {
    bool round_up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (round_up) {
      // Carries through trailing nines. 9.99 to one decimal keeps "99" and rounds up: both turn to
      // 0, a 1 goes in front and point moves from 1 to 2, giving "10.0".
      int k = keep - 1;
      while (k >= 0 && digits[static_cast<size_t>(k)] == '9')
        digits[static_cast<size_t>(k--)] = '0';
      if (k >= 0) {
        ++digits[static_cast<size_t>(k)];
      } else {
        digits.insert(digits.begin(), '1');
        ++point;
      }
    }
  }
  // Lay the digits out around the point.
  std::string int_part, frac_part;
  // Positions outside the stored digits read as zero, both past the end for large values and, in
  // the next loop, before the start for small ones: 0.05 has point -1, so its first decimal is
  // filled with 0.
  for (int pos = 0; pos < point; ++pos)
    int_part += pos < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(pos)] : '0';
  if (int_part.empty()) int_part = "0";
  for (int pos = point; pos < point + decimals; ++pos)
    frac_part +=
        pos >= 0 && pos < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(pos)] : '0';
  std::string out = int_part;
  if (decimals > 0) out += "." + frac_part;
  // "-0.00" reads as a negative number; the class library writes "0.00".
  if (negative && out.find_first_not_of("0.") != std::string::npos) out.insert(0, "-");
  return out;
}

}  // namespace

// --- comparison ---------------------------------------------------------------

int CompareStr(std::string_view a, std::string_view b) { return Sign(a.compare(b)); }

// Compares folded bytes as unsigned values, not by language rules. Folding to upper case affects
// the order as well: '_' (0x5F) sorts after every ASCII letter, whereas folding to lower case
// would put it before them. When one string is a prefix of the other, the shorter comes first.
int CompareText(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = UpperByte(static_cast<unsigned char>(a[i]));
    unsigned char cb = UpperByte(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

int AnsiCompareText(std::string_view a, std::string_view b) { return CompareText(a, b); }
bool AnsiSameText(std::string_view a, std::string_view b) { return SameText(a, b); }
int AnsiCompareStr(std::string_view a, std::string_view b) { return CompareStr(a, b); }

// --- case ----------------------------------------------------------------------

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// Changes ASCII letters only, like UpperCase; accented bytes pass through unchanged. AnsiLowerCase
// is the one that folds those too.
std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

char AnsiUpperChar(char c) { return static_cast<char>(UpperByte(static_cast<unsigned char>(c))); }
char AnsiLowerChar(char c) { return static_cast<char>(LowerByte(static_cast<unsigned char>(c))); }

std::string AnsiUpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AnsiUpperChar(c);
  return out;
}

std::string AnsiLowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AnsiLowerChar(c);
  return out;
}

// --- trimming ------------------------------------------------------------------

namespace {
// The cast is needed where char is signed: without it, accented bytes from 0x80 up would be
// negative and be trimmed as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

// The temporary from TrimRight lives until the whole expression ends, so TrimLeft may view it
// while building its own copy.
std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

// --- integers --------------------------------------------------------------------

std::string IntToStr(int64_t value) { return std::to_string(value); }

// Negative values are shown at the full 64-bit width, so -1 gives sixteen F digits. Format's %x
// shows the same value with eight, because it goes through UnsignedView.
std::string IntToHex(int64_t value, int digits) {
  return ToHex(static_cast<uint64_t>(value), digits, true);
}

bool TryStrToInt64(std::string_view s, int64_t& value) {
  return ParseInteger(s, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                      ~uint64_t{0}, value);
}

bool TryStrToInt(std::string_view s, int& value) {
  int64_t v;
  if (!ParseInteger(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                    0xFFFFFFFFu, v))
    return false;
  value = static_cast<int>(v);
  return true;
}

int StrToInt(std::string_view s) {
  int v;
  if (!TryStrToInt(s, v)) ThrowInvalidInteger(s);
  return v;
}

int64_t StrToInt64(std::string_view s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) ThrowInvalidInteger(s);
  return v;
}

int StrToIntDef(std::string_view s, int fallback) {
  int v;
  return TryStrToInt(s, v) ? v : fallback;
}

int64_t StrToInt64Def(std::string_view s, int64_t fallback) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : fallback;
}

// --- floating point --------------------------------------------------------------

std::string FloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Also catches negative zero, which is therefore written without a sign.
  if (value == 0) return "0";
  // 15 significant digits, as d.dddddddddddddde±x.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string sci(buf, r.ptr);
  bool negative = sci[0] == '-';
  if (negative) sci.erase(0, 1);
  size_t e_pos = sci.find('e');
  int exponent = std::atoi(sci.c_str() + e_pos + 1);
  std::string digits = sci.substr(0, 1) + sci.substr(2, e_pos - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out;
  // Plain notation covers exponents -4 to 14, so 0.0001 stays as it is, 0.00001 becomes "1E-5" and
  // 1e15 becomes "1E15". The exponent carries no plus sign and no padding.
  if (exponent >= 15 || exponent < -4) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exponent);
  } else if (exponent < 0) {
    out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else {
    size_t int_len = static_cast<size_t>(exponent) + 1;
    // Trailing zeros were stripped above, so whole numbers need them back: 1200 has digits "12"
    // and exponent 3, giving int_len 4 and two zeros. 123.45 has digits "12345" and int_len 3, so
    // it is split instead.
    if (digits.size() <= int_len) {
      out = digits + std::string(int_len - digits.size(), '0');
    } else {
      out = digits.substr(0, int_len) + "." + digits.substr(int_len);
    }
  }
  return negative ? "-" + out : out;
}

std::string FloatToStrFixed(double value, int decimals) {
  return FixedText(value, decimals < 0 ? 0 : decimals);
}

std::string FormatFloat(std::string_view format, double value, char decimal_separator,
                        char thousand_separator) {
  if (std::isnan(value) || std::isinf(value)) return FloatToStr(value);
  // Split the picture into leading text, the placeholders and trailing text.
  std::string prefix, suffix;
  // The picture "#,##0.00" gives min_int 1, both decimal counts 2 and grouping on, so 1234.5
  // becomes "1,234.50" when the separators are ',' and '.'.
  int min_int = 0, max_decimals = 0, min_decimals = 0;
  bool grouping = false, seen_point = false, seen_placeholder = false, zero_seen = false;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '"' || c == '\'') {
      size_t end = format.find(c, i + 1);
      // An unclosed quote takes the rest of the picture as literal text.
      if (end == std::string_view::npos) end = format.size();
      (seen_placeholder ? suffix : prefix) += format.substr(i + 1, end - i - 1);
      i = end;
      continue;
    }
    if (c == '0' || c == '#') {
      if (!suffix.empty()) {  // placeholders after trailing text: keep it as text
        suffix += c;
        continue;
      }
      seen_placeholder = true;
      if (seen_point) {
        ++max_decimals;
        // The last '0' after the point fixes how many decimals are always shown; '#' places beyond
        // it appear only when needed. "0.0#" gives a minimum of 1 and a maximum of 2, so 1.5 is
        // "1.5" and 1.25 is "1.25".
        if (c == '0') min_decimals = max_decimals;
      } else {
        if (c == '0') zero_seen = true;
        // From the first '0' on, a '#' counts as a required place too, so "0##" pads to three
        // digits.
        if (zero_seen) ++min_int;
      }
    } else if (c == '.' && !seen_point && suffix.empty()) {
      seen_point = true;
      seen_placeholder = true;
    } else if (c == ',' && !seen_point && seen_placeholder && suffix.empty()) {
      grouping = true;
    } else {
      (seen_placeholder ? suffix : prefix) += c;
    }
  }

  std::string fixed = FixedText(value, max_decimals);
  // The sign is taken from the rounded text, so a small negative value that rounds to zero shows
  // none. It is put back before the prefix at the end: "$0" with -5 gives "-$5".
  bool negative = !fixed.empty() && fixed[0] == '-';
  if (negative) fixed.erase(0, 1);
  size_t point = fixed.find('.');
  std::string int_digits = fixed.substr(0, point);
  std::string frac_digits = point == std::string::npos ? "" : fixed.substr(point + 1);
  while (static_cast<int>(frac_digits.size()) > min_decimals && frac_digits.back() == '0')
    frac_digits.pop_back();
  // Without a '0' before the point, a zero integer part is left out: "#.00" with 0.5 gives ".50".
  // If no digits remain at all, a single "0" is written further down.
  if (int_digits == "0" && min_int == 0) int_digits.clear();
  if (static_cast<int>(int_digits.size()) < min_int)
    int_digits.insert(0, static_cast<size_t>(min_int) - int_digits.size(), '0');
  if (grouping) {
    // Works from right to left so that each insertion leaves the positions still to come valid:
    // 1234567 takes separators at 4 and then at 1. Zero padding is done earlier so that it is
    // grouped as well.
    for (int k = static_cast<int>(int_digits.size()) - 3; k > 0; k -= 3)
      int_digits.insert(static_cast<size_t>(k), 1, thousand_separator);
  }
  std::string number = int_digits;
  if (!frac_digits.empty()) number += decimal_separator + frac_digits;
  if (number.empty()) number = "0";
  return (negative ? "-" : "") + prefix + number + suffix;
}

bool TryStrToFloat(std::string_view s, double& value) {
  std::string t = Trim(s);
  if (t.empty()) return false;
  std::string_view v = t;
  bool negative = false;
  if (v[0] == '+' || v[0] == '-') {
    negative = v[0] == '-';
    // The sign is removed by hand because from_chars does not accept a leading '+'. The next check
    // then demands a digit or a point, which also turns away a second sign.
    v.remove_prefix(1);
  }
  // Only digits, one point and an exponent: no "inf", "nan" or hex forms.
  if (v.empty() || !(std::isdigit(static_cast<unsigned char>(v[0])) || v[0] == '.')) return false;
  for (char c : v)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' ||
          c == '+' || c == '-'))
      return false;
  double d;
  auto r = std::from_chars(v.data(), v.data() + v.size(), d, std::chars_format::general);
  // The whole text must be consumed, so "1.2.3" and "1e" fail, and a value out of range for a
  // double, such as "1e999", fails through the error code.
  if (r.ec != std::errc() || r.ptr != v.data() + v.size()) return false;
  value = negative ? -d : d;
  return true;
}

double StrToFloat(std::string_view s) {
  double v;
  if (!TryStrToFloat(s, v)) ThrowInvalidFloat(s);
  return v;
}

double StrToFloatDef(std::string_view s, double fallback) {
  double v;
  return TryStrToFloat(s, v) ? v : fallback;
}

// --- substrings -------------------------------------------------------------------

int Pos(std::string_view sub, std::string_view s) { return PosEx(sub, s, 1); }

// Positions count from 1 and the result 0 means not found. An empty pattern is never found, and an
// offset below 1 or past the end also gives 0.
int PosEx(std::string_view sub, std::string_view s, int offset) {
  if (sub.empty() || offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
  size_t p = s.find(sub, static_cast<size_t>(offset) - 1);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

std::string Copy(std::string_view s, int index, int count) {
  // An index below 1 is raised to 1 without shortening count, so Copy("abc", 0, 2) returns "ab". A
  // count running past the end is cut by substr.
  if (index < 1) index = 1;
  if (count <= 0 || static_cast<size_t>(index) > s.size()) return {};
  return std::string(s.substr(static_cast<size_t>(index) - 1, static_cast<size_t>(count)));
}

std::string StringReplace(std::string_view s, std::string_view old_pattern,
                          std::string_view new_pattern, TReplaceFlags flags) {
  if (old_pattern.empty()) return std::string(s);
  const bool ignore_case = flags & rfIgnoreCase;
  // The search runs on folded copies while the output is cut from `s` itself, so unmatched text
  // keeps its case. This works only because folding maps one byte to one byte and positions agree.
  std::string hay = ignore_case ? AnsiUpperCase(s) : std::string(s);
  std::string needle = ignore_case ? AnsiUpperCase(old_pattern) : std::string(old_pattern);
  std::string out;
  size_t from = 0;
  while (true) {
    size_t p = hay.find(needle, from);
    if (p == std::string::npos) break;
    out.append(s.substr(from, p - from));
    out.append(new_pattern);
    // Continues after the match in the source, so inserted text is never searched again and
    // matches do not overlap: replacing every "aa" with "b" in "aaa" gives "ba".
    from = p + needle.size();
    if (!(flags & rfReplaceAll)) break;
  }
  out.append(s.substr(from));
  return out;
}

// --- quoting ----------------------------------------------------------------------

std::string AnsiQuotedStr(std::string_view s, char quote) {
  std::string out(1, quote);
  for (char c : s) {
    out += c;
    if (c == quote) out += c;
  }
  out += quote;
  return out;
}

std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

// Undoes AnsiQuotedStr: doubled quotes become one and reading stops at the first single quote,
// ignoring what follows. Text that does not start with the quote, or never closes it, comes back
// unchanged.
std::string AnsiDequotedStr(std::string_view s, char quote) {
  if (s.empty() || s[0] != quote) return std::string(s);
  std::string out;
  size_t i = 1;
  bool closed = false;
  while (i < s.size()) {
    if (s[i] == quote) {
      if (i + 1 < s.size() && s[i + 1] == quote) {
        out += quote;
        i += 2;
        continue;
      }
      closed = true;
      break;
    }
    out += s[i++];
  }
  if (!closed) return std::string(s);
  return out;
}

// --- Format ------------------------------------------------------------------------

namespace {

[[noreturn]] void ThrowBadFormat(std::string_view format) {
  throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

// Integer arguments are held as int64_t, so the original width is unknown. Negative values that
// fit 32 bits are viewed as 32-bit, so -1 prints as 4294967295 with %u; lower ones use all 64
// bits.
uint64_t UnsignedView(int64_t v) {
  if (v < 0 && v >= std::numeric_limits<int32_t>::min())
    return static_cast<uint32_t>(static_cast<int32_t>(v));
  return static_cast<uint64_t>(v);
}

}  // namespace

// Each directive is %[-][width][.precision]letter and takes the next argument in order; "%%" takes
// none. Too few arguments or a type that does not match the letter raises EConvertError, even an
// integer given to %f, while surplus arguments are ignored.
std::string Format(std::string_view format, const std::vector<FormatArg>& args) {
  std::string out;
  size_t next_arg = 0;
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    ++i;
    if (i >= format.size()) ThrowBadFormat(format);
    if (format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    bool left = false;
    if (format[i] == '-') {
      left = true;
      ++i;
    }
    int width = 0;
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
      width = width * 10 + (format[i] - '0');
      // Checked after each digit, which keeps the running number far below int overflow however
      // long the digit run is.
      if (width > 100000) ThrowBadFormat(format);
      ++i;
    }
    int precision = -1;
    if (i < format.size() && format[i] == '.') {
      ++i;
      precision = 0;
      while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
        precision = precision * 10 + (format[i] - '0');
        if (precision > 100000) ThrowBadFormat(format);
        ++i;
      }
    }
    if (i >= format.size()) ThrowBadFormat(format);
    char conversion = format[i++];
    if (next_arg >= args.size()) ThrowBadFormat(format);
    const FormatArg::Value& arg = args[next_arg++].value();

    std::string text;
    switch (conversion) {
      case 's':
      case 'S': {
        const auto* s = std::get_if<std::string>(&arg);
        if (!s) ThrowBadFormat(format);
        text = precision >= 0 ? s->substr(0, static_cast<size_t>(precision)) : *s;
        break;
      }
      case 'd':
      case 'D':
      case 'u':
      case 'U':
      case 'x':
      case 'X': {
        const auto* v = std::get_if<int64_t>(&arg);
        if (!v) ThrowBadFormat(format);
        bool negative = false;
        std::string digits;
        if (conversion == 'd' || conversion == 'D') {
          negative = *v < 0;
          // Negating in unsigned arithmetic also works for the lowest int64_t, whose magnitude has
          // no signed form.
          uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(*v) : *v;
          digits = std::to_string(magnitude);
        } else if (conversion == 'u' || conversion == 'U') {
          digits = std::to_string(UnsignedView(*v));
        } else {
          // The class library writes hex digits in upper case either way.
          digits = ToHex(UnsignedView(*v), 0, true);
        }
        // Precision is a minimum digit count here and the sign is added afterwards, so %.5d with
        // -42 gives "-00042". For %s it is a maximum length instead.
        if (precision > static_cast<int>(digits.size()))
          digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
        text = negative ? "-" + digits : digits;
        break;
      }
      case 'f':
      case 'F': {
        const auto* v = std::get_if<double>(&arg);
        if (!v) ThrowBadFormat(format);
        text = FixedText(*v, precision >= 0 ? std::min(precision, 18) : 2);
        break;
      }
      default:
        ThrowBadFormat(format);
    }
    // Width only pads, with blanks on the left unless '-' was given; longer text is kept whole.
    if (static_cast<int>(text.size()) < width) {
      std::string pad(static_cast<size_t>(width) - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

}  // namespace quarno
