// The class library's string routines over std::string (bytes). Case-insensitive
// comparison and the Ansi* case mappings know the letters of windows-1252; number
// conversions are locale-independent ('.' is always the decimal point).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quarno {

// --- comparison ---------------------------------------------------------------
// Case-sensitive byte comparison: <0, 0 or >0.
int CompareStr(std::string_view a, std::string_view b);
// Case-insensitive comparison over ASCII and the windows-1252 letters.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Same as CompareText / SameText (kept for callers that use the Ansi names).
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
int AnsiCompareStr(std::string_view a, std::string_view b);

// --- case ----------------------------------------------------------------------
// ASCII letters only.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// ASCII and the windows-1252 letters (e.g. 0xE9 'é' <-> 0xC9 'É').
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
char AnsiUpperChar(char c);
char AnsiLowerChar(char c);

// --- trimming (removes bytes <= ' ') ------------------------------------------
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// --- integers --------------------------------------------------------------------
std::string IntToStr(int64_t value);
// Upper-case hexadecimal, at least `digits` digits (a negative value as 16 digits of
// 64-bit two's complement).
std::string IntToHex(int64_t value, int digits);
// Decimal, or hexadecimal after "$", "0x" or "x"; optional sign; leading spaces allowed,
// nothing after the digits. Hexadecimal may fill the whole width (StrToInt("$FFFFFFFF")
// is -1, as the class library reads it). Raises EConvertError
// "'x' is not a valid integer value" (also when the value is out of range).
int StrToInt(std::string_view s);
int64_t StrToInt64(std::string_view s);
int StrToIntDef(std::string_view s, int fallback);
int64_t StrToInt64Def(std::string_view s, int64_t fallback);
bool TryStrToInt(std::string_view s, int& value);
bool TryStrToInt64(std::string_view s, int64_t& value);

// --- floating point ('.' always) ------------------------------------------------
// Shortest form with up to 15 significant digits, like the class library's general
// format ("1.5", "100", "1E20", "0.0001").
std::string FloatToStr(double value);
// Fixed notation with `decimals` digits after the point.
std::string FloatToStrFixed(double value, int decimals);
// The class library's picture formatting for the common patterns: '0' a digit
// always shown, '#' a digit shown when significant, '.' the decimal point, ',' in
// the integer part turns on thousands grouping, "..." / '...' literal text; other
// characters before or after the placeholders are kept. Halves round away from
// zero. E.g. FormatFloat("##0.00", 1.5) == "1.50", FormatFloat("#,##0", 1234567)
// == "1,234,567". Sections (';') and exponents are not supported.
std::string FormatFloat(std::string_view format, double value, char decimal_separator = '.',
                        char thousand_separator = ',');
// Decimal notation with optional exponent, blanks around allowed. Raises
// EConvertError "'x' is not a valid floating point value".
double StrToFloat(std::string_view s);
double StrToFloatDef(std::string_view s, double fallback);
bool TryStrToFloat(std::string_view s, double& value);

// --- substrings -------------------------------------------------------------------
// 1-based position of `sub` in `s`, 0 when absent (or when `sub` is empty).
int Pos(std::string_view sub, std::string_view s);
// 1-based position of `sub` in `s`, searching from `offset` (1-based).
int PosEx(std::string_view sub, std::string_view s, int offset = 1);
// 1-based, clamped: Copy("abc", 0, 2) == "ab", Copy("abc", 3, 100) == "c".
std::string Copy(std::string_view s, int index, int count);

enum ReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;
std::string StringReplace(std::string_view s, std::string_view old_pattern,
                          std::string_view new_pattern, TReplaceFlags flags);

// --- quoting ----------------------------------------------------------------------
// 'it''s' style: the quote doubled inside, one at each end.
std::string QuotedStr(std::string_view s);
std::string AnsiQuotedStr(std::string_view s, char quote);
// Reverses AnsiQuotedStr: the text up to the closing quote, doubled quotes made
// single. A text that does not start with `quote`, or starts with it but is not
// closed, comes back unchanged.
std::string AnsiDequotedStr(std::string_view s, char quote);

// --- Format ------------------------------------------------------------------------
// One argument of Format: a string, a signed/unsigned integer or a float.
class FormatArg {
 public:
  FormatArg(const char* v) : value_(std::string(v ? v : "")) {}
  FormatArg(std::string v) : value_(std::move(v)) {}
  FormatArg(std::string_view v) : value_(std::string(v)) {}
  FormatArg(char v) : value_(std::string(1, v)) {}
  FormatArg(int v) : value_(int64_t{v}) {}
  FormatArg(long v) : value_(int64_t{v}) {}
  FormatArg(long long v) : value_(int64_t{v}) {}
  FormatArg(unsigned v) : value_(int64_t{v}) {}
  FormatArg(unsigned long v) : value_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned long long v) : value_(static_cast<int64_t>(v)) {}
  FormatArg(double v) : value_(v) {}
  FormatArg(float v) : value_(double{v}) {}

  using Value = std::variant<std::string, int64_t, double>;
  const Value& value() const { return value_; }

 private:
  Value value_;
};

// The class library's Format for the subset %s %d %u %x %X %f %% with optional
// '-' (left-justify), width and ".precision" (e.g. "%5d", "%-10s", "%.3d", "%.2f").
// %d %u %x need an integer argument, %f a float, %s a string (or char); a wrong
// type, a missing argument or an unknown specifier raises EConvertError
// "Format '...' invalid or incompatible with argument". %u %x show a negative
// value that fits 32 bits as its 32-bit two's complement, others as 64-bit.
// %f defaults to 2 decimals; %.Ns keeps at most N characters.
std::string Format(std::string_view format, const std::vector<FormatArg>& args);

}  // namespace quarno
