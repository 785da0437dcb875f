/*
 * Walks an ACE archive's chain of headers over a stream, with position_ as the one cursor that the
 * methods share. ReadMainHeader must come first: it sets size_ and leaves position_ just past the
 * main header, while before it size_ is 0 and ReadNextFile would only answer kEnd. Both go through
 * ReadRawHeader, which loads one length-prefixed body and checks its CRC, and then pick the body
 * apart with Fields. Stream exceptions are turned into kReadError.
 */
#include "platform/libs/unace/ace_header_reader.hpp"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace quarno {

namespace {

// Little-endian fields of a header body, with bounds checks.
class Fields {
 public:
  // Keeps a reference, so the body must outlive this object.
  explicit Fields(const std::string& body) : body_(body) {}
  bool Has(std::size_t count) const { return at_ + count <= body_.size(); }
  // Does no check of its own: callers ask Has first, or rely on the three bytes ReadRawHeader
  // guarantees. Bytes 34 12 give 0x1234.
  std::uint32_t Get(int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      value |= static_cast<std::uint32_t>(static_cast<unsigned char>(body_[at_ + i])) << (8 * i);
    }
    at_ += static_cast<std::size_t>(bytes);
    return value;
  }
  std::uint64_t Get64() {
    // The low half is read in its own statement because Get moves at_, and the operands of one
    // expression have no fixed order.
    const std::uint64_t low = Get(4);
    return low | (static_cast<std::uint64_t>(Get(4)) << 32);
  }
  std::string Text(std::size_t count) {
    std::string text = body_.substr(at_, count);
    at_ += count;
    return text;
  }
  void Skip(std::size_t count) { at_ += count; }

 private:
  const std::string& body_;
  std::size_t at_ = 0;
};

constexpr char kSignature[] = "**ACE**";
// Four bytes of CRC and length, then three of type and flags.
constexpr std::size_t kSignatureOffset = 7;  // from the start of the main header

}  // namespace

// A start value of 0xFFFFFFFF reaches zlib as 0, its usual start. The result can be passed back in
// as `crc` to go on with more data.
std::uint32_t AceCrc32(std::uint32_t crc, const void* data, std::size_t size) {
  // zlib inverts the running value on the way in and out; this one is kept raw.
  return ~static_cast<std::uint32_t>(
      crc32_z(~crc & 0xFFFFFFFFu, static_cast<const Bytef*>(data), size));
}

AceReadResult TAceHeaderReader::ReadRawHeader(std::string& body) {
  unsigned char head[4];
  // One to three leftover bytes cannot hold a CRC and a length, so they count as the end too.
  if (position_ + 4 > size_) return AceReadResult::kEnd;
  if (stream_.Seek(position_, soFromBeginning) != position_) return AceReadResult::kReadError;
  if (stream_.Read(head, 4) != 4) return AceReadResult::kReadError;
  const std::uint16_t crc = static_cast<std::uint16_t>(head[0] | (head[1] << 8));
  const std::size_t length = static_cast<std::size_t>(head[2] | (head[3] << 8));
  // The length leaves out these four bytes. Three is the least that holds the type and flags,
  // which ReadNextFile takes without asking.
  if (length < 3 || position_ + 4 + static_cast<std::int64_t>(length) > size_) {
    return AceReadResult::kBroken;
  }
  body.resize(length);
  if (stream_.Read(body.data(), static_cast<std::int64_t>(length)) !=
      static_cast<std::int64_t>(length)) {
    return AceReadResult::kReadError;
  }
  if ((AceCrc32(0xFFFFFFFFu, body.data(), body.size()) & 0xFFFF) != crc) {
    return AceReadResult::kBroken;
  }
  // Moved only on success: a header at 100 with length 40 leaves 144, while a failed one stays the
  // current header.
  position_ += 4 + static_cast<std::int64_t>(length);
  return AceReadResult::kOk;
}

AceReadResult TAceHeaderReader::ReadMainHeader(std::int64_t search_limit) {
  main_ = AceMainHeader{};
  try {
    size_ = stream_.Size();
    // The signature sits 7 bytes into the main header; a stub may come first.
    const std::int64_t window = std::min<std::int64_t>(size_, search_limit + 64);
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(window, 0)));
    if (stream_.Seek(0, soFromBeginning) != 0) return AceReadResult::kReadError;
    if (!bytes.empty() &&
        stream_.Read(bytes.data(), static_cast<std::int64_t>(bytes.size())) !=
            static_cast<std::int64_t>(bytes.size())) {
      return AceReadResult::kReadError;
    }
    std::size_t from = 0;
    for (;;) {
      const std::size_t found = bytes.find(kSignature, from, 7);
      // A match at search_limit + 7 means a header starting right at search_limit, the last place
      // allowed.
      if (found == std::string::npos || static_cast<std::int64_t>(found) > search_limit + 7) {
        return AceReadResult::kNotAce;
      }
      // Set before the checks, so that each `continue` below resumes one byte on and a chance
      // match inside a stub does not end the search.
      from = found + 1;
      // A match this early has no room for the bytes before it, and the subtraction below would go
      // under zero.
      if (found < kSignatureOffset) continue;
      position_ = static_cast<std::int64_t>(found - kSignatureOffset);
      std::string body;
      if (ReadRawHeader(body) != AceReadResult::kOk) continue;
      Fields f(body);
      // type, flags, signature, four version bytes, time
      if (!f.Has(3 + 7 + 4 + 4)) continue;
      if (f.Get(1) != kAceHeaderMain) continue;
      main_.Offset = static_cast<std::int64_t>(found - kSignatureOffset);
      main_.Flags = static_cast<std::uint16_t>(f.Get(2));
      f.Skip(7);
      main_.VersionToExtract = static_cast<int>(f.Get(1));
      main_.VersionCreated = static_cast<int>(f.Get(1));
      main_.Host = static_cast<int>(f.Get(1));
      main_.VolumeNumber = static_cast<int>(f.Get(1));
      main_.CreationTime = f.Get(4);
      // From here on the fields are optional: a body that ends early still gives kOk, and a
      // comment whose length runs past the body stays empty.
      if (f.Has(8)) f.Skip(8);
      if (f.Has(1)) {
        const std::size_t av = f.Get(1);
        if (f.Has(av)) f.Skip(av);
        if ((main_.Flags & kAceFlagComment) && f.Has(2)) {
          const std::size_t comment = f.Get(2);
          if (f.Has(comment)) main_.Comment = f.Text(comment);
        }
      }
      return AceReadResult::kOk;
    }
  } catch (const EStreamError&) {
    return AceReadResult::kReadError;
  }
}

// `header` is left alone until a file header turns up, so kEnd does not change it; kBroken may
// leave it partly filled.
AceReadResult TAceHeaderReader::ReadNextFile(AceFileHeader& header) {
  try {
    for (;;) {
      std::string body;
      const std::int64_t start = position_;
      const AceReadResult result = ReadRawHeader(body);
      if (result != AceReadResult::kOk) return result;
      Fields f(body);
      const int type = static_cast<int>(f.Get(1));
      const std::uint16_t flags = static_cast<std::uint16_t>(f.Get(2));
      if (type != kAceHeaderFile32 && type != kAceHeaderFile64) {
        // Any other header: skip it and the data its size field announces.
        if (flags & kAceFlagAddSize) {
          if (!f.Has(4)) return AceReadResult::kBroken;
          const std::int64_t extra = f.Get(4);
          if (position_ + extra > size_) return AceReadResult::kBroken;
          position_ += extra;
        }
        // Each round has to move forward, or the loop would not end.
        if (position_ <= start) return AceReadResult::kBroken;
        continue;
      }
      header = AceFileHeader{};
      header.HeaderOffset = start;
      header.Type = type;
      header.Flags = flags;
      const bool wide = type == kAceHeaderFile64;
      // Two sizes of eight bytes each in the 64-bit type, of four each in the other.
      if (!f.Has(wide ? 16 : 8)) return AceReadResult::kBroken;
      header.PackedSize = wide ? f.Get64() : f.Get(4);
      header.OriginalSize = wide ? f.Get64() : f.Get(4);
      if (!f.Has(4 + 4 + 4 + 4 + 2 + 2)) return AceReadResult::kBroken;
      header.DosTime = f.Get(4);
      header.Attributes = f.Get(4);
      header.Crc32 = f.Get(4);
      header.Method = static_cast<int>(f.Get(1));
      header.Quality = static_cast<int>(f.Get(1));
      header.Parameter = static_cast<std::uint16_t>(f.Get(2));
      f.Skip(2);  // reserved
      const std::size_t name_size = f.Get(2);
      if (!f.Has(name_size)) return AceReadResult::kBroken;
      header.Name = f.Text(name_size);
      // ReadRawHeader has already moved position_ past this header, to where any data begins.
      header.DataOffset = position_;
      // Only a header that says so is followed by data.
      if (flags & kAceFlagAddSize) {
        // Compared with what remains rather than added to position_, since a huge 64-bit size
        // could overflow the sum. With size_ 1000 and position_ 900, 100 passes and 101 is broken.
        if (header.PackedSize > static_cast<std::uint64_t>(size_ - position_)) {
          return AceReadResult::kBroken;
        }
        position_ += static_cast<std::int64_t>(header.PackedSize);
      }
      return AceReadResult::kOk;
    }
  } catch (const EStreamError&) {
    return AceReadResult::kReadError;
  }
}

}  // namespace quarno
