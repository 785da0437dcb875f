// Path helpers. Two sets: native file-system paths ('/'), and names inside
// archives, which keep the backslash separators of the stored formats and are
// converted only where a member becomes a file (see safe_path.hpp).
#pragma once

#include <string>
#include <string_view>

namespace quarno {

// ---- native paths ---------------------------------------------------------

inline constexpr char PathDelim = '/';

bool IsPathDelimiter(std::string_view s, size_t index);
std::string IncludeTrailingPathDelimiter(std::string_view s);
// The root "/" stays "/".
std::string ExcludeTrailingPathDelimiter(std::string_view s);
// folder + PathDelim + name, without doubling a separator; either may be empty.
std::string JoinPath(std::string_view folder, std::string_view name);

// Up to and including the last '/'; "" when there is none.
std::string ExtractFilePath(std::string_view s);
// As ExtractFilePath without the trailing '/', except for the root "/".
std::string ExtractFileDir(std::string_view s);
// After the last '/'.
std::string ExtractFileName(std::string_view s);
// From the last '.' of the last component, dot included; "" when none.
std::string ExtractFileExt(std::string_view s);
// Replaces (or adds) the extension of the last component; ext includes the dot.
std::string ChangeFileExt(std::string_view s, std::string_view ext);
// Absolute path (relative names start from the current folder), with "." and
// doubled separators dropped and ".." taken as the system takes it: from where a
// symbolic link before it leads ("sx/../a.zip" with sx a link to /t/in is
// /t/a.zip). Links are followed only where a ".." needs it; the other parts stay
// as written. "" stays "".
std::string ExpandFileName(std::string_view s);

// ---- names inside archives ------------------------------------------------

inline constexpr char MemberDelim = '\\';

std::string SlashesToBackslashes(std::string_view s);
std::string BackslashesToSlashes(std::string_view s);
// Member-path versions of the helpers above ('\' and '/' both separate).
std::string MemberIncludeTrailingDelimiter(std::string_view s);
std::string MemberExcludeTrailingDelimiter(std::string_view s);
std::string MemberExtractPath(std::string_view s);   // with trailing '\'
std::string MemberExtractName(std::string_view s);
std::string MemberExtractExt(std::string_view s);

// Member path -> relative native path: separators become '/', nothing else
// changes. For building names only; files are written through
// SafeExtractPath, which also refuses names that would leave the target.
std::string MemberPathToNative(std::string_view member_path);
// Relative native path -> member path with '\' separators.
std::string NativePathToMember(std::string_view native_path);

}  // namespace quarno
