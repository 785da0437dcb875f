// The class library's path shortening for captions: folders after the root are
// replaced, one at a time from the left, by "..." until the text fits.
#pragma once

#include <string>

#include "platform/gui/fonts.hpp"

namespace quarno {

// Shortens a native path ("/home/user/archives/a.zip" -> "/.../archives/a.zip"
// -> ".../a.zip" -> "a.zip") until it is at most `max_width` pixels wide in
// `font`, measured through the installed text measurer; the file name itself
// is never cut.
std::string MinimizeName(const std::string& path, const TFont& font, int max_width);

}  // namespace quarno
