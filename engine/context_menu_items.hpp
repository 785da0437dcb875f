// The items of the file manager's context menu, as the program writes them for
// the context-menu library: under HKEY_CURRENT_USER
// "Software\Quarno\ShellExtension\archive" for archives, and under both
// "...\file" and "...\folder" for files and folders; the caption is the value's
// name and the command its text. A check box of the options window (stored in
// "Software\Quarno\Config" as "<box>_Checked") says whether an item is written.
#pragma once

#include <array>
#include <string>

namespace quarno {

struct ContextMenuItem {
  const char* box;  // the options window's check box
  const char* caption;
  const char* command;
  bool archive;   // else offered for files and folders alike
  bool offered_at_first_start;
};

// In the order the context-menu library lists them.
extern const std::array<ContextMenuItem, 9> kContextMenuItems;

// Writes the item (or deletes it, when not offered) in every key of its group.
// Raises ERegistryException when the store cannot be written.
void WriteContextMenuItem(const ContextMenuItem& item, bool offered);

// At the first start (no menu key written, no check box of the options window
// stored) writes the items offered at first start and ticks their boxes, so the
// menu works before the options window was ever opened; and where the list of
// archive extensions that get the archive items was never set, writes the
// default list; and ticks each of the boxes "Use path when extracting", "Add
// subdirectory when adding" and "Use path when adding" that was never stored, so
// the first job keeps the archives' folders. A user's own choice, even of no
// items or of a box left unticked, is never overwritten.
// With `program_path`, also records it as the program the context-menu library
// starts. Raises ERegistryException when the store cannot be written.
void WriteFirstStartContextMenu(const std::string& program_path = {});

}  // namespace quarno
