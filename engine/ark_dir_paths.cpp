// The engine's pure name helpers. They follow the backslash rules of names inside
// archives; file-system paths use the helpers of platform/base/paths.hpp.
#include "engine/ark_dir.hpp"

#include <algorithm>

namespace quarno {

std::string TArkDir::SlashesToBackslashes(const std::string& text) {
  return ReplaceChar(text, '/', '\\');
}

std::string TArkDir::ReplaceChar(const std::string& text, char from, char to) {
  std::string result = text;
  std::replace(result.begin(), result.end(), from, to);
  return result;
}

// Empty text stays empty, so a name joined to it does not gain a leading backslash.
std::string TArkDir::AppendSlash(const std::string& text) {
  if (text.empty() || text.back() == '\\') return text;
  return text + '\\';
}

// Takes off one backslash at most.
std::string TArkDir::RemoveSlash(const std::string& text) {
  if (!text.empty() && text.back() == '\\') return text.substr(0, text.size() - 1);
  return text;
}

// Only a dot in the last part counts: "a.tar.gz" gives "a.tar", while "dir.d\file" is unchanged
// because its separator comes after the dot. A name that starts with its only dot becomes empty.
std::string TArkDir::RemoveExtension(const std::string& text) {
  size_t dot = text.rfind('.');
  if (dot == std::string::npos) return text;
  size_t separator = text.find_last_of("\\/:");
  if (separator != std::string::npos && separator > dot) return text;
  return text.substr(0, dot);
}

// "C:\" alone gives an empty text; "C:rest", without the backslash, is unchanged.
std::string TArkDir::RemoveDrive(const std::string& text) {
  // A one-letter drive: "C:\rest".
  if (text.size() >= 3 && text[1] == ':' && text[2] == '\\') return text.substr(3);
  return text;
}

// Cuts back to whole folders, ending in a backslash: "docs\alpha" and "docs\alps" give "docs\".
// Two equal names without a backslash give an empty text.
std::string TArkDir::CommonPathPrefix(const std::string& a, const std::string& b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  size_t separator = a.substr(0, n).rfind('\\');
  if (separator == std::string::npos) return {};
  return a.substr(0, separator + 1);
}

std::string TArkDir::SlashesToDashes(const std::string& text) {
  return ReplaceChar(ReplaceChar(text, '/', '-'), '\\', '-');
}

}  // namespace quarno
