// The dialogs the window itself asks through: the open dialog, the password
// and key questions of the engine, and the association offer at start-up.
#pragma once

namespace quarno {

struct TDialogCommands;

// Sets those commands to the program's dialogs (shown through the dialog
// runner, so tests can play them).
void WireWindowDialogs(TDialogCommands& commands);

}  // namespace quarno
