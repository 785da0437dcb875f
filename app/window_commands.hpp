// The commands that open the program's own windows (the about box, the script
// editor, the printed listing and its preview), wired only when those windows
// are built into the program.
#pragma once

namespace quarno {

struct TDialogCommands;

void WireWindowCommands(TDialogCommands& commands);

}  // namespace quarno
