// Whether a zip entry's data are what its header says, read straight from the
// bytes: stored data by their CRC, deflated data by inflating them (nothing kept)
// to the stated size and CRC. Used where entries are taken over without the
// libraries, so that a damaged one is not passed on as sound.
#pragma once

#include <cstdint>
#include <string>

namespace quarno {

struct ZipEntryFacts {
  uint16_t Flags = 0;
  uint16_t Method = 0;
  uint32_t Crc = 0;
  uint64_t PackedSize = 0;
  uint64_t Size = 0;
};

// Why the `facts.PackedSize` bytes at `data` are not the entry's data, in words
// ("its data fail their CRC check"); empty when they are, or when they cannot be
// checked here (encrypted, or packed in a method other than stored or deflated).
std::string ZipEntryDataFault(const ZipEntryFacts& facts, const char* data);

}  // namespace quarno
