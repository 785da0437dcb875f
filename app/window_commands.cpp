#include "app/window_commands.hpp"

#include "app/command_outcome.hpp"
#include "app/dialog_commands.hpp"
#include "app/main_form.hpp"
#include "app/windows/about_box.hpp"
#include "app/windows/print_folder_form.hpp"
#include "app/windows/script_editor.hpp"
#include "controls/engine_views/ark_list_view.hpp"
#include "engine/ark_dir.hpp"
#include "shell/shell_explorer_list_view.hpp"

namespace quarno {

namespace {

// Prints or previews the list the window shows, under the window's caption.
void PrintListing(TMainForm& window, bool preview) {
  // The file list reads its rows' names and icons only when they scroll into
  // view; a printed row must not be blank for never having been seen.
  if (!window.ArchiveMode()) window.ShellExplorerListView1()->FetchAllItems();
  PrintFolderListing(&window, window.ShellExplorerListView1(), window.ArkListView1(), !window.ArchiveMode(),
                     preview, window.windowTitle());
}

// The script runs on an engine of its own: the archive open here is its
// archive until it opens another. What it did to the open archive is shown.
void RunScriptFromEditor(TMainForm& window) {
  TArkDir& engine = window.ArkDir1();
  TCommandOutcome outcome(window.EngineLog());
  bool whole = true;
  if (!RunScriptEditor(&window, engine, &whole)) return;
  outcome.Step(whole, "Running the script");
  if (window.ArchiveMode() && engine.ArchiveCount > 0) {
    outcome.Step(engine.List(0, 0), "Listing " + engine.ArchiveName());
    window.ReloadEngineViews();
  }
  window.DoneStatus(outcome);
}

}  // namespace

void WireWindowCommands(TDialogCommands& commands) {
  commands.About = [](TMainForm& window) { ShowAboutBox(&window); };
  commands.RunScript = RunScriptFromEditor;
  commands.PrintContents = [](TMainForm& window) { PrintListing(window, false); };
  commands.PrintPreview = [](TMainForm& window) { PrintListing(window, true); };
}

}  // namespace quarno
