// Windows bitmaps whose pixels are packed by bit masks: every 16-bit one
// (five bits a colour unless masks say otherwise), and 32-bit ones behind the
// 52- and 56-byte headers (masks in the header, the second with alpha's),
// which paint programs write and the toolkit's reader refuses. Each sample
// is widened to eight bits by repeating its bits, so full white stays 255.
#pragma once

#include <cstdint>
#include <span>

#include "viewers/image/bitmap_data.hpp"

namespace quarno {

// Whether the file (from its 14-byte file header on) is one read here; the
// first 70 bytes, or all there are, are enough to tell.
bool IsMaskPackedBitmap(std::span<const std::uint8_t> head);

// Reads such a file into a 32-bit bitmap; answers whether it has alpha.
// Raises the library's messages for damage, with short_name in them.
bool LoadMaskPackedBitmap(std::span<const std::uint8_t> file, TBitmapData& into, const char* short_name);

}  // namespace quarno
