#include "app/window_commands.hpp"

#include "app/dialog_commands.hpp"
#include "app/main_form.hpp"
#include "app/windows/about_box.hpp"
#include "app/windows/print_folder_form.hpp"
#include "app/windows/script_editor.hpp"
#include "controls/engine_views/ark_list_view.hpp"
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

}  // namespace

void WireWindowCommands(TDialogCommands& commands) {
  commands.About = [](TMainForm& window) { ShowAboutBox(&window); };
  commands.RunScript = [](TMainForm& window) { RunScriptEditor(&window, window.ArkDir1()); };
  commands.PrintContents = [](TMainForm& window) { PrintListing(window, false); };
  commands.PrintPreview = [](TMainForm& window) { PrintListing(window, true); };
}

}  // namespace quarno
