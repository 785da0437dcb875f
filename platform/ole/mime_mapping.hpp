// How clipboard formats travel as MIME types between programs: file drops as
// text/uri-list (raw name bytes percent-encoded, never re-encoded), text as
// text/plain, the preferred drop effect as x-special/gnome-copied-files, and
// any other registered format as application/x-quarno-cf;name=<its name>.
// Also the file-drop block the program's own code reads and writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ole/ole_types.hpp"

namespace quarno::ole {

inline constexpr const char* kUriListMime = "text/uri-list";
inline constexpr const char* kTextMime = "text/plain";
inline constexpr const char* kCopiedFilesMime = "x-special/gnome-copied-files";
inline constexpr const char* kPreferredDropEffect = "Preferred DropEffect";

// The MIME type of a format ("" for formats that do not travel).
std::string MimeTypeOfFormat(std::uint16_t format);
// The format of a MIME type (0 when it stands for none).
std::uint16_t FormatOfMimeType(const std::string& mime);

// file:// lines for paths, "\r\n" after each.
std::string UriListFromPaths(const std::vector<std::string>& paths);
// The local paths of a uri-list (comments and other schemes are skipped).
std::vector<std::string> PathsFromUriList(const std::string& text);

// The desktop's copied-files text: "copy" or "cut", then one file URI a line.
std::string CopiedFilesText(std::uint32_t effect, const std::vector<std::string>& paths);
// Reads it back; false for a text that starts with neither word.
bool ParseCopiedFilesText(const std::string& text, std::uint32_t& effect, std::vector<std::string>& paths);

// A file-drop block: a 20-byte header whose first field is the offset of
// the names (20), then each path with its terminating zero, then one more.
GlobalMemory MakeFileDropBlock(const std::vector<std::string>& paths);
// Reads a block that may come from another program: every offset inside it,
// every name ending at its terminator inside it (8-bit or UTF-16 names), else
// false and nothing read.
bool ParseFileDropBlock(const std::uint8_t* block, std::size_t size, std::vector<std::string>& paths);

}  // namespace quarno::ole
