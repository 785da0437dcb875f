// An LZH file as the reader is given it: the file's own bytes, with two things the
// reader needs and some writers leave out. A level-2 header without its own CRC
// (the record is optional) gets one, as the reader refuses such headers; and one
// zero byte follows the file's end, the archive's end mark, since the reader decodes
// a member's last bits only with a byte after them. The file itself is never changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarno::arclib::lha {

class LhaReadStream {
 public:
  explicit LhaReadStream(const std::string& path);
  ~LhaReadStream();
  LhaReadStream(const LhaReadStream&) = delete;
  LhaReadStream& operator=(const LhaReadStream&) = delete;
  bool Opened() const { return fd_ >= 0; }

  // The next bytes of the stream at *block: their count, 0 at its end, -1 when the
  // file cannot be read (errno tells why).
  std::int64_t Read(const void** block);
  // Moves on by up to `request` bytes without reading them; how far it moved.
  std::int64_t Skip(std::int64_t request);
  // Where the stream's byte at `offset` (a header's first byte) lies in the file.
  std::uint64_t FileOffset(std::uint64_t offset) const;

 private:
  // A header given in place of the file's own.
  struct Header {
    std::uint64_t at = 0;    // in the file
    std::uint64_t size = 0;  // of the file's own
    std::vector<std::uint8_t> bytes;
  };
  // The file offset where the next header given in place starts, or the file's size.
  std::uint64_t NextStop() const;

  int fd_;
  std::uint64_t size_ = 0;
  std::vector<Header> headers_;
  size_t next_ = 0;       // the next of headers_ to give
  size_t given_ = 0;      // of its bytes, already given
  std::uint64_t pos_ = 0;  // in the file
  std::vector<char> buffer_;
  bool mark_given_ = false;
};

}  // namespace quarno::arclib::lha
