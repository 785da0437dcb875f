// Reads the headers of an ACE archive: the main header (found at the start or
// after a self-extractor stub) and one file header after another, with the
// names, sizes, DOS time, CRC-32 and flags of each member. Member data is
// never decoded here. Every length and offset read from the file is checked
// against what is really there.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/streams.hpp"

namespace quarno {

// Header flags.
inline constexpr std::uint16_t kAceFlagAddSize = 0x0001;  // data follows the header
inline constexpr std::uint16_t kAceFlagComment = 0x0002;
inline constexpr std::uint16_t kAceFlagSplitBefore = 0x1000;
inline constexpr std::uint16_t kAceFlagSplitAfter = 0x2000;
inline constexpr std::uint16_t kAceFlagPassword = 0x4000;
inline constexpr std::uint16_t kAceFlagSolid = 0x8000;
inline constexpr std::uint16_t kAceMainFlagMultiVolume = 0x0800;

// Header types.
inline constexpr int kAceHeaderMain = 0;
inline constexpr int kAceHeaderFile32 = 1;
inline constexpr int kAceHeaderFile64 = 3;

// Storage methods of the technical-information field.
inline constexpr int kAceMethodStored = 0;
inline constexpr int kAceMethodLz77 = 1;
inline constexpr int kAceMethodBlocked = 2;

// The first version whose archives this system's extractor cannot unpack.
inline constexpr int kAceVersion2 = 20;

inline constexpr std::size_t kAceMaxHeaderSize = 0xFFFF;

struct AceMainHeader {
  std::int64_t Offset = 0;  // where the main header starts (after a stub)
  std::uint16_t Flags = 0;
  int VersionToExtract = 0;
  int VersionCreated = 0;
  int Host = 0;
  int VolumeNumber = 0;
  std::uint32_t CreationTime = 0;
  std::string Comment;  // raw bytes (packed comments are not decoded)
};

struct AceFileHeader {
  std::uint16_t Flags = 0;
  int Type = kAceHeaderFile32;
  std::uint64_t PackedSize = 0;
  std::uint64_t OriginalSize = 0;
  std::uint32_t DosTime = 0;
  std::uint32_t Attributes = 0;
  std::uint32_t Crc32 = 0;
  int Method = 0;
  int Quality = 0;
  std::uint16_t Parameter = 0;
  std::string Name;            // as stored, '\' separated
  std::int64_t HeaderOffset = 0;  // first byte of the member's header block
  std::int64_t DataOffset = 0; // first byte of the member's data

  bool Encrypted() const { return (Flags & kAceFlagPassword) != 0; }
  bool IsFolder() const { return (Attributes & 0x10) != 0; }
};

enum class AceReadResult {
  kOk,
  kEnd,        // no more headers
  kNotAce,     // no main header
  kBroken,     // a header's CRC, size or fields do not fit
  kReadError,  // the file could not be read
};

// The low 16 bits of the header CRC and the member CRC: CRC-32 (reflected,
// 0xEDB88320) started at 0xFFFFFFFF and not inverted at the end.
std::uint32_t AceCrc32(std::uint32_t crc, const void* data, std::size_t size);

class TAceHeaderReader {
 public:
  // The stream is not owned and must outlive the reader.
  explicit TAceHeaderReader(TStream& stream) : stream_(stream) {}

  // Finds and reads the main header (at most `search_limit` bytes into the
  // file for a self-extractor stub).
  AceReadResult ReadMainHeader(std::int64_t search_limit = 1 << 20);
  const AceMainHeader& Main() const { return main_; }

  // The next member; recovery records and other headers are skipped.
  AceReadResult ReadNextFile(AceFileHeader& header);

 private:
  // One raw header at position_: its body (from the type byte on).
  AceReadResult ReadRawHeader(std::string& body);

  TStream& stream_;
  AceMainHeader main_;
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
};

}  // namespace quarno
