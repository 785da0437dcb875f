/*
 * Computes the checksum with one table lookup per byte, from a table built at compile time.
 */
#include "formats/arc/arc_crc16.hpp"

#include <array>

namespace quarno {

namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    // For 0x80, seven plain shifts bring the set bit down to 1 and the eighth step leaves 0xA001.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    table[i] = static_cast<uint16_t>(crc);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

uint16_t ArcCrc16(uint16_t crc, const uint8_t* data, size_t count) {
  for (size_t i = 0; i < count; ++i)
    crc = static_cast<uint16_t>((crc >> 8) ^ kTable[(crc ^ data[i]) & 0xFF]);
  return crc;
}

}  // namespace quarno
