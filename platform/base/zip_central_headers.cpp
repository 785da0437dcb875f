#include "platform/base/zip_central_headers.hpp"

#include <algorithm>

#include "platform/base/little_endian.hpp"

namespace quarno {

namespace {

constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr size_t kCentralSize = 46;

bool SignatureAt(const ZipDirectoryPeek& peek, uint64_t offset) {
  const unsigned char* bytes = peek(offset, 4);
  return bytes != nullptr && ReadLe32(bytes) == kCentralSignature;
}

// The whole length of the header whose fixed part is at `offset`, as its own
// fields say; 0 when its fixed part is not there.
uint64_t HeaderLength(const ZipDirectoryPeek& peek, uint64_t offset) {
  const unsigned char* header = peek(offset, kCentralSize);
  if (header == nullptr) return 0;
  return kCentralSize + uint64_t(ReadLe16(header + 28)) + ReadLe16(header + 30) +
         ReadLe16(header + 32);
}

// The next header signature after `from`, or `remaining` when there is none.
uint64_t NextSignature(const ZipDirectoryPeek& peek, uint64_t from, uint64_t remaining) {
  for (uint64_t at = from; remaining >= 4 && at <= remaining - 4; ++at) {
    if (SignatureAt(peek, at)) return at;
  }
  return remaining;
}

ZipCentralHeaderCheck Damaged(const ZipDirectoryPeek& peek, uint64_t remaining,
                              std::string damage) {
  ZipCentralHeaderCheck check;
  check.damage = std::move(damage);
  check.skip = NextSignature(peek, 1, remaining);
  if (const unsigned char* header = peek(0, kCentralSize)) check.local_offset = ReadLe32(header + 42);
  return check;
}

}  // namespace

ZipCentralHeaderCheck CheckZipCentralHeader(const ZipDirectoryPeek& peek, uint64_t remaining,
                                            bool last) {
  if (!SignatureAt(peek, 0)) return Damaged(peek, remaining, "its signature is wrong");
  const uint64_t length = HeaderLength(peek, 0);
  if (length == 0 || length > remaining) {
    return Damaged(peek, remaining, "its lengths run past the central directory");
  }
  if (last || length == remaining || SignatureAt(peek, length)) return {};
  // Behind it a header whose signature alone is broken: its own lengths lead on to
  // a header or to the directory's end. This header is sound; that one is not.
  const uint64_t next = HeaderLength(peek, length);
  if (next != 0 && length + next <= remaining &&
      (length + next == remaining || SignatureAt(peek, length + next))) {
    return {};
  }
  return Damaged(peek, remaining, "its name, extra field or comment length is wrong");
}

std::string ZipNameForMessage(const char* bytes, size_t length) {
  std::string name(bytes, std::min<size_t>(length, 255));
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return name;
}

}  // namespace quarno
