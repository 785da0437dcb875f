// The tables behind the hex viewer's OEM, Macintosh and EBCDIC translations.
#pragma once

#include <cstdint>

namespace quarno::code_pages {

extern const std::uint8_t kOemToAnsi[256];
extern const std::uint8_t kAnsiToOem[256];
extern const std::uint8_t kMacToAnsi[128];    // bytes 128..255
extern const std::uint8_t kAnsiToMac[128];    // characters 128..255
extern const std::uint8_t kEbcdicToAnsi[256];
extern const std::uint8_t kAnsiToEbcdic[256];

}  // namespace quarno::code_pages
