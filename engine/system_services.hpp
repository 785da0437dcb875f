// Installs this system's ties to the desktop into the engine's service hooks:
// opening files and folders, registered file types and the install monitor.
// Hooks another module already filled are left as they are.
#pragma once

namespace quarno {

void InstallSystemServices();

}  // namespace quarno
