#include "app/dialog_commands.hpp"

namespace quarno {

TDialogCommands& DialogCommands() {
  static TDialogCommands commands;
  return commands;
}

}  // namespace quarno
