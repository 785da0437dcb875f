#include "platform/libs/unzdll/member_data_reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/little_endian.hpp"

namespace quarno::ziplib {
namespace {

constexpr size_t kBuffer = 1 << 16;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr size_t kLocalSize = 30;

// pread until `count` bytes or the end of the file; the bytes read, -1 on a fault.
ssize_t ReadFully(int fd, void* out, size_t count, uint64_t offset) {
  auto* p = static_cast<unsigned char*>(out);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = pread(fd, p + done, count - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += size_t(n);
  }
  return ssize_t(done);
}

}  // namespace

MemberDataReader::MemberDataReader(int fd) : fd_(fd), buffer_(new unsigned char[kBuffer]) {}

MemberDataReader::~MemberDataReader() {
  if (inflate_ready_) inflateEnd(&inflate_);
}

bool MemberDataReader::Reads(const ZipLayoutEntry& entry) {
  return (entry.flags & 1) == 0 && (entry.method == kStored || entry.method == kDeflated);
}

int64_t MemberDataReader::Fail(std::string problem) {
  problem_ = std::move(problem);
  return -1;
}

bool MemberDataReader::Open(const ZipLayoutEntry& entry) {
  problem_.clear();
  position_ = entry.data_offset;
  left_ = entry.packed_size;
  deflated_ = entry.method == kDeflated;
  ended_ = false;
  if (!deflated_) return true;
  // Negative window bits: raw deflate data, no zlib header, no Adler check.
  if (!inflate_ready_) {
    inflate_ = z_stream{};
    if (inflateInit2(&inflate_, -MAX_WBITS) != Z_OK) {
      problem_ = "not enough memory to inflate";
      return false;
    }
    inflate_ready_ = true;
  } else if (inflateReset(&inflate_) != Z_OK) {
    problem_ = "cannot restart the inflater";
    return false;
  }
  inflate_.next_in = nullptr;
  inflate_.avail_in = 0;
  return true;
}

size_t MemberDataReader::Fill(uint64_t offset, size_t want) {
  if (offset < buffer_start_ || offset >= buffer_start_ + buffered_) {
    buffered_ = 0;
    const ssize_t n = ReadFully(fd_, buffer_.get(), kBuffer, offset);
    if (n <= 0) return 0;
    buffer_start_ = offset;
    buffered_ = size_t(n);
  }
  return std::min<uint64_t>(want, buffer_start_ + buffered_ - offset);
}

bool MemberDataReader::Copy(uint64_t offset, void* out, size_t count) {
  if (count == 0) return true;
  if (count > kBuffer) return ReadFully(fd_, out, count, offset) == ssize_t(count);
  if (offset < buffer_start_ || offset - buffer_start_ + count > buffered_) buffered_ = 0;
  if (Fill(offset, count) < count) return false;
  std::memcpy(out, buffer_.get() + (offset - buffer_start_), count);
  return true;
}

bool MemberDataReader::LocalExtra(const ZipLayoutEntry& entry, std::string& out) {
  unsigned char header[kLocalSize];
  if (!Copy(entry.local_offset, header, kLocalSize) || ReadLe32(header) != kLocalSignature)
    return false;
  out.resize(ReadLe16(header + 28));
  return Copy(entry.local_offset + kLocalSize + ReadLe16(header + 26), out.data(), out.size());
}

int64_t MemberDataReader::Read(char* out, size_t capacity) {
  if (!deflated_) {
    if (left_ == 0 || capacity == 0) return 0;
    const size_t want = size_t(std::min<uint64_t>(capacity, left_));
    size_t n = 0;
    if (want >= kBuffer) {
      // Large reads go straight to the caller's memory.
      const ssize_t got = ReadFully(fd_, out, want, position_);
      if (got <= 0) return Fail(got < 0 ? std::strerror(errno) : "the archive ends early");
      n = size_t(got);
    } else {
      errno = 0;
      n = Fill(position_, want);
      if (n == 0) return Fail(errno != 0 ? std::strerror(errno) : "the archive ends early");
      std::memcpy(out, buffer_.get() + (position_ - buffer_start_), n);
    }
    position_ += n;
    left_ -= n;
    return int64_t(n);
  }

  if (ended_ || capacity == 0) return 0;
  inflate_.next_out = reinterpret_cast<Bytef*>(out);
  inflate_.avail_out = uInt(std::min<size_t>(capacity, UINT32_MAX));
  const uInt room = inflate_.avail_out;
  while (inflate_.avail_out > 0) {
    if (inflate_.avail_in == 0 && left_ > 0) {
      // The input points into the buffer, which is refilled only once it is used up.
      errno = 0;
      const size_t n = Fill(position_, size_t(std::min<uint64_t>(left_, kBuffer)));
      if (n == 0) return Fail(errno != 0 ? std::strerror(errno) : "the archive ends early");
      inflate_.next_in = buffer_.get() + (position_ - buffer_start_);
      inflate_.avail_in = uInt(n);
      position_ += n;
      left_ -= n;
    }
    const int result = inflate(&inflate_, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      ended_ = true;
      break;
    }
    if (result == Z_BUF_ERROR && inflate_.avail_in == 0 && left_ == 0)
      return Fail("the compressed data end early");
    if (result != Z_OK && result != Z_BUF_ERROR)
      return Fail(std::string("compressed data invalid (") +
                  (inflate_.msg != nullptr ? inflate_.msg : "inflate failed") + ")");
  }
  return int64_t(room - inflate_.avail_out);
}

}  // namespace quarno::ziplib
