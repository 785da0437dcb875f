/*
 * Folds bytes into a running CRC-32, eight per step by table lookup and the last n % 8 singly, so
 * a buffer fed in several pieces gives the same value as in one.
 */
#include "formats/blocksort/crc32.hpp"

#include <array>
#include <cstring>

namespace quarno {
namespace {

// Eight tables so the main loop takes eight bytes per step; table 0 is the
// classic byte-at-a-time table.
struct CrcTables {
  std::array<std::array<uint32_t, 256>, 8> t{};
  CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    // t[k][i] is the effect of byte i followed by k zero bytes, so each row builds on the one
    // before.
    for (uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 8; ++k) t[k][i] = t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8);
  }
};

const CrcTables& Tables() {
  static const CrcTables tables;
  return tables;
}

}  // namespace

void TCRC32::Update(const uint8_t* data, size_t n) {
  const auto& t = Tables().t;
  uint32_t crc = crc_;
  while (n >= 8) {
    const uint32_t lo = crc ^ (uint32_t{data[0]} | uint32_t{data[1]} << 8 |
                               uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24);
    // The first byte has seven more after it in this step, hence table 7; the last has none, hence
    // table 0.
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
    data += 8;
    n -= 8;
  }
  while (n--) crc = t[0][(crc ^ *data++) & 0xFF] ^ (crc >> 8);
  crc_ = crc;
}

uint32_t TCRC32::Of(const uint8_t* data, size_t n) {
  TCRC32 crc;
  crc.Update(data, n);
  return crc.Value();
}

}  // namespace quarno
