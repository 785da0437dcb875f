/*
 * Bounds-checked reading and small field conversions shared by directory readers.
 */
#include "formats/packages/directory_listing.hpp"

#include <cstdio>

namespace quarno {

bool ReadAt(TStream& file, int64_t file_size, int64_t offset, void* buffer, int64_t count) {
  // The length is compared with what remains after offset, since offset + count could overflow for
  // large values. A count of 0 at the file's end passes.
  if (offset < 0 || count < 0 || offset > file_size || count > file_size - offset) return false;
  if (file.Seek(offset, soFromBeginning) != offset) return false;
  return file.Read(buffer, count) == count;
}

std::string NameFromField(const uint8_t* field, size_t width) {
  std::string name;
  for (size_t i = 0; i < width && field[i] != 0; ++i) {
    name += field[i] == '/' ? '\\' : static_cast<char>(field[i]);
  }
  return name;
}

std::string Crc16Text(uint16_t crc) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", crc);
  return text;
}

}  // namespace quarno
