/*
 * Builds and wires one shared command table on first use; callers get a reference.
 */
#include "app/dialog_commands.hpp"

#include "app/dialog_wiring.hpp"

namespace quarno {

TDialogCommands& DialogCommands() {
  static TDialogCommands commands = [] {
    TDialogCommands wired;
    WireWindowDialogs(wired);
    return wired;
  }();
  return commands;
}

}  // namespace quarno
