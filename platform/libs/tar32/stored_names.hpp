// The names as tar and LZH headers store them, read from the headers' own bytes.
// The reader hands out a member's name up to its first NUL, so a name with more
// after a NUL ("evil.txt\0.png") would come out as another, shorter name; these
// find such names so that the member can be refused instead.
#pragma once

#include <archive.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quarno::arclib {

// Reads `count` bytes at `offset` of an archive's unpacked stream into `out`; false
// when the stream ends first or cannot be read.
using StreamBytes =
    std::function<bool(std::uint64_t offset, std::size_t count, std::string& out)>;

// Whether a NUL stands inside a stored name: one followed by anything but more NULs
// (padding after a name is no part of it).
bool CutByNul(const std::string& stored);

// Whether the tar headers of the member whose first header starts at `at` (pax
// extended headers and GNU long names, then its own header) store a path that a
// NUL cuts short. False when the headers cannot be read.
bool TarNameCutByNul(const StreamBytes& bytes, std::uint64_t at);

// The same for the LZH header at `at`: the name of a level 0 or 1 header, or the
// file-name and folder-name extended headers of levels 1 to 3.
bool LhaNameCutByNul(const StreamBytes& bytes, std::uint64_t at);

// An archive's unpacked stream: a compressed one inflated by a reader of its own,
// front to back alongside the one that extracts (offsets asked for must not go
// back before the last one asked); a plain file read where asked.
class UnpackedStream {
 public:
  UnpackedStream(std::string path, bool compressed);
  ~UnpackedStream();
  UnpackedStream(const UnpackedStream&) = delete;
  UnpackedStream& operator=(const UnpackedStream&) = delete;

  bool Read(std::uint64_t offset, std::size_t count, std::string& out);

 private:
  bool Open();
  bool Fill(std::uint64_t end);

  std::string path_;
  bool compressed_;
  int file_ = -1;                  // a plain file
  archive* reader_ = nullptr;      // a compressed one
  bool opened_ = false;
  bool failed_ = false;
  bool ended_ = false;
  std::string window_;             // the bytes from window_start_ on
  std::uint64_t window_start_ = 0;
};

}  // namespace quarno::arclib
