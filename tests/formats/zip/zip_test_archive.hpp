// Builds small zip archives byte by byte for the tests, with every field of the
// directory open to being set wrong on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarno::testing_zip {

inline void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
inline void Put64(std::string& s, uint64_t v) {
  Put32(s, static_cast<uint32_t>(v));
  Put32(s, static_cast<uint32_t>(v >> 32));
}

inline uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

struct TestEntry {
  std::string name;
  std::string data;          // stored (method 0)
  uint8_t host = 0;          // host system of version made by
  uint8_t version = 20;
  uint16_t flags = 0;
  std::string comment;
  // Overrides of what the central header says (negative: the true value).
  int64_t central_offset = -1;
  int64_t central_compressed = -1;
};

inline TestEntry File(std::string name, std::string data = {}, std::string comment = {}) {
  TestEntry e;
  e.name = std::move(name);
  e.data = std::move(data);
  e.comment = std::move(comment);
  return e;
}

struct TestArchive {
  std::vector<TestEntry> entries;
  std::string stub;          // bytes in front of the zip data
  std::string comment;       // archive comment
  bool zip64 = false;        // write zip64 sizes, offsets and end records
  // Overrides of the end record (negative: the true value).
  int64_t total_entries = -1;
  int64_t directory_size = -1;
  int64_t directory_offset = -1;

  // The archive's bytes. Offsets in the directory count from the start of the zip
  // data, so a stub in front leaves them unadjusted.
  std::string Build() const {
    std::string zip;
    std::vector<uint64_t> offsets;
    for (const TestEntry& e : entries) {
      offsets.push_back(zip.size());
      Put32(zip, 0x04034B50);
      Put16(zip, 20);
      Put16(zip, e.flags);
      Put16(zip, 0);           // stored
      Put16(zip, 0x6000);      // 12:00
      Put16(zip, 0x5A21);      // 2025-01-01
      Put32(zip, Crc32(e.data));
      Put32(zip, static_cast<uint32_t>(e.data.size()));
      Put32(zip, static_cast<uint32_t>(e.data.size()));
      Put16(zip, static_cast<uint32_t>(e.name.size()));
      Put16(zip, 0);
      zip += e.name;
      zip += e.data;
    }
    const uint64_t directory_start = zip.size();
    for (size_t i = 0; i < entries.size(); ++i) {
      const TestEntry& e = entries[i];
      uint64_t offset = e.central_offset >= 0 ? e.central_offset : offsets[i];
      uint64_t compressed =
          e.central_compressed >= 0 ? e.central_compressed : e.data.size();
      std::string extra;
      if (zip64) {
        Put16(extra, 0x0001);
        Put16(extra, 24);
        Put64(extra, e.data.size());
        Put64(extra, compressed);
        Put64(extra, offset);
      }
      Put32(zip, 0x02014B50);
      zip += static_cast<char>(e.version);
      zip += static_cast<char>(e.host);
      Put16(zip, zip64 ? 45 : 20);
      Put16(zip, e.flags);
      Put16(zip, 0);
      Put16(zip, 0x6000);
      Put16(zip, 0x5A21);
      Put32(zip, Crc32(e.data));
      Put32(zip, zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(compressed));
      Put32(zip, zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(e.data.size()));
      Put16(zip, static_cast<uint32_t>(e.name.size()));
      Put16(zip, static_cast<uint32_t>(extra.size()));
      Put16(zip, static_cast<uint32_t>(e.comment.size()));
      Put16(zip, 0);
      Put16(zip, 0);
      Put32(zip, 0);
      Put32(zip, zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(offset));
      zip += e.name;
      zip += extra;
      zip += e.comment;
    }
    const uint64_t size =
        directory_size >= 0 ? directory_size : zip.size() - directory_start;
    const uint64_t start = directory_offset >= 0 ? directory_offset : directory_start;
    const uint64_t count = total_entries >= 0 ? total_entries : entries.size();
    if (zip64) {
      const uint64_t record = zip.size();
      Put32(zip, 0x06064B50);
      Put64(zip, 44);
      Put16(zip, 45);
      Put16(zip, 45);
      Put32(zip, 0);
      Put32(zip, 0);
      Put64(zip, count);
      Put64(zip, count);
      Put64(zip, size);
      Put64(zip, start);
      Put32(zip, 0x07064B50);
      Put32(zip, 0);
      Put64(zip, record);
      Put32(zip, 1);
    }
    Put32(zip, 0x06054B50);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, zip64 ? 0xFFFF : static_cast<uint32_t>(count));
    Put16(zip, zip64 ? 0xFFFF : static_cast<uint32_t>(count));
    Put32(zip, zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(size));
    Put32(zip, zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(start));
    Put16(zip, static_cast<uint32_t>(comment.size()));
    zip += comment;
    return stub + zip;
  }
};

}  // namespace quarno::testing_zip
