// The commands of the main window that act on the open archive or make one:
// New, Add, Extract, Delete, Test, Run, Install, Checkout, Scan, Hot Edit,
// Mail and the group selections. Each shows its dialog through the dialog
// runner, copies the answers into the window's engine and runs one operation.
#pragma once

#include <string>

namespace quarno {

struct TDialogCommands;
class TMainForm;

void WireArchiveCommands(TDialogCommands& commands);

// The scanner dialog; on OK, when its program exists, starts it on `folder`
// followed by the dialog's parameters.
void RunScanner(TMainForm& window, const std::string& folder);

// The add dialog's type-list entry of an archive in the add dialog.
int AddTypeIndexOf(const std::string& archive_name, int support_type);

}  // namespace quarno
