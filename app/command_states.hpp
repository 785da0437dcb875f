// Which commands of the main window are enabled (or shown) for the open
// archive: a plain table, worked out without any window so it can be checked
// row by row; the window copies it onto its buttons and menu items.
#pragma once

#include <string>

namespace quarno {

class TArkDir;

struct TCommandInputs {
  bool open = false;
  bool can_add = false;
  bool can_extract = false;
  bool can_delete = false;
  bool can_test = false;
  bool is_exe = false;  // the archive name's extension, upper-cased, is ".EXE"
};

struct TCommandStates {
  bool archive_mode = false;
  // Close Archive, Mail Archive, List button, Add Bookmark.
  bool open_only = false;
  // Create New Folder, Create Shortcut, Batch Add, Batch Extract, Merge Archives.
  bool closed_only = false;
  bool file_items_visible = false;     // cut, copy, paste, rename, delete, wipe, properties
  bool archive_items_visible = false;  // move, copy, rename, delete, wipe archive
  bool zip_to_exe = false;
  bool exe_to_zip = false;
  bool add = false;  // Add button, Add Files and Hot Edit items
  bool extract = false;
  bool del = false;
  bool sfx = false;
  std::string sfx_caption = "Sfx";
  bool convert = false;
  bool close = false;
  bool run = false, checkout = false, scan = false;
  bool test = false;
  bool install = false, mail = false;

  bool operator==(const TCommandStates&) const = default;
};

TCommandStates ComputeCommandStates(const TCommandInputs& in);

// The inputs for the engine's archive 0 (closed when `open` is false).
TCommandInputs CommandInputsFor(TArkDir& engine, bool open);

}  // namespace quarno
