// The records of an enhanced metafile that carry device-independent bitmaps
// (blits, stretched and alpha-blended bitmaps, bits to the device, pattern
// and mono brushes), checked before the metafile is converted: the converter
// sizes its work by each bitmap's header and trusts the record's offsets.
#pragma once

#include <string_view>

namespace quarno {

// `record` is one whole record, its type and size first. A record without a
// bitmap passes; one whose bitmap lies outside it or does not pass raises the
// picture library's message for a damaged EMF file.
void CheckEnhancedBitmapRecord(std::string_view record);

}  // namespace quarno
