// Icon files (.ico) read from bytes that nobody vouches for: the header, the
// directory and the chosen image are checked against the stream's length before
// anything is read, and an image is refused rather than read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <QImage>

namespace quarno {

struct IconFileHeader {
  std::uint16_t Reserved = 0;
  std::uint16_t Type = 0;  // 1 icon, 2 cursor, 0 what the platform took for "no icon"
  std::uint16_t Count = 0;
};

// The header's first six bytes; false when the stream is shorter.
bool ReadIconHeader(const std::uint8_t* data, std::size_t size, IconFileHeader& header);

struct IconImage {
  QImage Color;  // the picture, with the mask already applied as alpha
  int Entry = -1;  // the directory entry it came from
};

// Picks the first entry whose 16-bit colour count equals `wanted_colors`,
// skipping entries whose bytes lie outside the stream; with no such entry the
// first entry is used. Returns false with `error` set when the stream is no
// icon, its directory does not fit, or the image cannot be read.
bool DecodeIconStream(const std::uint8_t* data, std::size_t size, unsigned wanted_colors,
                      IconImage& image, std::string& error);

// The colour count an icon entry must have to suit a display of `bits` bits per
// pixel: 2 to that power, 0 from 24 bits on.
unsigned WantedIconColors(int bits_per_pixel);

}  // namespace quarno
