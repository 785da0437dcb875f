// Form-definition files are stored as text or in a compact binary form; the
// viewer shows both as text. The binary form comes from archive members, so
// its reader trusts no length or count, limits nesting and output, and
// throws EReadError on anything malformed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarno {

class TStrings;

inline constexpr std::size_t kMaxFormDepth = 64;
inline constexpr std::size_t kMaxFormText = 64u << 20;

// True when `data` holds a binary form ("TPF0", bare or behind a resource
// header).
bool IsBinaryForm(std::string_view data);
// The text form of a binary form, lines ending in "\n".
std::string BinaryFormToText(std::string_view data);

// Fills `lines` with the file's text form in UTF-8 (a text form that is not
// UTF-8 is read as windows-1252); `was_text` tells whether the file was
// stored as text. Errors pass to the caller (the lines may be empty).
void LoadFormFileToStrings(const std::string& path, TStrings& lines, bool& was_text);

}  // namespace quarno
