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

}  // namespace quarno
