// The records of a Windows metafile that carry a device-independent bitmap
// (blits, stretched bitmaps, bits to the device, pattern brushes), checked
// before the metafile is played: the player sizes its work by the bitmap's
// header alone.
#pragma once

#include <string_view>

namespace quarno {

// `record` is one whole record: its size, function and words. A record
// without a bitmap passes; one whose bitmap does not pass raises the
// picture library's message for a damaged WMF file.
void CheckMetafileBitmapRecord(std::string_view record);

}  // namespace quarno
