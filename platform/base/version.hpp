/*
 * Holds the program's name and version text as compile-time constants.
 */
#pragma once

namespace quarno {
inline constexpr const char* kProductName = "Quarno";
inline constexpr const char* kVersionText = "0.1.0";
}  // namespace quarno
