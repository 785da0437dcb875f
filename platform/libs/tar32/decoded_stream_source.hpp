// A compressed stream other than gzip (bzip2, xz, zstd, lzma, compress...) decoded once
// through libarchive's filters, for the tar reader to read from. The tar reader stops
// at the tarball's end marker, before the stream's own check values (the bzip2 CRC);
// the rest is then read on from here, so the file is decoded in one pass and still
// checked to its very end.
#pragma once

#include <archive.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quarno::arclib {

class DecodedStreamSource {
 public:
  explicit DecodedStreamSource(std::string path);
  ~DecodedStreamSource();
  DecodedStreamSource(const DecodedStreamSource&) = delete;
  DecodedStreamSource& operator=(const DecodedStreamSource&) = delete;

  // Opens the file; false when it cannot be opened or no filter decodes it (a plain
  // file, read as it is).
  bool Open();
  // The outermost compression, an ARCHIVE_FILTER_ code.
  int Filter() const;
  // The next block of decoded data, valid until the next call: its size, 0 once the
  // stream has ended whole, -1 on a failure (FailureText says what).
  std::ptrdiff_t Read(const void** data);
  // Reads on to the end of the stream: true when it ended whole.
  bool Finish();
  const std::string& FailureText() const { return failure_; }
  // Bytes of the file read so far (compressed, as stored).
  std::uint64_t Consumed() const;

 private:
  struct Deleter {
    void operator()(archive* a) const { archive_read_free(a); }
  };
  std::string path_;
  std::unique_ptr<archive, Deleter> reader_;
  bool ended_ = false;
  bool failed_ = false;
  std::string failure_;
};

}  // namespace quarno::arclib
