// The commands on the open archive's file: move, copy, rename, delete and
// wipe. Each does nothing while no archive is open.
#pragma once

namespace quarno {

struct TDialogCommands;

void WireArchiveFileCommands(TDialogCommands& commands);

}  // namespace quarno
