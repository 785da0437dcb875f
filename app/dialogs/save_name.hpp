// The name a save dialog hands back: a typed name that does not say its type
// gets the extension of the type chosen in the dialog's type list.
#pragma once

#include <string>
#include <vector>

#include "app/dialogs/dialog_runner.hpp"

namespace quarno {

// The extension each entry of a "Name|*.a;*.b|..." filter gives a name: its
// first pattern's (".a"); "" for an entry whose first pattern names none ("*").
std::vector<std::string> FilterExtensions(const std::string& filter);

// The entry of the filter whose extension is `extension` (any case); -1 for none.
int FilterEntryOf(const std::string& filter, const std::string& extension);

// The typed name as the file to write: kept when its extension says its type
// (any extension, or one `request.names_type` takes), else with the chosen
// entry's extension added (the request's default where the entry gives none).
std::string SavedName(const FileDialogRequest& request, const std::string& typed, int chosen_entry);

}  // namespace quarno
