/*
 * Converts between the edit's text and a double for three number types. The parsers take the whole
 * text or refuse it, and SpinTextToValue then answers with the fallback. Writing rounds or formats
 * so that ordinary values read back under the same type and separator. The range is a separate
 * step, SpinCheckValue, which neither direction calls.
 */
#include "controls/dialog/spin_value.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace quarno {

namespace {

// Takes an optional sign and at least one digit, with no spaces; `value` is written only on
// success.
bool ParseInteger(const std::string& text, int base, double& value) {
  if (text.empty()) return false;
  size_t start = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    start = 1;
  }
  if (start == text.size()) return false;
  std::uint64_t result = 0;
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    result = result * base + digit;
    // Checked after each digit, so the 64-bit result stays far from overflowing however long the
    // text is.
    if (result > 0xFFFFFFFFull) return false;
  }
  if (base == 10) {
    // Decimal integers are 32-bit and signed.
    const std::int64_t signed_result = negative ? -std::int64_t(result) : std::int64_t(result);
    // The sign is applied in 64 bits first, which lets -2147483648 through while 2147483648 is
    // refused.
    if (signed_result < std::numeric_limits<std::int32_t>::min() ||
        signed_result > std::numeric_limits<std::int32_t>::max()) {
      return false;
    }
    value = double(signed_result);
  } else {
    // Eight hexadecimal digits wrap to a negative number as they were written.
    const std::int32_t wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(result));
    // "FFFFFFFF" gives -1 and "-FF" gives -255.
    value = negative ? -double(wrapped) : double(wrapped);
  }
  return true;
}

bool ParseFloat(std::string text, char decimal_separator, double& value) {
  // strtod would skip leading blanks by itself, so they are refused beforehand.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  for (char& c : text) {
    if (c == decimal_separator) {
      c = '.';
    } else if (c == '.') {
      // With a comma as separator, "1.5" is no number; without this check strtod would accept the
      // point.
      return false;
    }
  }
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // Text left over, as in "12x", fails, and so do "inf", "nan" and numbers too large for a double.
  return end && *end == '\0' && std::isfinite(value);
}

}  // namespace

// Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
double SpinRound(double value) { return std::nearbyint(value); }

double SpinCheckValue(double value, double min, double max) {
  if (min == max) return value;
  if (value < min) return min;
  if (value > max) return max;
  return value;
}

double SpinTextToValue(const std::string& text, SpinValueType type, double fallback,
                       char decimal_separator) {
  double value = 0;
  switch (type) {
    case SpinValueType::kInteger:
      // The fallback loses its fraction so that an integer type yields a whole number: 1.9 becomes
      // 1.
      return ParseInteger(text, 10, value) ? value : std::trunc(fallback);
    case SpinValueType::kHex:
      return ParseInteger(text, 16, value) ? value : std::trunc(fallback);
    case SpinValueType::kFloat:
      return ParseFloat(text, decimal_separator, value) ? value : fallback;
  }
  return fallback;
}

std::string SpinValueToText(double value, SpinValueType type, int decimals,
                            char decimal_separator) {
  char buffer[64];
  switch (type) {
    case SpinValueType::kInteger:
      // -0.4 rounds to negative zero, and adding 0.0 turns that into plain zero.
      std::snprintf(buffer, sizeof buffer, "%.0f", SpinRound(value) + 0.0);  // no "-0"
      return buffer;
    case SpinValueType::kHex: {
      const double rounded = SpinRound(value);
      // The signed 64-bit step is needed because converting a negative double straight to unsigned
      // is undefined. -1 becomes FFFFFFFF, which ParseInteger reads back as -1.
      const auto bits = static_cast<std::uint32_t>(static_cast<std::int64_t>(rounded));
      std::snprintf(buffer, sizeof buffer, "%X", bits);
      return buffer;
    }
    case SpinValueType::kFloat: {
      // Fixed point, at most 15 significant digits before the decimals.
      if (std::fabs(value) >= 1e15) {
        // One digit before the point and 14 after make 15 significant digits: 1e15 is written as
        // 1.00000000000000E+15, with the separator put in below.
        std::snprintf(buffer, sizeof buffer, "%.14E", value);
      } else {
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
      }
      std::string text = buffer;
      for (char& c : text) {
        if (c == '.') c = decimal_separator;
      }
      return text;
    }
  }
  return std::string();
}

}  // namespace quarno
