#include "engine/shortcuts.hpp"

#include "engine/ark_dir.hpp"
#include "platform/base/atomic_file.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/base/special_folders.hpp"

namespace quarno {

namespace {

// A value of a desktop entry: the escapes of its string type.
std::string EntryString(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

// One argument of an Exec line: in double quotes, with the characters the
// quoting rules reserve escaped, and "%" doubled for the field codes.
std::string ExecArgument(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '%') {
      out += "%%";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string ShortcutPlaceFolder(int location) {
  switch (location) {
    case kShortcutDesktop:
      return DesktopFolder();
    case kShortcutStartMenu:
    case kShortcutPrograms:
      return SpecialFolderPath(CSIDL_PROGRAMS);
    default:
      return {};
  }
}

std::string DesktopEntryText(const std::string& file) {
  const std::string name = ExtractFileName(file);
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + EntryString(name) + "\n";
  text += "Comment=" + EntryString(name) + "\n";
  // The Exec value is a string too: its escapes come on top of the quoting.
  text += "Exec=" + EntryString("xdg-open " + ExecArgument(file)) + "\n";
  text += "Path=" + EntryString(ExcludeTrailingPathDelimiter(ExtractFilePath(file))) + "\n";
  text += "Terminal=false\n";
  return text;
}

bool CreateShortcut(TArkDir& engine, const std::string& file, int location,
                    const std::string& sub_folder) {
  std::string folder = location == kShortcutOwnFolder ? sub_folder : ShortcutPlaceFolder(location);
  if (folder.empty()) {
    engine.Message("Cannot make a shortcut to " + ExtractFileName(file) +
                   ": this system has no such place.");
    return false;
  }
  folder = IncludeTrailingPathDelimiter(folder);
  if (location != kShortcutOwnFolder && !sub_folder.empty()) {
    try {
      // A group name stays inside its place.
      folder = IncludeTrailingPathDelimiter(SafeExtractPath(folder, sub_folder));
    } catch (const Exception& e) {
      engine.Message(e.Message());
      return false;
    }
  }
  if (!DirectoryExists(folder) && !ForceDirectories(folder)) {
    engine.Message("Cannot create the folder " + folder);
    return false;
  }
  const std::string entry = folder + ExtractFileName(file) + ".desktop";
  try {
    WriteFileAtomically(entry, DesktopEntryText(ExpandFileName(file)), 0755);
  } catch (const Exception& e) {
    engine.Message(e.Message());
    return false;
  }
  return true;
}

}  // namespace quarno
