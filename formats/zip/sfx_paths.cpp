/*
 * Turns the folder and command texts stored in a self-extractor into a real folder and a shell
 * command line. SfxTargetFolder tries the temp mark first, then a registry path, and otherwise
 * returns the text unchanged. A registry path counts as one only if the part before its first
 * backslash is a known root key, so ordinary folder names fall through.
 */
#include "formats/zip/sfx_paths.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "platform/base/paths.hpp"
#include "platform/base/registry.hpp"
#include "platform/base/special_folders.hpp"

namespace quarno {

namespace {

constexpr std::string_view kTempMark = "><";

// Stored names were written on a system whose separator is '\'.
std::string Native(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The root key a registry path starts with, in its long or short name.
bool RootOf(const std::string& name, HKEY& root) {
  static const std::pair<const char*, HKEY> kRoots[] = {
      {"HKEY_CURRENT_USER", HKEY_CURRENT_USER}, {"HKCU", HKEY_CURRENT_USER},
      {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKLM", HKEY_LOCAL_MACHINE},
      {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT}, {"HKCR", HKEY_CLASSES_ROOT},
      {"HKEY_USERS", HKEY_USERS}, {"HKU", HKEY_USERS},
      {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {"HKCC", HKEY_CURRENT_CONFIG}};
  const std::string upper = Upper(name);
  for (const auto& [text, key] : kRoots) {
    if (upper == text) {
      root = key;
      return true;
    }
  }
  return false;
}

// The text of the value a "ROOT\key\...\value" path names; false when there is none.
bool ReadRegistryFolder(const std::string& path, std::string& folder) {
  const size_t first = path.find('\\');
  const size_t last = path.rfind('\\');
  HKEY root = 0;
  if (first == std::string::npos || !RootOf(path.substr(0, first), root)) return false;
  // With a single backslash, as in "HKCU\Tool", first and last are equal: the key is empty and
  // "Tool" is a value directly under the root.
  const std::string key = last > first ? path.substr(first + 1, last - first - 1) : std::string();
  const std::string value = path.substr(last + 1);
  try {
    TRegistry registry;
    registry.SetRootKey(root);
    if (!registry.OpenKeyReadOnly(key) || !registry.ValueExists(value)) return false;
    folder = registry.ReadString(value);
  } catch (...) {
    return false;  // a value that is no text, or a store that cannot be read
  }
  return !folder.empty();
}

}  // namespace

std::string SfxTargetFolder(const std::string& default_dir) {
  if (default_dir.compare(0, kTempMark.size(), kTempMark) == 0) {
    // Leading separators are dropped so that the rest is joined as a relative name: "><\Tool"
    // becomes the folder Tool in the temp folder.
    std::string rest = Native(default_dir.substr(kTempMark.size()));
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    const std::string temp = TempFolder();
    return rest.empty() ? temp : JoinPath(temp, rest);
  }
  HKEY root = 0;
  const size_t slash = default_dir.find('\\');
  if (slash != std::string::npos && RootOf(default_dir.substr(0, slash), root)) {
    const size_t bar = default_dir.find('|');
    std::string folder;
    // Without a bar, substr takes the whole text, as bar is then npos.
    if (!ReadRegistryFolder(default_dir.substr(0, bar), folder)) return {};
    folder = Native(folder);
    if (bar == std::string::npos) return folder;
    std::string sub = Native(default_dir.substr(bar + 1));
    while (!sub.empty() && sub.front() == '/') sub.erase(0, 1);
    return sub.empty() ? folder : JoinPath(folder, sub);
  }
  return default_dir;
}

std::string SfxCommandLine(const std::string& command, const std::string& folder) {
  std::string quoted = "'";
  // Inside single quotes the shell takes everything literally except the quote itself, so each one
  // closes the text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : folder) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  std::string line;
  for (size_t i = 0; i < command.size(); ++i) {
    if (command.compare(i, kTempMark.size(), kTempMark) == 0) {
      line += quoted;
      // The mark is two characters long; this skips the second. With the folder /tmp/a, "setup|/d
      // ><" becomes "setup /d '/tmp/a'".
      ++i;
    } else {
      line += command[i] == '|' ? ' ' : command[i];
    }
  }
  return line;
}

}  // namespace quarno
