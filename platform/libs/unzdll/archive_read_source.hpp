// The archive file as libzip reads it: positioned reads (pread) through a read-ahead
// buffer, so the many small reads of a directory of small entries cost few system
// calls and no seeks.
#pragma once

#include <zip.h>

namespace quarno::ziplib {

// A libzip source over the bytes of the open file `fd` (not closed by the source) from
// `start` to `end`; nullptr on failure. A start after the beginning hides a program put
// in front of an archive whose offsets count from the zip data.
zip_source_t* CreateArchiveReadSource(int fd, zip_uint64_t start, zip_uint64_t end,
                                      zip_error_t* error);

}  // namespace quarno::ziplib
