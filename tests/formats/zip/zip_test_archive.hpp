// Builds small zip archives byte by byte for the tests, with every field of the
// directory open to being set wrong on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/archive_bytes.hpp"

namespace quarno::testing_zip {

using testing::AppendLe16;
using testing::AppendLe32;
using testing::AppendLe64;
using testing::Crc32;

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
      AppendLe32(zip, 0x04034B50);
      AppendLe16(zip, 20);
      AppendLe16(zip, e.flags);
      AppendLe16(zip, 0);           // stored
      AppendLe16(zip, 0x6000);      // 12:00
      AppendLe16(zip, 0x5A21);      // 2025-01-01
      AppendLe32(zip, Crc32(e.data));
      AppendLe32(zip, static_cast<uint32_t>(e.data.size()));
      AppendLe32(zip, static_cast<uint32_t>(e.data.size()));
      AppendLe16(zip, static_cast<uint32_t>(e.name.size()));
      AppendLe16(zip, 0);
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
        AppendLe16(extra, 0x0001);
        AppendLe16(extra, 24);
        AppendLe64(extra, e.data.size());
        AppendLe64(extra, compressed);
        AppendLe64(extra, offset);
      }
      AppendLe32(zip, 0x02014B50);
      zip += static_cast<char>(e.version);
      zip += static_cast<char>(e.host);
      AppendLe16(zip, zip64 ? 45 : 20);
      AppendLe16(zip, e.flags);
      AppendLe16(zip, 0);
      AppendLe16(zip, 0x6000);
      AppendLe16(zip, 0x5A21);
      AppendLe32(zip, Crc32(e.data));
      AppendLe32(zip, zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(compressed));
      AppendLe32(zip, zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(e.data.size()));
      AppendLe16(zip, static_cast<uint32_t>(e.name.size()));
      AppendLe16(zip, static_cast<uint32_t>(extra.size()));
      AppendLe16(zip, static_cast<uint32_t>(e.comment.size()));
      AppendLe16(zip, 0);
      AppendLe16(zip, 0);
      AppendLe32(zip, 0);
      AppendLe32(zip, zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(offset));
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
      AppendLe32(zip, 0x06064B50);
      AppendLe64(zip, 44);
      AppendLe16(zip, 45);
      AppendLe16(zip, 45);
      AppendLe32(zip, 0);
      AppendLe32(zip, 0);
      AppendLe64(zip, count);
      AppendLe64(zip, count);
      AppendLe64(zip, size);
      AppendLe64(zip, start);
      AppendLe32(zip, 0x07064B50);
      AppendLe32(zip, 0);
      AppendLe64(zip, record);
      AppendLe32(zip, 1);
    }
    AppendLe32(zip, 0x06054B50);
    AppendLe16(zip, 0);
    AppendLe16(zip, 0);
    AppendLe16(zip, zip64 ? 0xFFFF : static_cast<uint32_t>(count));
    AppendLe16(zip, zip64 ? 0xFFFF : static_cast<uint32_t>(count));
    AppendLe32(zip, zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(size));
    AppendLe32(zip, zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(start));
    AppendLe16(zip, static_cast<uint32_t>(comment.size()));
    zip += comment;
    return stub + zip;
  }
};

}  // namespace quarno::testing_zip
