// Conversions between paths, item identifiers, display names, icons and
// attributes that every shell view uses, and the few file helpers the main
// window calls directly (ShellDirectoryExists, PIDLToString, WipeFile).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/shellns/item_id_list.hpp"
#include "platform/shellns/shell_namespace.hpp"

namespace quarno {

using ShellFolderPtr = std::shared_ptr<ShellFolder>;

bool ShellDirectoryExists(const std::string& path);
// The file-system path of an absolute list; "" when it has none. No length cap.
std::string PIDLToString(PCItemIDList pidl);
bool IsDesktopPIDL(PCItemIDList pidl);
// True when the item is the root of a mounted volume.
bool IsDriveRoot(PCItemIDList pidl);
// Volumes are always ready; a letter outside 'A'..'Z' (either case) raises
// EConvertError "Not a valid drive ID".
bool IsDriveReady(char letter);
bool isRecycleBin(PCItemIDList pidl);
// True while the item still exists.
bool isValidPIDL(PCItemIDList pidl);
// Nothing is cached by the namespace: kept for callers that ask.
void FlushCache();
bool HasAttributes(std::uint32_t mask, const ShellFolderPtr& folder, PCItemIDList relative);
bool GetItemIDFromPath(const ShellFolderPtr& folder, const std::string& path, PidlPtr& pidl);
// The absolute list of the entry directly in the desktop folder named `name`
// (ignoring case); null when none. Items elsewhere never match.
PItemIDList GetFilePIDLOnDesktop(const std::string& name);
// The desktop folder as a file-system folder: its parent and its last item.
bool GetTrueDesktopFolderandPIDL(ShellFolderPtr& folder, PidlPtr& pidl);
bool GetSpecialFolderPath(int csidl, std::string& path);
std::string GetPIDLDisplayName(PCItemIDList pidl);
int GetPIDLIconIndex(PCItemIDList pidl, bool open);
int GetShellIconIndex(const ShellFolderPtr& folder, PCItemIDList relative, bool open);
int GetIconIndexByAttributes(const std::string& name, std::uint32_t attributes);
int GetPathIconIndex(const std::string& path, bool open);
// `full` without `base` and one leading '/'; raises EConvertError "Paths are
// invalid" when `full` is shorter than `base`.
std::string MakeRelativePath(const std::string& base, const std::string& full);
std::string PIDLToBytes(PCItemIDList pidl);
// "#" and the decimal value of each byte, terminator included; "" for the
// desktop.
std::string PIDLToText(PCItemIDList pidl);
// The inverse of PIDLToText: the desktop for "", null for a text whose bytes
// are not a well-formed list (or whose numbers are no bytes).
PItemIDList StringToPIDL(const std::string& text);
// The separator before every third digit from the right.
std::string InsertThousandSeparators(const std::string& digits, char separator);
std::string InsertThousandSeparators(const std::string& digits);
// Overwrites a regular file once with 'X' over its whole length and deletes
// it. Links are never followed. Raises EInOutError when the file cannot be
// opened or written, and "File %s could not be deleted." when the delete fails.
void WipeFile(const std::string& file_name);
// The path with '/' appended when it is not empty and lacks one.
std::string AddBackslash(const std::string& path);

}  // namespace quarno
