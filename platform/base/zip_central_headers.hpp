// Where a zip archive's central directory goes on past a damaged header. A header
// is damaged when its signature is wrong, or when its name, extra and comment
// lengths lead neither to the next header (or one whose signature alone is
// broken) nor to the directory's end. The walk then passes over it to the next
// header signature, so that the entries behind it are still found; no length of
// the damaged header is trusted for that.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quarno {

// The `count` directory bytes at `offset` ahead of the walk's position, or nullptr
// when they are not there (past the directory, or unreadable).
using ZipDirectoryPeek = std::function<const unsigned char*(uint64_t offset, size_t count)>;

struct ZipCentralHeaderCheck {
  // Empty for a sound header; else what is wrong with it, in words.
  std::string damage;
  // For a damaged header: the bytes to pass over, up to the next header signature
  // (or to the directory's end when there is none).
  uint64_t skip = 0;
  // Where the damaged header puts its local header, when its fixed part is there
  // (to name it by its local name); else UINT64_MAX.
  uint64_t local_offset = UINT64_MAX;
};

// Judges the header at the walk's position, `remaining` directory bytes being left;
// `last` when the directory's count says it is the last entry.
ZipCentralHeaderCheck CheckZipCentralHeader(const ZipDirectoryPeek& peek, uint64_t remaining,
                                            bool last);

// A name read from a damaged archive for a message: its bytes kept where they
// are printable, others shown as '?', at most 255 of them.
std::string ZipNameForMessage(const char* bytes, size_t length);

}  // namespace quarno
