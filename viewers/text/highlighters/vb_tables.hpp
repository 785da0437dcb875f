// The keyword tables of the Visual Basic dialects.
#pragma once

#include <span>

#include "viewers/text/highlighter_scanner.hpp"

namespace quarno {

// A table of 134 entries; built once per list, so call it from one place
// per dialect.
const TCodeKeywordTable& VBKeywordTable(std::span<const char* const> keywords);

}  // namespace quarno
