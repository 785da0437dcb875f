// CRC-32 of a block's raw bytes: the reflected polynomial 0xEDB88320, start
// value 0xFFFFFFFF, result complemented.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarno {

class TCRC32 {
 public:
  void Reset() { crc_ = 0xFFFFFFFFu; }
  void Update(const uint8_t* data, size_t n);
  uint32_t Value() const { return ~crc_; }

  // The CRC of one buffer.
  static uint32_t Of(const uint8_t* data, size_t n);

 private:
  uint32_t crc_ = 0xFFFFFFFFu;
};

}  // namespace quarno
