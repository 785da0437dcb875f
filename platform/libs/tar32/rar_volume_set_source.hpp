// The volumes of a RAR set handed to the reader as one stream, first volume first.
//
// The RAR 5 reader finds the next volume by scanning for its signature after the end
// of the one before, and it scans only whole 512-byte windows: when fewer than 512
// bytes of the set are left past a volume's end (a small last volume), it gives up
// and reads the next volume's signature as a header, which fails its CRC. Zero bytes
// are put before such a volume, enough to fill the window and few enough to keep the
// signature inside it; the scan skips them as it skips anything between volumes.
// Sets in the older RAR format are read through as they are.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarno::arclib {

class RarVolumeSetSource {
 public:
  explicit RarVolumeSetSource(std::vector<std::string> volumes);
  ~RarVolumeSetSource();
  RarVolumeSetSource(const RarVolumeSetSource&) = delete;
  RarVolumeSetSource& operator=(const RarVolumeSetSource&) = delete;

  // Sizes up the volumes and opens the first; false when a volume cannot be opened
  // or sized.
  bool Open();
  // The next block of the stream, valid until the next call: its size, 0 at the end
  // of the last volume, -1 when a volume cannot be read.
  std::ptrdiff_t Read(const void** data);
  // Skips up to request bytes without reading them, within the current volume (or
  // the zero bytes before it): the bytes skipped, -1 on a failure.
  std::int64_t Skip(std::int64_t request);
  // The failure in words.
  const std::string& FailureText() const { return failure_; }

  // The zero bytes put before each volume (0 for the first), for a set whose
  // volumes have these sizes; rar5 says whether the set is in the RAR 5 format.
  static std::vector<std::uint64_t> Gaps(const std::vector<std::uint64_t>& sizes, bool rar5);

 private:
  bool Fail(const std::string& text);
  // Closes the current volume and opens the next; false at the end or on a failure
  // (set).
  bool NextVolume();

  std::vector<std::string> volumes_;
  std::vector<std::uint64_t> gaps_;
  size_t current_ = 0;         // the volume being read
  std::uint64_t gap_left_ = 0;  // zero bytes still to hand out before it
  int fd_ = -1;
  std::vector<unsigned char> buffer_;
  std::string failure_;
};

}  // namespace quarno::arclib
