// Windows bitmaps of 1, 4, 8 or 24 bits behind the 52- and 56-byte headers
// (the 40-byte header followed by colour masks, which such pixels do not
// use). The toolkit's reader refuses those header sizes but reads the same
// file behind a 40-byte header, palette, run-length codes and all; so the
// masks are cut out and the rest handed on unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quarno {

// Whether the file (from its 14-byte file header on) is one rewritten here;
// its first 34 bytes are enough to tell.
bool IsShortHeaderBitmap(std::span<const std::uint8_t> head);

// The same file behind a 40-byte header: the masks dropped, the palette and
// pixels moved up, the file size and pixel offset mended. Nothing when the
// pixel offset points into the header, where no pixels can start.
std::optional<std::vector<std::uint8_t>> WithPlainHeader(std::span<const std::uint8_t> file);

}  // namespace quarno
