/*
 * Asks for a scan program and its parameters and turns them into an argument list.
 */
#include "app/dialogs/scan_dialog.hpp"

#include "engine/command_line.hpp"

namespace quarno {

TScanForm::TScanForm(QWidget* parent)
    : TQuarnoDialog(parent, "TScanForm", QString(kLongCaption) + "Scan Archive", 400, 150) {
  AddLabel(this, "Scan program:", 8, 8);
  ScanNameEdit = AddEdit(this, "ScanNameEdit", 8, 24, 384);
  AddLabel(this, "Parameters:", 8, 52);
  ScanParamEdit = AddEdit(this, "ScanParamEdit", 8, 68, 384);
  AddOkCancel("Scan", 112);
  Store("Config", {"ScanNameEdit.Text", "ScanParamEdit.Text"});
}

// Parameters "-r -v" and the folder "/tmp/my files" give four elements: program, "-r", "-v" and
// the folder. The program field is taken whole, so blanks in its path do not split it.
std::vector<std::string> TScanForm::ScanCommand(const std::string& folder) const {
  std::vector<std::string> command{TextOf(ScanNameEdit)};
  for (std::string& argument : SplitCommandLine(TextOf(ScanParamEdit))) {
    command.push_back(std::move(argument));
  }
  command.push_back(folder);
  return command;
}

}  // namespace quarno
