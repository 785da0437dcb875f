// Whether a file added to an archive changed while it was read. A writer stamps the
// file when it opens it and asks again once it has read it: a log still being
// written, or a file cut short meanwhile, is then named rather than stored as if
// whole without a word.
#pragma once

#include <cstdint>
#include <string>

namespace quarno {

// The file open at a descriptor, as it stood when it was opened.
struct OpenFileStamp {
  bool known = false;
  uint64_t size = 0;
  int64_t modified_ns = 0;
};

OpenFileStamp StampOpenFile(int fd);

// After `read` bytes were taken from the file open at `fd` up to its end (or up to
// the size its record was written with): whether it held another size when it was
// opened (`at_open`), holds another now, or was written to meanwhile.
bool ChangedWhileRead(int fd, const OpenFileStamp& at_open, uint64_t read);

// The words every writer uses for such a file ("big.log changed while it was
// added; it is stored as read").
std::string ChangedWhileAddedText(const std::string& name);

}  // namespace quarno
