// Device-independent bitmaps as metafile records carry them: a header whose
// fields the test chooses, a colour table and the pixels as given.
#pragma once

#include <cstdint>
#include <vector>

namespace quarno::test {

struct DeviceBitmap {
  using Bytes = std::vector<std::uint8_t>;

  std::int32_t width = 1, height = 1;
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t colours = 0;        // the header's count of colours used
  std::uint32_t header_size = 40;
  std::uint32_t table_entries = 0;  // colours actually written after it
  Bytes pixels;

  // The header (grown with zeros to header_size, when that is a size
  // headers have) and the colour table.
  Bytes Info() const {
    Bytes b;
    auto put = [&b](std::uint64_t v, int size) {
      for (int i = 0; i < size && i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
      for (int i = 8; i < size; ++i) b.push_back(0);
    };
    put(header_size, 4);
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);
    put(1, 2);
    put(bits, 2);
    put(compression, 4);
    put(0, 12);
    put(colours, 4);
    put(0, 4);
    if (header_size > b.size() && header_size <= 124) b.resize(header_size, 0);
    for (std::uint32_t i = 0; i < table_entries; ++i) put(i * 0x010101u, 4);
    return b;
  }
  // The header, its table and the pixels back to back.
  Bytes Packed() const {
    Bytes b = Info();
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
  }
};

}  // namespace quarno::test
