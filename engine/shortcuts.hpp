// Shortcuts: desktop entries (freedesktop ".desktop" files) that open a file,
// made in one of the shell's places.
#pragma once

#include <string>

namespace quarno {

class TArkDir;

// Where a shortcut goes, by the design's location codes.
inline constexpr int kShortcutDesktop = 0;
inline constexpr int kShortcutQuickLaunch = 1;
inline constexpr int kShortcutSendTo = 2;
inline constexpr int kShortcutStartMenu = 3;
inline constexpr int kShortcutPrograms = 4;
inline constexpr int kShortcutOwnFolder = 5;

// The folder of a place, with a trailing '/': the desktop is the XDG desktop
// folder; the start menu and its programs are the user's applications folder;
// quick launch and send-to have no place here (""). Other codes give "".
std::string ShortcutPlaceFolder(int location);

// Makes a desktop entry for file: in the place's folder, or in its sub_folder
// when one is given, or (location 5) in the folder sub_folder itself; the
// folder is created when missing. The entry is named after the file with
// ".desktop" appended (the file's own extension stays) and opens it with the
// desktop's opener. False with a message when the place has no folder here or
// the entry cannot be written.
bool CreateShortcut(TArkDir& engine, const std::string& file, int location,
                    const std::string& sub_folder);

// The text of the desktop entry for a file.
std::string DesktopEntryText(const std::string& file);

}  // namespace quarno
