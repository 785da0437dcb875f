// The commands of the main window that act on the open archive or make one:
// New, Add, Extract, Delete, Test, Run, Install, Checkout, Scan, Hot Edit,
// Mail and the group selections. Each shows its dialog through the dialog
// runner, copies the answers into the window's engine and runs one operation.
#pragma once

#include <functional>
#include <string>

namespace quarno {

class TArkDir;
class TCommandOutcome;
class TDialogForm;
struct TDialogCommands;
class TMainForm;

void WireArchiveCommands(TDialogCommands& commands);

// The scanner dialog; on OK, when its program exists, starts it on `folder`
// followed by the dialog's parameters.
void RunScanner(TMainForm& window, const std::string& folder);

// Dialogs restore their last values as they show; what a command proposes
// for this run is set after that.
void ProposeOnShow(TDialogForm& dialog, std::function<void()> propose);

// A member's name inside its archive ('\\' between folders) made a path
// below folder.
std::string MemberFile(const std::string& folder, std::string member);

// Sets the engine to extract its selection into folder, with or without the
// members' folders, asking before it overwrites and leaving nested archives
// packed.
void SetPlainExtraction(TArkDir& engine, const std::string& folder, bool use_folders);

// Extracts the engine's selection into a fresh run temp folder, which it
// gives back; "" when the extraction failed, having said why.
std::string ExtractSelectionToTemp(TMainForm& window, bool use_folders);
// The same as one step of a longer command: a failure is kept in the
// outcome, for the command to report with its other steps.
std::string ExtractSelectionToTemp(TMainForm& window, bool use_folders, TCommandOutcome& outcome);

// The add dialog's type-list entry of an archive in the add dialog.
int AddTypeIndexOf(const std::string& archive_name, int support_type);

}  // namespace quarno
