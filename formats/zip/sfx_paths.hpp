// What a self-extractor makes of its stored texts. The folder it offers to
// extract into, from the default folder
// stored in its settings: "><" is the system temp folder ("><name" a folder in
// it), a registry key ("HKEY_CURRENT_USER\Software\Maker\Tool\InstallDir") is
// the folder that value holds, optionally followed by "|" and a subfolder name.
// Anything else is a folder name as it stands.
#pragma once

#include <string>

namespace quarno {

// The folder to offer; "" when a registry key names no value that holds one.
std::string SfxTargetFolder(const std::string& default_dir);

// The command line to run once the files are out, for the shell: "|" between the
// program and its arguments becomes a blank, and "><" the extract folder, quoted.
std::string SfxCommandLine(const std::string& command, const std::string& folder);

}  // namespace quarno
