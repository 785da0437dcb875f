// What each archive kind can do in this build, by the archive's extension (the
// limits in each kind's row of engine/archive_kinds.hpp): some kinds are read
// here but never written (a package rewritten as a tar would be destroyed), some
// cannot be tested. A job asks before it touches anything, so a
// refusal leaves every file as it was.
#pragma once

#include <string>

#include "engine/support_type.hpp"

namespace quarno {

// "" when the kind of `archive` (judged by its extension) may do `operation`,
// else one line saying why not ("DEB archives can be read but not written.").
// Kinds this table does not know are left to the back-ends.
std::string KindLimit(const std::string& archive, OperationType operation);

class TArkDir;

// "" when this build can do `operation` on `archive`: an external definition
// claims it, or the kind has a back-end that does it (the engine's capability
// table, with the libraries it needs) within the kind's limits; else one line
// saying why not. The window's commands and the command-line jobs both ask
// here, so neither offers what the other refuses. A self-extractor is made
// from a zip copy of any archive that can be extracted.
std::string OperationRefusal(TArkDir& engine, const std::string& archive, OperationType operation);

}  // namespace quarno
