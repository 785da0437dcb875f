// Opening a file with the right tool: REG files are imported into the registry
// store (after asking), INF files cannot be installed on this system, and every
// other file or folder goes to the desktop's opener (xdg-open).
#pragma once

#include <string>

namespace quarno {

class TArkDir;

// By the extension (any case): ".INF" -> InstallInf, ".REG" -> ImportRegFile,
// anything else -> the desktop's opener, or OpenWithParameters when parameters
// are given. False (with a message through the engine's message event) when the
// file could not be opened.
bool OpenFileWithTool(TArkDir& engine, const std::string& file, const std::string& parameters);

// A program is started with the parameters (split as a command line is) in its
// own folder, without waiting; any other file goes to the desktop's opener, and
// the message says that the parameters could not be passed to it.
bool OpenWithParameters(TArkDir& engine, const std::string& file, const std::string& parameters);

// Setup-information files need the other platform's installer: returns 0
// (nothing started); the caller says why.
int InstallInf(const std::string& file, const std::string& section_suffix);

// Imports the keys of a REGEDIT4 file into the registry store, after the user
// agreed to a question (the default answer is No). Only the roots the store keeps
// (the current user's and the classes root) can be imported; a file naming any
// other root, or that cannot be read, imports nothing. True when the keys were
// imported; otherwise why tells what kept them out, for the caller to report.
bool ImportRegFile(const std::string& file, std::string& why);

// Shows the folder in the file manager; false when the opener failed.
bool OpenFolderWithTool(TArkDir& engine, const std::string& folder);

}  // namespace quarno
