/*
 * Serves a byte range of an open file to libzip as a seekable source. CreateArchiveReadSource
 * hands libzip a state object with Callback as its entry point, and Handle acts on each command
 * that arrives there. Positions count from the start of the range; Read adds start_ just before a
 * pread, so the descriptor's own file position is neither used nor moved. Faults are kept in
 * error_ until libzip fetches them with ZIP_SOURCE_ERROR.
 */
#include "platform/libs/unzdll/archive_read_source.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/libs/unzdll/zip_library_calls.hpp"

namespace quarno::ziplib {
namespace {

class ArchiveReadSource {
 public:
  ArchiveReadSource(int fd, zip_uint64_t start, zip_uint64_t size)
      : fd_(fd), start_(start), size_(size) {
    ZipLibrary().error_init(&error_);
  }
  ~ArchiveReadSource() { ZipLibrary().error_fini(&error_); }

  static zip_int64_t Callback(void* state, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    return static_cast<ArchiveReadSource*>(state)->Handle(data, length, command);
  }

 private:
  static constexpr size_t kReadAhead = 1 << 16;

  zip_int64_t Read(void* data, zip_uint64_t length) {
    // Leaving here at the end also keeps the subtraction below from wrapping.
    if (position_ >= size_) return 0;
    length = std::min<zip_uint64_t>(length, size_ - position_);
    auto* out = static_cast<unsigned char*>(data);
    zip_uint64_t done = 0;
    while (done < length) {
      // With bytes 0 to 65,535 buffered, a read of 1,000 at 65,000 copies 536 here, then refills
      // at 65,536 for the other 464.
      if (position_ >= buffer_start_ && position_ < buffer_start_ + buffered_) {
        const size_t offset = size_t(position_ - buffer_start_);
        const size_t n = std::min<size_t>(buffered_ - offset, size_t(length - done));
        std::memcpy(out + done, buffer_.get() + offset, n);
        done += n;
        position_ += n;
        continue;
      }
      const zip_uint64_t left = length - done;
      if (left >= kReadAhead) {
        // Large reads go straight to the caller's memory.
        const ssize_t n = pread(fd_, out + done, size_t(left), off_t(start_ + position_));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(ZIP_ER_READ, errno);
        if (n == 0) break;
        done += zip_uint64_t(n);
        position_ += zip_uint64_t(n);
        continue;
      }
      if (!buffer_) buffer_.reset(new unsigned char[kReadAhead]);
      // Emptied before the pread, so that after a failed read no old window is taken for valid.
      buffered_ = 0;
      const ssize_t n =
          pread(fd_, buffer_.get(), size_t(std::min<zip_uint64_t>(kReadAhead, size_ - position_)),
                off_t(start_ + position_));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(ZIP_ER_READ, errno);
      buffered_ = size_t(n);
      buffer_start_ = position_;
      // The file ended before size_ bytes: the caller gets a short count, not an error.
      if (n == 0) break;
    }
    return zip_int64_t(done);
  }

  zip_int64_t Fail(int code, int system_error = 0) {
    ZipLibrary().error_set(&error_, code, system_error);
    return -1;
  }

  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_OPEN:
        // The buffer stays valid over a reopening, since its window is tied to positions and not
        // to the open.
        position_ = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return Read(data, length);
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        ZipLibrary().stat_init(stat);
        stat->size = size_;
        stat->valid = ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t target =
            ZipLibrary().source_seek_compute_offset(position_, size_, data, length, &error_);
        // The offset call has already stored the reason in error_.
        if (target < 0) return -1;
        position_ = zip_uint64_t(target);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return zip_int64_t(position_);
      case ZIP_SOURCE_ERROR:
        return ZipLibrary().error_to_data(&error_, data, length);
      case ZIP_SOURCE_FREE:
        // Nothing may touch the object after this; libzip sends this command last.
        delete this;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        // The -1 ends the variable argument list.
        return ZipLibrary().source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
      default:
        return Fail(ZIP_ER_OPNOTSUPP);
    }
  }

  int fd_;
  zip_uint64_t start_;
  zip_uint64_t size_;
  zip_uint64_t position_ = 0;
  zip_uint64_t buffer_start_ = 0;
  // Allocated once and never zero-filled: every member's open refills it.
  std::unique_ptr<unsigned char[]> buffer_;
  size_t buffered_ = 0;
  zip_error_t error_;
};

}  // namespace

zip_source_t* CreateArchiveReadSource(int fd, zip_uint64_t start, zip_uint64_t end,
                                      zip_error_t* error) {
  // An end at or before the start gives an empty source instead of a wrapped, huge size.
  auto* state = new ArchiveReadSource(fd, start, end > start ? end - start : 0);
  zip_source_t* source = ZipLibrary().source_function_create(&ArchiveReadSource::Callback, state, error);
  // libzip takes over the state only when creation succeeds; from then on ZIP_SOURCE_FREE deletes
  // it.
  if (source == nullptr) delete state;
  return source;
}

}  // namespace quarno::ziplib
