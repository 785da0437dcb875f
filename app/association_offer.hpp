// Whether the window offers the association dialog when it first shows: the
// user has not turned the offer off, and some archive extension is not
// registered to this program.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quarno {

// False only when "Software\Quarno\General" exists and its AssocShowAgain is
// false; a missing or unreadable value counts as true. Creates nothing.
bool GetAssocShowAgain();

// True at the first extension whose registered file-type name does not
// contain "Quarno" (case-sensitive).
bool SomeExtensionNotOurs(const std::vector<std::string>& extensions,
                          const std::function<std::string(const std::string&)>& file_type_of);

}  // namespace quarno
