// File associations: the archive extensions' class keys that make archive files
// open with the program, kept in the registry store's classes root, and their
// desktop counterpart: a desktop entry for the program under the XDG data folder
// ("applications/quarno.desktop") listing the archive types it opens, and those
// types' defaults in the user's "mimeapps.list".
#pragma once

#include <string>
#include <vector>

namespace quarno {

class TArkDir;

// The desktop entry's file name.
inline constexpr const char* kDesktopEntryName = "quarno.desktop";

// $XDG_DATA_HOME/applications/quarno.desktop (default ~/.local/share/...).
std::string DesktopEntryPath();
// $XDG_CONFIG_HOME/mimeapps.list (default ~/.config/mimeapps.list).
std::string MimeAppsListPath();
// $XDG_DATA_HOME/mime/packages/quarno-archives.xml: the types this system has no
// name for, declared by their file-name pattern.
std::string MimePackagePath();

// The media types of the extension (without dot, any case): the well-known
// names for the archive types, else one type of our own
// ("application/x-quarno-<ext>").
std::vector<std::string> MimeTypesOfExtension(const std::string& extension);

// Makes archive files of the extension (without dot) open with the program. Does
// nothing when the program file does not exist. Writes the class keys:
//   ".<ext>" = <ProgIdPrefix><ext>, the volume extensions of arj, ace and rar,
//   <ProgIdPrefix><ext> = description, "\DefaultIcon" = icon + ",0",
//   "\shell\open" = "Open with &Quarno", "\shell\open\command" = "<program>" "%1"
// and makes the extension's media types open with the program's desktop entry.
void AssociateExt(const TArkDir& engine, const std::string& extension,
                  const std::string& program_path, const std::string& description,
                  const std::string& icon_file);
// Undoes AssociateExt: deletes the class keys (the volume extensions stay) and
// takes the extension's media types off the desktop entry and the defaults that
// point at it; a desktop entry left with no type is removed.
void UnassociateExt(const TArkDir& engine, const std::string& extension);
// The file type the extension (without dot) is registered to; "" when none.
std::string GetExtFileType(const std::string& extension);
// Tells the desktop that associations changed (refreshes its cache of desktop
// entries when the tool for it is installed) and rebuilds the engine's icons.
void NotifyAssociationChanged(TArkDir& engine);

}  // namespace quarno
