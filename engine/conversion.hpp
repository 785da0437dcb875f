// Converting an archive into another type: a private engine extracts every
// member into a temp folder (with its folders) and adds the files to a new
// archive, whose type comes from its extension. A conversion never adds into an
// archive that exists already.
#pragma once

#include <string>

#include "engine/support_type.hpp"

namespace quarno {

class TArkDir;

// Converts source into a new archive target. With use_paths the members keep
// their folders inside the new archive; without, they are stored by name alone.
// A non-empty password encrypts the new archive. When target exists the user
// is asked whether to replace it (No leaves it as it was); the new archive is
// made under a free name beside it and takes target's name only once complete.
// False (with a message naming each member) when a member could not be
// extracted or kept apart: then no new archive is made.
bool ConvertArchive(TArkDir& engine, const std::string& source, const std::string& target,
                    bool use_paths, const std::string& password);

// Converts archive archive_index of the engine into the type, keeping folders,
// into archive's name without extension + "." + the type's default extension,
// or the first free name made by putting a number before the extension. Returns
// the new archive's name, "" when the conversion failed.
std::string ConvertToType(TArkDir& engine, int archive_index, SupportType type);

// The first name that does not exist: name itself, else name without extension
// + n + extension for n = 0, 1, ... 100; "" when all are taken.
std::string FreeArchiveName(const std::string& name);

// Copies the engine's per-type extension lists into another engine, so a private
// engine types files as its caller does.
void CopyTypeSettings(const TArkDir& from, TArkDir& to);
// The same without the external archivers' formats (the inner engines of nested
// extraction keep their own).
void CopyTypeLists(const TArkDir& from, TArkDir& to);

// Fills the engine's service hooks this module and its neighbours serve
// (conversion, shortcuts) and registers the script interpreter; hooks another
// module filled already are left as they are.
void InstallArchiveToolServices();

}  // namespace quarno
