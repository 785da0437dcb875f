// Icon files made byte by byte for the tests that read them: 24-bit images
// with a mask, and the directory that lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/archive_bytes.hpp"

namespace quarno::testing {

// A 2 x 2, 24-bit image of one colour whose top-left pixel is masked out.
inline std::string Image24(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::string img(40, '\0');
  PutLe32(img, 0, 40);
  PutLe32(img, 4, 2);
  PutLe32(img, 8, 4);  // colour rows plus mask rows
  PutLe16(img, 12, 1);
  PutLe16(img, 14, 24);
  for (int row = 0; row < 2; ++row) {
    std::string line = {char(b), char(g), char(r), char(b), char(g), char(r), 0, 0};
    img += line;
  }
  // Mask rows, bottom up: the bottom row clear, the top row with pixel 0 set.
  img += std::string("\x00\x00\x00\x00", 4);
  img += std::string("\x80\x00\x00\x00", 4);
  return img;
}

struct EntrySpec {
  unsigned colors;
  std::string image;
};

inline std::string IconFile(const std::vector<EntrySpec>& entries, unsigned type = 1) {
  std::string file(6 + 16 * entries.size(), '\0');
  PutLe16(file, 2, type);
  PutLe16(file, 4, static_cast<unsigned>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t at = 6 + 16 * i;
    file[at] = 2;
    file[at + 1] = 2;
    PutLe16(file, at + 2, entries[i].colors);
    PutLe32(file, at + 8, static_cast<std::uint32_t>(entries[i].image.size()));
    PutLe32(file, at + 12, static_cast<std::uint32_t>(file.size()));
    file += entries[i].image;
  }
  return file;
}

}  // namespace quarno::testing
