/*
 * Inflates a gzip file member by member with zlib's raw inflate and handles the framing itself.
 * Open reads the first header; Read then runs a state machine through data, trailer and the gap
 * before a further member, until the stream ends or fails. Unread input lies in in_ between
 * in_pos_ and in_end_, and the header, data and trailer steps consume it in turn. The check values
 * gather in crc_ and length_ and are compared at each member's trailer.
 */
#include "platform/libs/tar32/gzip_inflating_source.hpp"

#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quarno::arclib {

namespace {

// Large enough that the tar reader is handed whole runs of members at a time and the
// file is read in few calls; small enough that freshly inflated data is still in the
// cache when its CRC is taken and it is written out.
constexpr size_t kInputSize = 256 * 1024;
constexpr size_t kOutputSize = 256 * 1024;

constexpr unsigned char kId1 = 0x1f;
constexpr unsigned char kId2 = 0x8b;
constexpr unsigned char kDeflate = 8;
constexpr unsigned kHeaderCrcFlag = 0x02;
constexpr unsigned kExtraFlag = 0x04;
constexpr unsigned kNameFlag = 0x08;
constexpr unsigned kCommentFlag = 0x10;
constexpr unsigned kReservedFlags = 0xe0;

// Gzip stores numbers low byte first. Joining single bytes works at any alignment: 0x34 0x12 gives
// 0x1234.
std::uint32_t Le16(const unsigned char* p) { return p[0] | (static_cast<std::uint32_t>(p[1]) << 8); }
std::uint32_t Le32(const unsigned char* p) {
  return Le16(p) | (static_cast<std::uint32_t>(Le16(p + 2)) << 16);
}

}  // namespace

bool GzipInflatingSource::LooksLikeGzip(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char magic[3] = {};
  ssize_t got = 0;
  do {
    got = read(fd, magic, sizeof magic);
  } while (got < 0 && errno == EINTR);
  close(fd);
  // A file shorter than three bytes gives a short read and is not taken for gzip.
  return got == static_cast<ssize_t>(sizeof magic) && magic[0] == kId1 && magic[1] == kId2 &&
         magic[2] == kDeflate;
}

GzipInflatingSource::GzipInflatingSource(std::string path) : path_(std::move(path)) {}

GzipInflatingSource::~GzipInflatingSource() {
  // Open can fail before inflateInit2 has run, and inflateEnd belongs only to a stream that was
  // set up.
  if (inflating_) inflateEnd(&stream_);
  if (fd_ >= 0) close(fd_);
}

bool GzipInflatingSource::Open() {
  fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return Fail(Failure::kCannotOpen);
  in_.Make(kInputSize);
  out_.Make(kOutputSize);
  // Raw deflate: the gzip framing and its check values are read here.
  if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) return Fail(Failure::kNoMemory);
  inflating_ = true;
  if (!ReadHeader()) return false;
  state_ = State::kData;
  return true;
}

bool GzipInflatingSource::Fail(Failure failure) {
  // The first failure wins, so a caller may report a truncation after ReadMore failed without
  // hiding the read error behind it.
  if (failure_ == Failure::kNone) failure_ = failure;
  state_ = State::kFailed;
  return false;
}

// Appends the bytes of one read behind the unread ones. It may move those to the front, so
// pointers into in_ taken earlier no longer hold. The caller must leave room: with the buffer full
// of unread bytes, read would be asked for 0 bytes and its answer taken for the end of the file.
bool GzipInflatingSource::ReadMore() {
  if (at_eof_ || failure_ != Failure::kNone) return false;
  if (in_pos_ == in_end_) {
    in_pos_ = in_end_ = 0;
  } else if (in_end_ == in_.size()) {
    std::memmove(in_.data(), in_.data() + in_pos_, in_end_ - in_pos_);
    in_end_ -= in_pos_;
    in_pos_ = 0;
  }
  ssize_t got = 0;
  do {
    got = read(fd_, in_.data() + in_end_, in_.size() - in_end_);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return Fail(Failure::kCannotRead);
  if (got == 0) {
    at_eof_ = true;
    return false;
  }
  in_end_ += static_cast<size_t>(got);
  consumed_ += static_cast<std::uint64_t>(got);
  return true;
}

bool GzipInflatingSource::Have(size_t n) {
  while (in_end_ - in_pos_ < n) {
    // n must fit the buffer; the callers ask for 10 at most. With 262144 bytes of room and in_pos_
    // at 262140, an 8-byte trailer would run past the end, so the 4 unread bytes move to the front
    // first.
    if (in_pos_ + n > in_.size()) {
      std::memmove(in_.data(), in_.data() + in_pos_, in_end_ - in_pos_);
      in_end_ -= in_pos_;
      in_pos_ = 0;
    }
    if (!ReadMore()) return false;
  }
  return true;
}

bool GzipInflatingSource::SkipZeroTerminated(uLong& header_crc) {
  for (;;) {
    if (in_pos_ == in_end_ && !ReadMore()) return Fail(Failure::kTruncated);
    const unsigned char* start = in_.data() + in_pos_;
    const size_t left = in_end_ - in_pos_;
    const void* zero = std::memchr(start, 0, left);
    // The count takes in the zero itself, which the header CRC covers too. Without a zero, all
    // that is buffered is passed over and more is read.
    const size_t n = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - start) + 1
                          : left;
    header_crc = crc32(header_crc, start, static_cast<uInt>(n));
    in_pos_ += n;
    if (zero) return true;
  }
}

bool GzipInflatingSource::ReadHeader() {
  // A read error has set its own failure; running out of bytes is a truncation.
  auto truncated = [this] { return Fail(Failure::kTruncated); };
  if (!Have(10)) return truncated();
  const unsigned char* p = in_.data() + in_pos_;
  if (p[0] != kId1 || p[1] != kId2) return Fail(Failure::kNotGzip);
  const unsigned flags = p[3];
  if (p[2] != kDeflate || (flags & kReservedFlags) != 0) return Fail(Failure::kBadHeader);
  // The header CRC covers every header byte before the stored CRC, so the optional fields below
  // feed it as they are passed, in the fixed order the format gives them.
  uLong header_crc = crc32(crc32(0, nullptr, 0), p, 10);
  in_pos_ += 10;
  if (flags & kExtraFlag) {
    if (!Have(2)) return truncated();
    std::uint32_t extra = Le16(in_.data() + in_pos_);
    header_crc = crc32(header_crc, in_.data() + in_pos_, 2);
    in_pos_ += 2;
    // The field can be 65535 bytes long and need not lie in the buffer whole, so it is passed over
    // in pieces.
    while (extra > 0) {
      if (in_pos_ == in_end_ && !ReadMore()) return truncated();
      const size_t n = std::min<size_t>(extra, in_end_ - in_pos_);
      header_crc = crc32(header_crc, in_.data() + in_pos_, static_cast<uInt>(n));
      in_pos_ += n;
      extra -= static_cast<std::uint32_t>(n);
    }
  }
  if ((flags & kNameFlag) && !SkipZeroTerminated(header_crc)) return false;
  if ((flags & kCommentFlag) && !SkipZeroTerminated(header_crc)) return false;
  if (flags & kHeaderCrcFlag) {
    if (!Have(2)) return truncated();
    // Only the low 16 bits of the CRC-32 are stored: 0x12345678 must appear as 0x5678.
    if (Le16(in_.data() + in_pos_) != (header_crc & 0xffff)) return Fail(Failure::kBadHeader);
    in_pos_ += 2;
  }
  // Each member is a deflate stream of its own, so the inflater and both check values start
  // afresh; produced_ runs on over all members.
  if (inflateReset(&stream_) != Z_OK) return Fail(Failure::kNoMemory);
  crc_ = 0;
  length_ = 0;
  return true;
}

bool GzipInflatingSource::ReadTrailer() {
  if (!Have(8)) return Fail(Failure::kTruncated);
  const unsigned char* p = in_.data() + in_pos_;
  const std::uint32_t crc = Le32(p);
  const std::uint32_t length = Le32(p + 4);
  in_pos_ += 8;
  if (crc != crc_) return Fail(Failure::kCrc);
  if (length != length_) return Fail(Failure::kLength);
  return true;
}

// Stretches must come in order and once each, or the CRC fails. A member of 5 GiB leaves length_
// at 1 GiB, just as its trailer does.
void GzipInflatingSource::Account(size_t from, size_t to) {
  if (to <= from) return;
  // libdeflate's CRC-32 folds with carry-less multiplication, several times as fast
  // as zlib's tables: taken over every byte inflated, that weighs on the whole job.
  crc_ = libdeflate_crc32(crc_, out_.data() + from, to - from);
  length_ += static_cast<std::uint32_t>(to - from);  // the trailer keeps it modulo 2^32
}

std::ptrdiff_t GzipInflatingSource::Read(const void** data) {
  size_t out = 0;  // inflated into out_ by this call
  // One call goes on filling out_ across member borders, so several small members can come back as
  // one block.
  while (out < out_.size() && state_ != State::kEnded && state_ != State::kFailed) {
    switch (state_) {
      case State::kHeader:
        if (ReadHeader()) state_ = State::kData;
        break;
      case State::kData: {
        if (in_pos_ == in_end_ && !ReadMore()) {
          Fail(Failure::kTruncated);  // keeps a read error's own failure
          break;
        }
        // Set again each round, since ReadMore may have moved or refilled the input.
        stream_.next_in = in_.data() + in_pos_;
        stream_.avail_in = static_cast<uInt>(in_end_ - in_pos_);
        stream_.next_out = out_.data() + out;
        stream_.avail_out = static_cast<uInt>(out_.size() - out);
        const int result = inflate(&stream_, Z_NO_FLUSH);
        const size_t now = out_.size() - stream_.avail_out;
        const size_t used = static_cast<size_t>(stream_.next_in - (in_.data() + in_pos_));
        // Done before the result is looked at, because inflate can give its last bytes together
        // with Z_STREAM_END, and the trailer is checked against them.
        Account(out, now);
        in_pos_ += used;
        const bool progress = used > 0 || now > out;
        out = now;
        if (result == Z_STREAM_END) {
          state_ = State::kTrailer;
        } else if (result == Z_MEM_ERROR) {
          Fail(Failure::kNoMemory);
        } else if (result != Z_OK && !(result == Z_BUF_ERROR && progress)) {
          // Z_BUF_ERROR without progress while input and room were there cannot
          // be waited out; everything else is damaged data.
          Fail(result == Z_BUF_ERROR && stream_.avail_in == 0 ? Failure::kTruncated
                                                              : Failure::kBadData);
        }
        break;
      }
      case State::kTrailer:
        if (ReadTrailer()) state_ = State::kBetween;
        break;
      case State::kBetween:
        // Another member follows only where its signature does.
        if (!Have(2)) {
          // Fewer than two bytes left is a normal end, but a read error has set kFailed already
          // and must stay a failure.
          if (state_ != State::kFailed) state_ = State::kEnded;
        } else {
          const unsigned char* p = in_.data() + in_pos_;
          state_ = p[0] == kId1 && p[1] == kId2 ? State::kHeader : State::kEnded;
        }
        break;
      case State::kEnded:
      case State::kFailed: break;
    }
  }
  produced_ += out;
  if (out > 0) {
    *data = out_.data();
    return static_cast<std::ptrdiff_t>(out);
  }
  // Both end states skip the loop on the next call, so a failure held back behind data shows here.
  return state_ == State::kFailed ? -1 : 0;
}

bool GzipInflatingSource::Finish() {
  const void* data = nullptr;
  std::ptrdiff_t got = 0;
  // The data is dropped, but Read still checks every trailer on the way.
  while ((got = Read(&data)) > 0) {
  }
  return got == 0;
}

// The backend's ErrorCodeOf searches these words: "truncated" gives kArcErrorEndOfFile and "CRC"
// gives kArcErrorCrc, which is why the length text names the CRC as well. Rewording them can
// change the return code.
const char* GzipInflatingSource::FailureText() const {
  switch (failure_) {
    case Failure::kNone: return "no failure";
    case Failure::kCannotOpen: return "cannot open the archive";
    case Failure::kCannotRead: return "cannot read the archive";
    case Failure::kNotGzip: return "not gzip data";
    case Failure::kBadHeader: return "damaged gzip member header";
    case Failure::kBadData: return "damaged gzip data";
    case Failure::kCrc: return "gzip data fails its CRC";
    case Failure::kLength: return "gzip data length fails its trailer (CRC check)";
    case Failure::kTruncated: return "truncated gzip data";
    case Failure::kNoMemory: return "not enough memory to inflate";
  }
  return "gzip failure";
}

}  // namespace quarno::arclib
