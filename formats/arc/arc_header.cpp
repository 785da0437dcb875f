/*
 * Finds the next member header in a seekable stream and decodes its fixed little-endian fields.
 * The marker is searched block by block, the stream is moved back to just behind it, and the
 * method byte then decides how many header bytes follow. Data that run out before a marker and
 * data that run out inside a header give different results.
 */
#include "formats/arc/arc_header.hpp"
#include "platform/base/little_endian.hpp"

#include <cstring>

namespace quarno {

namespace {

// Reads until count bytes arrived or the stream has no more.
int64_t ReadFully(TStream& stream, uint8_t* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    int64_t got = stream.Read(buffer + done, count - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

}  // namespace

ArcHeaderResult ReadArcMemberHeader(TStream& archive, ArcMemberHeader& header) {
  // Find the marker; anything in front of it is skipped.
  uint8_t chunk[512];
  for (;;) {
    int64_t start = archive.Position();
    int64_t got = archive.Read(chunk, sizeof chunk);
    if (got <= 0) return ArcHeaderResult::kNoMarker;
    const void* hit = std::memchr(chunk, kArcMarker, static_cast<size_t>(got));
    if (hit != nullptr) {
      int64_t offset = static_cast<const uint8_t*>(hit) - chunk;
      header.header_position = start + offset;
      // The block may reach past the marker: a hit at offset 5 of a block read from 100 puts the
      // marker at 105, and reading resumes at 106.
      archive.Seek(header.header_position + 1, soFromBeginning);
      break;
    }
  }

  uint8_t method = 0;
  if (ReadFully(archive, &method, 1) != 1) return ArcHeaderResult::kTruncated;
  header.method = method;
  if (method == 0) return ArcHeaderResult::kEnd;

  uint8_t raw[kArcHeaderSize];
  const int size = method == 1 ? kArcOldHeaderSize : kArcHeaderSize;
  if (ReadFully(archive, raw, size) != size) return ArcHeaderResult::kTruncated;

  // A name that fills all 13 bytes has no NUL, so the field's width must also stop the scan.
  size_t name_length = 0;
  while (name_length < kArcNameField && raw[name_length] != 0) ++name_length;
  header.name.assign(reinterpret_cast<const char*>(raw), name_length);
  header.packed_size = ReadLe32(raw + 13);
  header.dos_date = ReadLe16(raw + 17);
  header.dos_time = ReadLe16(raw + 19);
  header.crc = ReadLe16(raw + 21);
  header.unpacked_size = method == 1 ? header.packed_size : ReadLe32(raw + 23);
  // The 2 counts the marker and method bytes, so data start 25 bytes after the marker for method 1
  // and 29 for the others.
  header.data_position = header.header_position + 2 + size;
  return ArcHeaderResult::kMember;
}

}  // namespace quarno
