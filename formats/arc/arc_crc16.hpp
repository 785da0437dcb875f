// The CRC-16 that ARC members carry: reflected polynomial 0xA001, start 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarno {

// Continues `crc` over `count` bytes; start with 0.
uint16_t ArcCrc16(uint16_t crc, const uint8_t* data, size_t count);

}  // namespace quarno
