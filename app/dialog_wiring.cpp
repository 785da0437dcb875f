/*
 * Fills the command table: the group wirers run first, then the window's own questions are set
 * here as lambdas. Each question creates its dialog on the stack, shows it, and reads the answer
 * before the dialog is destroyed. A cancelled question gives nullopt or false.
 */
#include "app/dialog_wiring.hpp"

#include <cmath>

#include "app/archive_commands.hpp"
#include "app/archive_file_commands.hpp"
#include "app/file_pane_commands.hpp"
#include "app/tool_commands.hpp"
#include "app/window_commands.hpp"
#include "app/dialog_commands.hpp"
#include "app/dialogs/association_dialog.hpp"
#include "app/dialogs/czip_key_dialogs.hpp"
#include "app/dialogs/dialog_runner.hpp"
#include "app/dialogs/password_dialog.hpp"
#include "app/main_form.hpp"
#include "controls/dialog/spin_edit.hpp"

namespace quarno {

void WireWindowDialogs(TDialogCommands& commands) {
  WireArchiveCommands(commands);
  WireToolCommands(commands);
  WireArchiveFileCommands(commands);
  WireFilePaneCommands(commands);
  WireWindowCommands(commands);
  // Assigned after the group wirers, so these entries win if one of those set the same command.
  commands.ChooseArchive = [](TMainForm&) -> std::optional<std::string> {
    FileDialogRequest request;
    request.title = "Open Archive";
    request.filter = "All files (*.*)|*";
    std::string chosen;
    if (!ChooseFile(request, chosen)) return std::nullopt;
    return chosen;
  };
  commands.AskPassword = [](TMainForm& window, const std::string& member) -> std::optional<std::string> {
    TPasswordForm dialog(&window);
    dialog.SetFileName(member);
    // Cancel gives nullopt, while OK on an empty field gives an empty string; callers can tell the
    // two apart.
    if (ShowDialog(dialog) != mrOk) return std::nullopt;
    return dialog.Password();
  };
  commands.AskKeys = [](TMainForm& window, int& key1, int& key2, int& key3) {
    TCryptoZipDecryptForm dialog(&window);
    if (ShowDialog(dialog) != mrOk) return false;
    // The keys are written only after OK, so a cancel leaves the caller's values untouched. lround
    // takes the nearest whole number, where a bare cast would cut 6.9 down to 6.
    key1 = static_cast<int>(std::lround(dialog.VxSpinEdit1->Value()));
    key2 = static_cast<int>(std::lround(dialog.VxSpinEdit2->Value()));
    key3 = static_cast<int>(std::lround(dialog.VxSpinEdit3->Value()));
    return true;
  };
  commands.AssociationExtensions = [] {
    std::vector<std::string> extensions;
    for (const AssociationRow& row : kAssociationRows) extensions.push_back(row.extension);
    return extensions;
  };
  commands.Associations = [](TMainForm& window) {
    TAssociationForm dialog(&window.ArkDir1(), &window);
    ShowDialog(dialog);
  };
}

}  // namespace quarno
