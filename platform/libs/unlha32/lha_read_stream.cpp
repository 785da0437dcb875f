/*
 * Gives out a file's bytes in order, with prepared headers put in place of some of its own and a
 * single zero byte after the last. The constructor scans the members once and lists the
 * replacements in the order of the scan; Read and Skip then share pos_, next_ and given_, so calls
 * to the two may be mixed. Positions in the stream and in the file drift apart with each longer
 * header, and FileOffset turns the first into the second.
 */
#include "platform/libs/unlha32/lha_read_stream.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/libs/unlha32/lha_headers.hpp"

namespace quarno::arclib::lha {

namespace {

constexpr size_t kBlock = 1 << 16;

}  // namespace

LhaReadStream::LhaReadStream(const std::string& path)
    : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)), buffer_(kBlock) {
  struct stat info {};
  if (fd_ < 0 || fstat(fd_, &info) != 0) return;
  size_ = static_cast<std::uint64_t>(info.st_size);
  // The members the walk gets through; past a header it cannot read the file goes
  // as it is, and the reader finds the damage itself.
  std::vector<MemberSpan> members;
  const ReadAt read = [this](std::uint64_t offset, void* into, size_t size) {
    return ReadFileAt(fd_, offset, into, size);
  };
  ScanMembers(read, size_, members);
  for (const MemberSpan& member : members) {
    if (member.level != 2 || member.header_crc) continue;
    std::vector<std::uint8_t> header(member.header_size);
    if (!read(member.offset, header.data(), header.size())) break;
    std::vector<std::uint8_t> sealed = WithHeaderCrc(header);
    if (!sealed.empty()) headers_.push_back({member.offset, member.header_size, std::move(sealed)});
  }
}

LhaReadStream::~LhaReadStream() {
  if (fd_ >= 0) close(fd_);
}

std::uint64_t LhaReadStream::NextStop() const {
  return next_ < headers_.size() ? headers_[next_].at : size_;
}

std::int64_t LhaReadStream::Read(const void** block) {
  if (next_ < headers_.size() && pos_ == headers_[next_].at) {
    const Header& header = headers_[next_];
    *block = header.bytes.data() + given_;
    const auto count = static_cast<std::int64_t>(header.bytes.size() - given_);
    // pos_ counts file bytes, so it passes the file's own header by its own size, whatever the
    // length of the bytes handed out in its place.
    pos_ += header.size;
    ++next_;
    given_ = 0;
    return count;
  }
  *block = buffer_.data();
  const auto want = static_cast<size_t>(std::min<std::uint64_t>(buffer_.size(), NextStop() - pos_));
  ssize_t got = 0;
  if (want > 0) {
    do {
      got = pread(fd_, buffer_.data(), want, static_cast<off_t>(pos_));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return -1;
  }
  if (got == 0) {
    if (pos_ < NextStop() || mark_given_) return 0;  // cut short under us, or at the end
    // The mark leaves pos_ alone; this flag is what ends the stream on the next call.
    mark_given_ = true;
    buffer_[0] = 0;
    return 1;
  }
  pos_ += static_cast<std::uint64_t>(got);
  return got;
}

std::int64_t LhaReadStream::Skip(std::int64_t request) {
  std::int64_t done = 0;
  while (done < request) {
    if (next_ < headers_.size() && pos_ == headers_[next_].at) {
      const Header& header = headers_[next_];
      // A skip may end inside a prepared header: with 45 bytes standing for 40, skipping 42 leaves
      // given_ at 42, and the next Read gives the last 3 and moves pos_ by 40.
      const auto step = std::min<std::uint64_t>(request - done, header.bytes.size() - given_);
      given_ += step;
      done += static_cast<std::int64_t>(step);
      if (given_ == header.bytes.size()) {
        pos_ += header.size;
        ++next_;
        given_ = 0;
      }
      continue;
    }
    const std::uint64_t step = std::min<std::uint64_t>(NextStop() - pos_, request - done);
    if (step == 0) break;
    pos_ += step;
    done += static_cast<std::int64_t>(step);
  }
  return done;
}

// With a header at 100 grown from 40 bytes to 45, stream offset 120 gives 100, and 145 gives 145 -
// 5 = 140.
std::uint64_t LhaReadStream::FileOffset(std::uint64_t offset) const {
  std::int64_t grown = 0;  // how much longer the stream is than the file, so far
  for (const Header& header : headers_) {
    const std::uint64_t start = header.at + grown;
    if (offset < start) break;
    if (offset < start + header.bytes.size()) return header.at;  // inside a header given
    grown += static_cast<std::int64_t>(header.bytes.size()) - static_cast<std::int64_t>(header.size);
  }
  return offset - grown;
}

}  // namespace quarno::arclib::lha
