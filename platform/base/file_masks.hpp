// File-name masks of the class library, compared without regard to ASCII case.
#pragma once

#include <string_view>

namespace quarno {

// '*' any run of characters, '?' exactly one, "[abc]" / "[a-z]" / "[!a-z]"
// one character of (or not of) a set; an unclosed '[' stands for itself.
// A mask ending in ".*" also matches a name without a dot there ("*.*"
// matches every name, "readme.*" matches "readme").
bool MatchesMask(std::string_view name, std::string_view mask);

// The folder-search flavour used by FindFirst: the same, but '[' is an
// ordinary character (search masks have no sets).
bool MatchesFindMask(std::string_view name, std::string_view mask);

}  // namespace quarno
