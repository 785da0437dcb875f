// The one gate between a name stored in an archive and a file on disk. Every
// back-end that extracts calls it; it keeps extraction inside its target.
#pragma once

#include <limits.h>

#include <string>
#include <string_view>

namespace quarno {

// The native path for member_path ('\' or '/' separated) under target_folder.
// "." segments are dropped, ".." segments resolved as long as they stay inside;
// an absolute name (a leading separator or a drive prefix, "C:"), a ".." that
// would climb out, a NUL byte, or an existing link under the target that
// points outside it raise EUnsafePath naming the member. Bytes of the names
// are kept as they are. A member that names no file (e.g. "dir\..") gives the
// target folder itself.
std::string SafeExtractPath(const std::string& target_folder,
                            std::string_view member_path);

// For extraction without folders: target_folder + the last component of the
// member's name, bytes kept, with the same checks (an absolute name, ".." or
// "." as a name and NUL are refused).
std::string SafeExtractName(const std::string& target_folder,
                            std::string_view member_path);

// The longest text a symbolic link can hold: a path, less its closing zero.
inline constexpr size_t kMaxLinkText = PATH_MAX - 1;

// Whether a link's text is longer than any link can hold. Such a text is refused
// before it is followed: it cannot be made, and following it would cost the time
// its length asks for.
bool LinkTextTooLong(std::string_view link_text);

// Whether a symbolic link made at link_path (a path under target_folder, as
// SafeExtractPath gives it) with the text link_text would lead to a place inside
// the target folder or to the folder itself. The text is followed through the
// links already on disk, as the system will follow it. Refused (false): an absolute
// text, a text too long for a link, a NUL byte, a way out, a loop of links, and a
// ".." after a name that does not exist yet (a link made there later could turn it
// into a way out).
bool LinkResolvesInside(const std::string& target_folder, const std::string& link_path,
                        std::string_view link_text);

// Whether a member's name is absolute: a leading '/' or '\', or a drive prefix.
bool IsAbsoluteMemberName(std::string_view member_path);

// The textual part of SafeExtractPath: the relative native path, "" for no
// name; raises EUnsafePath as above. No file-system access.
std::string SanitizeMemberPath(std::string_view member_path);

}  // namespace quarno
