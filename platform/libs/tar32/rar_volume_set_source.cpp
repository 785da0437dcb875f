#include "platform/libs/tar32/rar_volume_set_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace quarno::arclib {

namespace {

// Large reads for large sets; the reader asks for little at a time.
constexpr size_t kBlockSize = 1 << 16;
// The RAR 5 reader's scan for the next volume: 512-byte windows, in which it looks
// for the 8-byte signature at the first 504 offsets only.
constexpr std::uint64_t kScanWindow = 512;
constexpr unsigned char kRar5Signature[8] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};

const unsigned char kZeros[4096] = {};

bool StartsAsRar5(int fd) {
  unsigned char head[sizeof kRar5Signature];
  return pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
         std::memcmp(head, kRar5Signature, sizeof head) == 0;
}

}  // namespace

RarVolumeSetSource::RarVolumeSetSource(std::vector<std::string> volumes)
    : volumes_(std::move(volumes)) {}

RarVolumeSetSource::~RarVolumeSetSource() {
  if (fd_ >= 0) close(fd_);
}

std::vector<std::uint64_t> RarVolumeSetSource::Gaps(const std::vector<std::uint64_t>& sizes,
                                                    bool rar5) {
  std::vector<std::uint64_t> gaps(sizes.size(), 0);
  if (!rar5) return gaps;
  std::uint64_t left = 0;  // bytes of the set from volume i on
  for (size_t i = sizes.size(); i-- > 1;) {
    left = sizes[i] > UINT64_MAX - left ? UINT64_MAX : left + sizes[i];
    // A volume too short to hold its signature and a header is damaged: nothing
    // placed before it would help.
    if (left < kScanWindow && left > sizeof kRar5Signature) gaps[i] = kScanWindow - left;
  }
  return gaps;
}

bool RarVolumeSetSource::Open() {
  if (volumes_.empty()) return Fail("no volumes");
  std::vector<std::uint64_t> sizes;
  for (const std::string& volume : volumes_) {
    struct stat status {};
    if (stat(volume.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
      return Fail("cannot open " + volume);
    }
    sizes.push_back(static_cast<std::uint64_t>(status.st_size));
  }
  fd_ = open(volumes_[0].c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return Fail("cannot open " + volumes_[0]);
  gaps_ = Gaps(sizes, StartsAsRar5(fd_));
  current_ = 0;
  gap_left_ = 0;
  buffer_.resize(kBlockSize);
  return true;
}

bool RarVolumeSetSource::Fail(const std::string& text) {
  failure_ = text;
  return false;
}

bool RarVolumeSetSource::NextVolume() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (current_ + 1 >= volumes_.size()) return false;
  ++current_;
  gap_left_ = gaps_[current_];
  fd_ = open(volumes_[current_].c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return Fail("cannot open " + volumes_[current_]);
  return true;
}

std::ptrdiff_t RarVolumeSetSource::Read(const void** data) {
  *data = nullptr;
  if (!failure_.empty()) return -1;
  for (;;) {
    if (gap_left_ > 0) {
      const size_t n = static_cast<size_t>(std::min<std::uint64_t>(gap_left_, sizeof kZeros));
      gap_left_ -= n;
      *data = kZeros;
      return static_cast<std::ptrdiff_t>(n);
    }
    if (fd_ < 0) return 0;
    const ssize_t got = read(fd_, buffer_.data(), buffer_.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail("cannot read " + volumes_[current_]);
      return -1;
    }
    if (got > 0) {
      *data = buffer_.data();
      return got;
    }
    if (!NextVolume()) return failure_.empty() ? 0 : -1;
  }
}

std::int64_t RarVolumeSetSource::Skip(std::int64_t request) {
  if (!failure_.empty()) return -1;
  if (request <= 0) return 0;
  if (gap_left_ > 0) {
    const std::uint64_t n = std::min<std::uint64_t>(gap_left_, static_cast<std::uint64_t>(request));
    gap_left_ -= n;
    return static_cast<std::int64_t>(n);
  }
  if (fd_ < 0) return 0;
  // Within this volume only: the reader reads on for the rest, and crosses into the
  // next volume by reading.
  const off_t here = lseek(fd_, 0, SEEK_CUR);
  struct stat status {};
  if (here < 0 || fstat(fd_, &status) != 0) return 0;  // the reader reads instead
  const std::int64_t left = status.st_size > here ? status.st_size - here : 0;
  const std::int64_t n = std::min(left, request);
  if (n > 0 && lseek(fd_, static_cast<off_t>(n), SEEK_CUR) < 0) return 0;
  return n;
}

}  // namespace quarno::arclib
