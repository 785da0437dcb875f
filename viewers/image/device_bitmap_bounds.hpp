// Device-independent bitmaps inside metafile records, checked before the
// metafile libraries see them. The libraries believe the bitmap's header: a
// record of a hundred bytes claiming a bitmap of 20000 x 20000 pixels, a
// header longer than the record, or a colour table of two billion entries
// cost them minutes and gigabytes. A bitmap passes only when its header is
// one a real program writes and its pixels can come from the bytes it has.
#pragma once

#include <cstdint>
#include <string_view>

namespace quarno {

// `info` holds the header and its colour table, `bits` the pixels, as the
// enhanced metafile's records keep them apart. Raises "Cannot load image..."
// naming `format` for a bitmap that does not pass. A record that sends only
// some rows to the device holds no more than `most_rows` of them.
void CheckDeviceBitmap(std::string_view info, std::string_view bits, const char* format,
                       std::uint64_t most_rows = UINT64_MAX);

// The same for a bitmap whose pixels follow its table, as in the Windows
// metafile's records: `packed` runs to the record's end.
void CheckPackedDeviceBitmap(std::string_view packed, const char* format);

}  // namespace quarno
