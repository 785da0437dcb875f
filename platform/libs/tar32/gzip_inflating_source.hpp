// A gzip file inflated in large blocks for the tar reader, in one pass: each member's
// data is held against the CRC-32 and the length its trailer gives as it comes, so
// the file is never read a second time to check it. Members that follow one another
// (as concatenated gzip files give) are read as one stream; bytes after the last
// member that start no new member are left unread, as gzip readers do.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quarno::arclib {

class GzipInflatingSource {
 public:
  enum class Failure {
    kNone,
    kCannotOpen,
    kCannotRead,
    kNotGzip,      // the file does not start like a gzip member
    kBadHeader,    // a member's header is malformed (flags, method, header CRC)
    kBadData,      // the deflate data cannot be inflated
    kCrc,          // a member's data does not meet its CRC-32
    kLength,       // a member's data is not as long as its trailer says
    kTruncated,    // the file ends inside a member
    kNoMemory,
  };

  // Whether the file starts with the gzip signature and the deflate method.
  static bool LooksLikeGzip(const std::string& path);

  explicit GzipInflatingSource(std::string path);
  ~GzipInflatingSource();
  GzipInflatingSource(const GzipInflatingSource&) = delete;
  GzipInflatingSource& operator=(const GzipInflatingSource&) = delete;

  // Opens the file and reads the first member's header; false with a failure set.
  bool Open();
  // The next block of inflated data, valid until the next call: its size, 0 once the
  // last member has ended whole, -1 on a failure. Data inflated before a failure is
  // handed out first; the failure comes with the next call.
  std::ptrdiff_t Read(const void** data);
  // Reads on to the end of the stream (the tar reader stops at the tarball's end
  // marker, before the last trailer): true when every member was whole.
  bool Finish();

  Failure failure() const { return failure_; }
  // The failure in words; the words say "CRC" for failed check values and
  // "truncated" for data that ends early.
  const char* FailureText() const;
  // Inflated bytes handed out so far, over all members.
  std::uint64_t Produced() const { return produced_; }
  // Bytes of the file read so far.
  std::uint64_t Consumed() const { return consumed_; }

 private:
  enum class State { kHeader, kData, kTrailer, kBetween, kEnded, kFailed };

  bool Fail(Failure failure);
  // Makes at least n unread input bytes lie together in the buffer; false at the
  // file's end (or on a read error, with the failure set).
  bool Have(size_t n);
  bool ReadMore();
  // Reads one member header at the input; false with a failure set.
  bool ReadHeader();
  // Skips a zero-terminated header field, feeding the header's CRC.
  bool SkipZeroTerminated(uLong& header_crc);
  bool ReadTrailer();
  // Adds the member data inflated into out_[from, to) to the member's check values.
  void Account(size_t from, size_t to);

  std::string path_;
  int fd_ = -1;
  bool at_eof_ = false;
  z_stream stream_{};
  bool inflating_ = false;  // stream_ is set up
  // A block of bytes left as it comes: every byte is written before it is read,
  // so clearing it first would be work for nothing, once per archive opened.
  class Block {
   public:
    void Make(size_t size) {
      bytes_ = std::make_unique_for_overwrite<unsigned char[]>(size);
      size_ = size;
    }
    unsigned char* data() { return bytes_.get(); }
    const unsigned char* data() const { return bytes_.get(); }
    size_t size() const { return size_; }

   private:
    std::unique_ptr<unsigned char[]> bytes_;
    size_t size_ = 0;
  };

  Block in_;
  size_t in_pos_ = 0;  // next unread input byte
  size_t in_end_ = 0;  // end of the input read so far
  Block out_;
  State state_ = State::kHeader;
  Failure failure_ = Failure::kNone;
  std::uint32_t crc_ = 0;     // CRC-32 of the current member's data so far
  std::uint32_t length_ = 0;  // of the current member's data, modulo 2^32 as stored
  std::uint64_t produced_ = 0;
  std::uint64_t consumed_ = 0;
};

}  // namespace quarno::arclib
