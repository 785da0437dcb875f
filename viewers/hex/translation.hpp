// How the hex viewer shows bytes as characters and turns typed characters
// into bytes, for each of its five translations. Characters are bytes of the
// ANSI code page (windows-1252).
#pragma once

#include <cstdint>
#include <optional>

namespace quarno {

enum TTranslationType { ttAnsi, ttDos8, ttASCII, ttMac, ttEBCDIC };

// The character shown for byte b; with mask_white_spaces anything below 32
// shows mask_char, as do bytes the translation cannot show.
std::uint8_t ByteToDisplayChar(std::uint8_t b, TTranslationType translation, bool mask_white_spaces,
                               std::uint8_t mask_char);
// The byte stored for a typed character, or nothing. A character typed right
// after the Alt key is always taken as OEM.
std::optional<std::uint8_t> CharToStoredByte(std::uint8_t c, TTranslationType translation, bool after_alt);

}  // namespace quarno
