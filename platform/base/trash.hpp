// The user's home trash as the desktop's file managers keep it: the moved
// file in $XDG_DATA_HOME/Trash/files/ (default ~/.local/share/Trash) and, under
// the same name plus ".trashinfo", a note in Trash/info/ of where it came from
// and when it was deleted, so that a file manager can put it back. This is the
// program's "undo-able" delete.
#pragma once

#include <string>

namespace quarno {

// The home trash folder, without a trailing '/' ($XDG_DATA_HOME/Trash when that
// variable holds an absolute path, else ~/.local/share/Trash). Not created here.
std::string HomeTrashFolder();

// Moves `path` (a file, a link itself or a folder; a name without folder is
// taken in the current folder) into the home trash. False, with the reason in
// `reason` when given, when it could not; nothing is changed then. A file on
// another file system than the trash is not copied over: the caller decides
// whether to delete it outright instead.
bool MoveToTrash(const std::string& path, std::string* reason = nullptr);

// The Path= value of a trash note: every byte but the unreserved characters of a
// URL (letters, digits, "-_.!~*'()") and '/' written as %XX.
std::string TrashInfoPathValue(const std::string& absolute_path);

}  // namespace quarno
