// The special folders the program was designed around, mapped to their Linux
// places. Every function returns the folder with a trailing '/'.
#pragma once

#include <string>

namespace quarno {

// Folder of the running executable (/proc/self/exe).
std::string ProgramFolder();

// The program is two files in one folder: quarno runs the command-line jobs
// without loading any window-system library (so a job starts fast) and hands
// everything that needs a window to quarno-window, which it replaces itself with.
inline constexpr const char* kProgramFileName = "quarno";
inline constexpr const char* kWindowProgramFileName = "quarno-window";
// The program to record or associate: the running executable, except that the
// window program stands for the quarno beside it, the file users start.
std::string ProgramFile();
// $XDG_DESKTOP_DIR, else the XDG_DESKTOP_DIR line of user-dirs.dirs, else
// ~/Desktop.
std::string DesktopFolder();
// The same for XDG_DOCUMENTS_DIR, else ~/Documents.
std::string DocumentsFolder();
// $TMPDIR, else /tmp (the shared system temp folder; private names are made
// under temp_folder.hpp's base, never directly here).
std::string TempFolder();
// Stand-in for the Windows folder: the program's data folder,
// $XDG_DATA_HOME/quarno/ (default ~/.local/share/quarno/). Not created here.
std::string WindowsFolder();
// The design's drive root "C:\".
std::string DriveRoot();
// The user's home folder ($HOME, else the password database).
std::string HomeFolder();

// Shell special folder numbers the program asks for.
inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PROGRAMS = 0x0002;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_WINDOWS = 0x0024;

// The folder for a shell special folder number; "" for numbers without a
// Linux place. CSIDL_PROGRAMS is the user's applications menu folder
// ($XDG_DATA_HOME/applications/).
std::string SpecialFolderPath(int csidl);

}  // namespace quarno
