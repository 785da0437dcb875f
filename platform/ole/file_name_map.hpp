// The file-name map that travels with dropped files: the names under which
// they are to be stored, one after another, each ended by a NUL, then one
// more NUL; 8-bit or UTF-16 (little-endian). No header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ole/ole_types.hpp"

namespace quarno::ole {

// Reads names up to an empty one or the end of the block (a half character
// at the end is none); false when no name came out. Wide names become UTF-8.
bool ParseFileNameMap(const std::uint8_t* block, std::size_t size, bool wide, std::vector<std::string>& names);
// Writes the names; wide ones from UTF-8.
GlobalMemory MakeFileNameMap(const std::vector<std::string>& names, bool wide);

// UTF-8 <-> UTF-16 for names that travel wide; bytes that are no UTF-8
// become U+FFFD, lone surrogates too.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);
// Appends one code point as UTF-8, as it stands: a surrogate given alone
// is written as its three bytes.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace quarno::ole
