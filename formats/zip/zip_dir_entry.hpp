// One entry of a zip archive's central directory as the zip component keeps it, and
// the end record the directory is found by.
#pragma once

#include <cstdint>
#include <string>

namespace quarno {

// How names and comments stored without the UTF-8 flag are read.
enum CodePageOpts { cpAuto, cpNone, cpOEM };

struct ZipDirEntry {
  // The central header's fields in the zip standard's order. Sizes, the offset and
  // the disk number are widened so that zip64 values fit.
  uint8_t MadeByVersion = 0;
  uint8_t HostSystem = 0;  // 0 FAT, 3 Unix, 6 HPFS, 11 NTFS, ...
  uint16_t VersionNeeded = 0;
  uint16_t Flags = 0;
  uint16_t CompressionMethod = 0;
  uint16_t Time = 0;  // DOS time
  uint16_t Date = 0;  // DOS date
  uint32_t CRC32 = 0;
  uint64_t CompressedSize = 0;
  uint64_t UncompressedSize = 0;
  uint16_t NameLength = 0;
  uint16_t ExtraLength = 0;
  uint16_t CommentLength = 0;
  uint32_t DiskNumberStart = 0;
  uint16_t InternalAttributes = 0;
  uint32_t ExternalAttributes = 0;
  uint64_t LocalHeaderOffset = 0;

  std::string FileName;     // converted for display, '\' between folders
  std::string FileComment;  // converted the same way
  bool Encrypted = false;   // bit 0 of Flags
  std::string ExtraData;    // the extra field as stored; empty when there is none

  // DOS date and time in one value, date in the high 16 bits.
  uint32_t DosDateTime() const { return (uint32_t{Date} << 16) | Time; }
};

// The end-of-central-directory record, with the zip64 values when the archive has a
// zip64 end record.
struct ZipEndRecord {
  uint32_t ThisDisk = 0;
  uint32_t CentralDirDisk = 0;
  uint64_t EntriesThisDisk = 0;
  uint64_t TotalEntries = 0;
  uint64_t CentralDirSize = 0;
  uint64_t CentralDirOffset = 0;
  uint16_t CommentLength = 0;
  bool Zip64 = false;
};

}  // namespace quarno
