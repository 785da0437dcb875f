// Conversions between the 8-bit code pages old archives and settings use
// (windows-1252, DOS code page 437) and UTF-8. Every byte has a mapping, so a
// name converted to UTF-8 and back comes out byte for byte as it went in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarno {

enum class CodePage { Windows1252, Dos437 };

// The Unicode code point of byte `b` in the code page. In windows-1252 the five
// unassigned slots (0x81 0x8D 0x8F 0x90 0x9D) map to the C1 controls of the same
// value; in code page 437 bytes 0x00..0x7F are ASCII.
char32_t CodePageToCodePoint(CodePage page, unsigned char b);

// Every byte converted through the table; the result is valid UTF-8.
std::string CodePageToUtf8(CodePage page, std::string_view bytes);
// Code points the page has become their byte; any other (or malformed UTF-8)
// becomes `replacement`. Returns false when something was replaced.
bool Utf8ToCodePage(CodePage page, std::string_view utf8, std::string& out, char replacement = '?');
std::string Utf8ToCodePage(CodePage page, std::string_view utf8, char replacement = '?');

std::string Cp1252ToUtf8(std::string_view bytes);
std::string Utf8ToCp1252(std::string_view utf8);
std::string Cp437ToUtf8(std::string_view bytes);
std::string Utf8ToCp437(std::string_view utf8);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// A name stored in a zip-like archive, for display: with the UTF-8 flag, or when the
// bytes are valid UTF-8, they stay as they are; otherwise they are read as code page
// 437. (A flagged name that is not valid UTF-8 is read as 437 too, so it still shows.)
std::string ArchiveNameToUtf8(std::string_view bytes, bool utf8_flag);
// A name from any other old format: valid UTF-8 stays, otherwise windows-1252.
std::string LegacyNameToUtf8(std::string_view bytes);

}  // namespace quarno
