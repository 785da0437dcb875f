#include "platform/libs/unlha32/lha_packer.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include "platform/libs/tar32/archiver_abi.hpp"
#include "platform/libs/unlha32/codec/lzh_encoder.hpp"
#include "platform/libs/unlha32/lha_headers.hpp"

namespace quarno::arclib::lha {

namespace {

constexpr size_t kChunk = 1 << 18;

// Reads the file from its start, piece by piece, handing each to `take` and keeping
// the CRC of all of it. 0, or an error code: a file that is not `size` bytes long any
// more is not the file that was listed; it changed while it was added.
int ReadPieces(int in, std::uint64_t size, std::uint16_t& crc,
               const std::function<bool(const std::uint8_t*, size_t)>& take,
               const std::function<bool(std::uint64_t)>& stopped) {
  if (lseek(in, 0, SEEK_SET) != 0) return kArcErrorCannotRead;
  std::vector<std::uint8_t> buffer(kChunk);
  crc = 0;
  std::uint64_t left = size;
  while (left > 0) {
    ssize_t n;
    do {
      n = read(in, buffer.data(), static_cast<size_t>(std::min<std::uint64_t>(left, kChunk)));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return kArcErrorCannotRead;
    if (n == 0) return kArcErrorFileChanged;
    crc = Crc16(crc, buffer.data(), static_cast<size_t>(n));
    if (!take(buffer.data(), static_cast<size_t>(n))) return kArcErrorCannotWrite;
    left -= static_cast<std::uint64_t>(n);
    if (stopped && left > 0 && stopped(size - left)) return kArcErrorUserCancel;
  }
  std::uint8_t extra;
  ssize_t beyond;
  do {
    beyond = read(in, &extra, 1);
  } while (beyond < 0 && errno == EINTR);
  if (beyond < 0) return kArcErrorCannotRead;
  if (beyond > 0) return kArcErrorFileChanged;
  return 0;
}

int Store(int in, std::uint64_t size, int out, PackedMember& packed,
          const std::function<bool(std::uint64_t)>& stopped) {
  const int code = ReadPieces(
      in, size, packed.crc,
      [out](const std::uint8_t* data, size_t n) { return WriteWhole(out, data, n); }, stopped);
  if (code != 0) return code;
  packed.method = "-lh0-";
  packed.packed_size = size;
  return 0;
}

// Compresses the file at the current position of `out`. 0 with the packed size (the
// data is then there), or an error code.
int Compress(int in, std::uint64_t size, PackMethod method, int out, PackedMember& packed,
             const std::function<bool(std::uint64_t)>& stopped) {
  lzh::Method codec = lzh::Method::Lh5;
  const char* name = "-lh5-";
  if (method == PackMethod::kLh6) {
    codec = lzh::Method::Lh6;
    name = "-lh6-";
  } else if (method == PackMethod::kLh7) {
    codec = lzh::Method::Lh7;
    name = "-lh7-";
  }
  bool write_failed = false;
  lzh::Encoder encoder(codec, [&](const std::uint8_t* data, std::size_t n) {
    if (!WriteWhole(out, data, n)) write_failed = true;
    return !write_failed;
  });
  const int code = ReadPieces(
      in, size, packed.crc,
      [&](const std::uint8_t* data, size_t n) { return encoder.Write(data, n); }, stopped);
  if (code != 0) return write_failed ? kArcErrorCannotWrite : code;
  if (!encoder.Finish() || write_failed) return kArcErrorCannotWrite;
  packed.method = name;
  packed.packed_size = encoder.PackedSize();
  return 0;
}

}  // namespace

bool WriteWhole(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int PackFile(int in, std::uint64_t size, PackMethod method, int out, PackedMember& packed,
             const std::function<bool(std::uint64_t)>& stopped) {
  if (method == PackMethod::kStore || size == 0) return Store(in, size, out, packed, stopped);
  const off_t data_at = lseek(out, 0, SEEK_CUR);
  if (data_at < 0) return kArcErrorCannotWrite;
  const int code = Compress(in, size, method, out, packed, stopped);
  if (code != 0) return code;
  if (packed.packed_size < size) return 0;
  // Data that does not shrink is stored: the packed bytes are taken back.
  if (lseek(out, data_at, SEEK_SET) != data_at || ftruncate(out, data_at) != 0) {
    return kArcErrorCannotWrite;
  }
  return Store(in, size, out, packed, stopped);
}

}  // namespace quarno::arclib::lha
