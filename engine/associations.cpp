/*
 * Ties archive extensions to the program in two places: the class keys of the registry store, and
 * the user's desktop files (a desktop entry, "mimeapps.list" and a media-type package). The class
 * keys are the master copy: associating or unassociating changes them first, and the sync step
 * then works out the desktop files from what the keys say. The old desktop entry serves as the
 * memory of which types were claimed before, so it has to be read before it is rewritten or
 * deleted. Refreshing the desktop's own cache and the icon cache is a separate last step, left to
 * the caller.
 */
#include "engine/associations.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

#include "engine/ark_dir.hpp"
#include "engine/registry_helpers.hpp"
#include "platform/base/atomic_file.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/process.hpp"
#include "platform/base/registry.hpp"
#include "platform/base/special_folders.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

// Only an absolute path in the variable counts; unset, empty or relative values give the fallback,
// as the XDG base directory rules ask. The callers append file names directly, so a fallback must
// bring its own trailing '/'.
std::string XdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return IncludeTrailingPathDelimiter(value);
  return HomeFolder() + fallback;
}

std::string DataHome() { return XdgFolder("XDG_DATA_HOME", ".local/share/"); }

// Well-known media types of the archive extensions (newer and older names where
// desktops still use both).
struct KnownType {
  // Written in lower case without the dot, because lookups lower only the text they are given.
  const char* extension;
  std::vector<const char*> types;
};

const std::vector<KnownType>& KnownTypes() {
  static const std::vector<KnownType> table = {
      {"zip", {"application/zip"}},
      {"jar", {"application/x-java-archive"}},
      {"rar", {"application/vnd.rar", "application/x-rar"}},
      {"cab", {"application/vnd.ms-cab-compressed"}},
      {"arj", {"application/x-arj"}},
      {"lzh", {"application/x-lha"}},
      {"lha", {"application/x-lha"}},
      {"tar", {"application/x-tar"}},
      {"tgz", {"application/x-compressed-tar"}},
      {"gz", {"application/gzip"}},
      {"z", {"application/x-compress"}},
      {"taz", {"application/x-tarz"}},
      {"tz", {"application/x-tarz"}},
      {"ace", {"application/x-ace"}},
      {"bz2", {"application/x-bzip2", "application/x-bzip"}},
      {"bz", {"application/x-bzip2", "application/x-bzip"}},
      {"tbz", {"application/x-bzip2-compressed-tar", "application/x-bzip-compressed-tar"}},
      {"tb2", {"application/x-bzip2-compressed-tar", "application/x-bzip-compressed-tar"}},
      {"tbz2", {"application/x-bzip2-compressed-tar", "application/x-bzip-compressed-tar"}},
      {"zoo", {"application/x-zoo"}},
      {"uue", {"text/x-uuencode"}},
      {"uu", {"text/x-uuencode"}},
      {"deb", {"application/vnd.debian.binary-package"}},
      {"rpm", {"application/x-rpm"}},
      {"cpio", {"application/x-cpio"}},
  };
  return table;
}

// Our own media type for an extension nobody named; "" when the extension has
// characters a media type cannot hold.
std::string OwnMimeType(const std::string& extension) {
  // The accepted characters also need no escaping in XML or in a ';' list, which the code that
  // writes the types relies on. "Foo+1" gives "application/x-quarno-foo+1", while "a.b" gives "".
  const std::string lower = LowerCase(extension);
  if (lower.empty()) return {};
  for (char c : lower) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '_';
    if (!ok) return {};
  }
  return "application/x-quarno-" + lower;
}

bool IsKnownExtension(const std::string& extension) {
  const std::string lower = LowerCase(extension);
  for (const KnownType& known : KnownTypes()) {
    if (lower == known.extension) return true;
  }
  return false;
}

// The extensions the classes root associates with the program: keys ".<ext>"
// whose default value is the prefix + <ext> (volume extensions point at another
// type and are left to the class keys).
std::vector<std::string> AssociatedExtensions(const std::string& prefix) {
  std::vector<std::string> result;
  RegistryStore store;
  const auto classes = store.Read(HKEY_CLASSES_ROOT);
  for (const auto& key : classes->subkeys) {
    if (key->name.size() < 2 || key->name[0] != '.') continue;
    const std::string extension = LowerCase(key->name.substr(1));
    const RegistryValue* type = key->FindValue("");
    // For a volume key such as ".r00" the stored type is the prefix + "rar", which differs from
    // the prefix + "r00", so the key is passed over. An extension taken over by another program
    // drops out in the same way.
    if (type && type->type == REG_SZ && SameText(type->data, prefix + extension)) {
      result.push_back(extension);
    }
  }
  return result;
}

// Empty items vanish, so the closing ';' of a desktop list adds nothing: "a;;b;" gives "a" and
// "b".
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::string item;
  for (char c : text) {
    if (c == ';') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

// A missing file gives no lines, just like an empty one, so callers need no separate case for a
// first run.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text;
  if (!ReadFileIfExists(path, text)) return lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Each line gets a "\n", the last one too. As ReadLines has removed any "\r", a file with CR LF
// endings comes back with plain LF.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The value of "key=" in the desktop entry's lines; "" when absent.
std::string EntryValue(const std::vector<std::string>& lines, const std::string& key) {
  for (const std::string& line : lines) {
    // The '=' is part of the comparison, so a longer key that merely begins with `key` does not
    // match. The first match wins, in whatever section it stands.
    if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
  }
  return {};
}

// The program as the first word of an Exec line: quoted, with the characters the
// desktop entry format reserves escaped (inside the quotes, then as a string).
std::string ExecProgram(const std::string& program) {
  // Two passes, because the entry is unescaped twice when read: as a string value, then as a
  // quoted argument. For /opt/a$b the first pass gives "/opt/a\$b" and the second "/opt/a\\$b",
  // quotes included. A '%' is doubled, since a single one would start a field code such as %f.
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') {
      quoted += "%%";
      continue;
    }
    quoted += c;
  }
  quoted += "\"";
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string EntryIcon(const std::string& icon_file) {
  // Other formats, such as ".ico", are replaced by a generic icon name that the desktop looks up
  // in its theme.
  const std::string ext = LowerCase(ExtractFileExt(icon_file));
  if (ext == ".png" || ext == ".svg" || ext == ".xpm") return icon_file;
  return "package-x-generic";
}

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

// Sets (or clears) the program's desktop entry as the default application of the
// types in "mimeapps.list", keeping every other line as it stands.
void UpdateMimeDefaults(const std::set<std::string>& ours, const std::set<std::string>& drop) {
  // `ours` holds the types to claim, `drop` those claimed earlier and now given up.
  // SyncDesktopAssociations keeps the two sets apart.
  const std::string path = MimeAppsListPath();
  std::vector<std::string> lines = ReadLines(path);
  const std::string section = "[Default Applications]";
  size_t begin = 0;
  bool found = false;
  for (size_t i = 0; i < lines.size() && !found; ++i) {
    if (Trim(lines[i]) == section) {
      begin = i + 1;
      found = true;
    }
  }
  if (!found) {
    // With no section and nothing to claim there is nothing to remove either, so the file is not
    // created or touched.
    if (ours.empty()) return;
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.push_back(section);
    begin = lines.size();
  }
  // The section runs to the next line starting with '[' or to the end of the file. For a section
  // just added, `end` equals `begin` and the loop below sees no lines.
  size_t end = begin;
  while (end < lines.size() && !(lines[end].size() > 0 && lines[end][0] == '[')) ++end;

  // Starts with every wanted type; those that already have a line are taken out in the loop, and
  // the rest get new lines after it.
  std::set<std::string> pending = ours;
  std::vector<std::string> kept;
  for (size_t i = begin; i < end; ++i) {
    const std::string& line = lines[i];
    const size_t eq = line.find('=');
    const std::string type = eq == std::string::npos ? std::string() : Trim(line.substr(0, eq));
    const bool mine = ours.count(type) > 0;
    // Blank lines, comments and the types of other programs pass through untouched.
    if (type.empty() || (!mine && drop.count(type) == 0)) {
      kept.push_back(line);
      continue;
    }
    std::vector<std::string> apps = SplitList(line.substr(eq + 1));
    // Our name is taken out first in both cases, so claiming a type again moves it to the front
    // instead of listing it twice. Other programs keep their order: "b;ours;c" becomes "ours;b;c"
    // when claimed and "b;c" when dropped.
    apps.erase(std::remove(apps.begin(), apps.end(), kDesktopEntryName), apps.end());
    if (mine) {
      apps.insert(apps.begin(), kDesktopEntryName);
      pending.erase(type);
    }
    // Only a dropped type can get here with an empty list; its line goes entirely.
    if (apps.empty()) continue;
    std::string value;
    for (const std::string& app : apps) value += app + ";";
    kept.push_back(type + "=" + value);
  }
  // New defaults go after the last non-blank line of the section.
  size_t insert_at = kept.size();
  while (insert_at > 0 && Trim(kept[insert_at - 1]).empty()) --insert_at;
  std::vector<std::string> added;
  for (const std::string& type : pending) added.push_back(type + "=" + kDesktopEntryName + ";");
  kept.insert(kept.begin() + static_cast<long>(insert_at), added.begin(), added.end());

  // `begin` lies just after the heading, so the heading is copied with the lines before it, and
  // the sections that follow are added back unchanged.
  std::vector<std::string> result(lines.begin(), lines.begin() + static_cast<long>(begin));
  result.insert(result.end(), kept.begin(), kept.end());
  result.insert(result.end(), lines.begin() + static_cast<long>(end), lines.end());
  ForceDirectories(ExtractFileDir(path));
  WriteFileAtomically(path, JoinLines(result), 0644);
}

// Declares our own types for the associated extensions nobody named, so the
// desktop can tell those files apart; the package goes when none is left.
void UpdateMimePackage(const std::vector<std::string>& extensions) {
  std::string body;
  for (const std::string& extension : extensions) {
    if (IsKnownExtension(extension)) continue;
    // The extension goes into the XML below unescaped. That works because a type comes back only
    // for extensions made of letters, digits, '+', '-' and '_'.
    const std::string type = OwnMimeType(extension);
    if (type.empty()) continue;
    body += "  <mime-type type=\"" + type + "\">\n";
    body += "    <comment>" + UpperCase(extension) + " archive</comment>\n";
    body += "    <glob pattern=\"*." + extension + "\"/>\n";
    body += "  </mime-type>\n";
  }
  const std::string path = MimePackagePath();
  std::string old;
  const bool existed = ReadFileIfExists(path, old);
  std::string text;
  if (!body.empty()) {
    text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
        body + "</mime-info>\n";
  }
  // An unchanged package also skips the database run below, so changes among well-known extensions
  // alone do not start the tool.
  if (text == old || (!existed && text.empty())) return;
  if (text.empty()) {
    DeleteFile(path);
  } else {
    ForceDirectories(ExtractFileDir(path));
    WriteFileAtomically(path, text, 0644);
  }
  // The desktop reads declared types from the compiled database.
  if (!FindProgram("update-mime-database").empty()) {
    ProcessOptions options;
    options.output = OutputMode::kDiscard;
    options.timeout = std::chrono::seconds(60);
    try {
      RunProcess("update-mime-database", {DataHome() + "mime"}, options);
    } catch (const EOSError&) {
      // The types are declared; the next update of the database picks them up.
    }
  }
}

// Brings the desktop entry, the media-type defaults and our type declarations in
// line with the class keys. `program` and `icon` replace those of the entry when
// given.
void SyncDesktopAssociations(const std::string& prefix, const std::string& program,
                             const std::string& icon) {
  // Recomputed from all class keys rather than from the one extension that changed, since
  // extensions can share a type: with "lzh" removed and "lha" still associated,
  // "application/x-lha" stays claimed.
  const std::vector<std::string> extensions = AssociatedExtensions(prefix);
  std::vector<std::string> types;
  for (const std::string& extension : extensions) {
    for (const std::string& type : MimeTypesOfExtension(extension)) {
      if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    }
  }
  const std::string entry_path = DesktopEntryPath();
  const std::vector<std::string> old_lines = ReadLines(entry_path);
  // Types the old entry listed and no remaining extension needs. If it listed
  // "application/zip;application/gzip;" and only "zip" is left, `drop` ends up holding just
  // "application/gzip".
  std::set<std::string> drop;
  for (const std::string& type : SplitList(EntryValue(old_lines, "MimeType"))) drop.insert(type);
  const std::set<std::string> ours(types.begin(), types.end());
  for (const std::string& type : ours) drop.erase(type);

  UpdateMimePackage(extensions);
  UpdateMimeDefaults(ours, drop);

  // This also happens when extensions remain but none of them can be given a media type.
  if (types.empty()) {
    DeleteFile(entry_path);
    return;
  }
  // The old value is already escaped and is written back as it stands; passing it through
  // ExecProgram again would double its escapes.
  std::string exec = EntryValue(old_lines, "Exec");
  std::string icon_line = EntryValue(old_lines, "Icon");
  // The "%f" is added after the escaping, so it stays a field code, which the desktop replaces
  // with the file to open.
  if (!program.empty()) exec = ExecProgram(program) + " %f";
  if (!icon.empty()) icon_line = EntryIcon(icon);
  if (icon_line.empty()) icon_line = "package-x-generic";
  std::string mime;
  for (const std::string& type : types) mime += type + ";";
  // The entry is written anew as a whole: only Exec and Icon can carry over from the old one, and
  // any other line added to it by hand is lost.
  const std::vector<std::string> lines = {
      "[Desktop Entry]",
      "Type=Application",
      "Name=Quarno",
      "GenericName=Archiver",
      "Comment=Open, create and extract archives",
      "Exec=" + exec,
      "Icon=" + icon_line,
      "Terminal=false",
      "NoDisplay=false",
      "Categories=Utility;Archiving;Compression;",
      "MimeType=" + mime,
  };
  ForceDirectories(ExtractFileDir(entry_path));
  WriteFileAtomically(entry_path, JoinLines(lines), 0644);
}

std::string ClassKey(const std::string& key) { return "\\" + key; }

}  // namespace

std::string DesktopEntryPath() { return DataHome() + "applications/" + kDesktopEntryName; }

std::string MimeAppsListPath() {
  return XdgFolder("XDG_CONFIG_HOME", ".config/") + "mimeapps.list";
}

std::string MimePackagePath() { return DataHome() + "mime/packages/quarno-archives.xml"; }

// An empty result means the extension cannot be expressed as a media type; it then has class keys
// but no part in the desktop files.
std::vector<std::string> MimeTypesOfExtension(const std::string& extension) {
  const std::string lower = LowerCase(extension);
  for (const KnownType& known : KnownTypes()) {
    if (lower == known.extension) return {known.types.begin(), known.types.end()};
  }
  const std::string own = OwnMimeType(lower);
  if (own.empty()) return {};
  return {own};
}

void AssociateExt(const TArkDir& engine, const std::string& extension,
                  const std::string& program_path, const std::string& description,
                  const std::string& icon_file) {
  // Without the program file nothing changes at all, neither the class keys nor the desktop files.
  if (!FileExists(program_path)) return;
  const std::string e = LowerCase(extension);
  const std::string p = engine.ProgIdPrefix + e;
  RegWriteString(HKEY_CLASSES_ROOT, ClassKey("." + e), p, "");
  // Volume extensions of the split formats open as their first part's type.
  const char* volume_format = e == "arj"   ? "a%.2d"
                              : e == "ace" ? "c%.2d"
                              : e == "rar" ? "r%.2d"
                                           : nullptr;
  if (volume_format) {
    // For "rar" this writes ".r00" to ".r19", twenty keys that all name the class of ".rar" and so
    // share its icon and open command.
    for (int i = 0; i <= 19; ++i) {
      RegWriteString(HKEY_CLASSES_ROOT, ClassKey("." + Format(volume_format, {i})), p, "");
    }
  }
  RegWriteString(HKEY_CLASSES_ROOT, ClassKey(p), description, "");
  RegWriteString(HKEY_CLASSES_ROOT, ClassKey(p + "\\DefaultIcon"), icon_file + ",0", "");
  RegWriteString(HKEY_CLASSES_ROOT, ClassKey(p + "\\shell\\open"), "Open with &Quarno", "");
  // Both the program and the "%1" are quoted so that paths with blanks stay single arguments.
  RegWriteString(HKEY_CLASSES_ROOT, ClassKey(p + "\\shell\\open\\command"),
                 "\"" + program_path + "\" \"%1\"", "");
  // A desktop entry cannot hold a line break; the class keys above still do.
  if (HasLineBreak(program_path) || HasLineBreak(icon_file)) return;
  // Has to come after the key writes, because the sync finds the new extension by reading the
  // class keys. The path is made absolute, as a desktop may start the entry from any folder.
  SyncDesktopAssociations(engine.ProgIdPrefix, ExpandFileName(program_path), icon_file);
}

void UnassociateExt(const TArkDir& engine, const std::string& extension) {
  const std::string p = engine.ProgIdPrefix + extension;
  RegDeleteKeyTree(HKEY_CLASSES_ROOT, ClassKey("." + extension));
  RegDeleteKeyTree(HKEY_CLASSES_ROOT, ClassKey(p + "\\DefaultIcon"));
  RegDeleteKeyTree(HKEY_CLASSES_ROOT, ClassKey(p + "\\shell\\open\\command"));
  RegDeleteKeyTree(HKEY_CLASSES_ROOT, ClassKey(p));
  // Run once the keys are gone, so the extension is no longer found. The empty strings keep the
  // program and icon the entry already has for the extensions that remain.
  SyncDesktopAssociations(engine.ProgIdPrefix, "", "");
}

// Takes the extension without its dot. For one set by AssociateExt the result is the type name
// (the prefix + the extension), not the description shown to users.
std::string GetExtFileType(const std::string& extension) {
  return RegReadString(HKEY_CLASSES_ROOT, "." + extension, "");
}

// Neither AssociateExt nor UnassociateExt calls this, so one call can follow a whole series of
// changes.
void NotifyAssociationChanged(TArkDir& engine) {
  if (!FindProgram("update-desktop-database").empty()) {
    ProcessOptions options;
    options.output = OutputMode::kDiscard;
    options.timeout = std::chrono::seconds(60);
    try {
      RunProcess("update-desktop-database", {DataHome() + "applications"}, options);
    } catch (const EOSError&) {
      // Desktops also read the entries directly; the cache is only a speed-up.
    }
  }
  // Reached whether the tool ran, failed to start or is not installed.
  engine.RebuildIconCache();
}

}  // namespace quarno
