// The windows of the command line's /d and /f jobs: the save dialog that
// chooses the archive to add to, and the extract dialog.
#pragma once

namespace quarno {

// Hands both windows to the command-line dispatcher.
void InstallCommandLineWindows();

}  // namespace quarno
