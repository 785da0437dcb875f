// The spin edit's numbers as text: read and written by value type, kept in
// range. Free functions so the rules can be checked without a window.
#pragma once

#include <string>

namespace quarno {

enum class SpinValueType { kInteger, kFloat, kHex };

// The range rule: clamped to [min, max] when the two differ; equal bounds
// mean no range.
double SpinCheckValue(double value, double min, double max);

// The text read as a number of the type; `fallback` when it is none (for the
// two integer types truncated toward zero).
double SpinTextToValue(const std::string& text, SpinValueType type, double fallback,
                       char decimal_separator);

// The value as the edit shows it: rounded decimal, rounded upper-case
// hexadecimal with at least one digit, or fixed-point with `decimals`.
std::string SpinValueToText(double value, SpinValueType type, int decimals,
                            char decimal_separator);

// Rounds halves to the even neighbour, as every rounding of the edit does.
double SpinRound(double value);

}  // namespace quarno
