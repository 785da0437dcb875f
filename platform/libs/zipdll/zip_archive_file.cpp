/*
 * Serves libzip's source commands for one archive: reads come from the target file, writes go to a
 * temp file. Every command enters through Callback and is dispatched by Handle, where a negative
 * result means failure and error_ holds the reason until libzip asks for it. Reading and writing
 * keep separate descriptors, positions and buffers, so the old archive stays readable while the
 * new one grows. A write runs from BeginWrite through Write to CommitWrite, which alone sets
 * written_; RemoveTemp undoes it at any stage.
 */
#include "platform/libs/zipdll/zip_archive_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstring>

#include "platform/base/temp_beside.hpp"
#include "platform/libs/zipdll/zip_stream_writer.hpp"

namespace quarno::ziplib {
namespace {

// Room for the headers, names and data of many small entries before a write, and
// for a central directory read in a few calls rather than one a record.
constexpr size_t kWriteBuffer = size_t(1) << 18;
// Also the threshold in Read: a request with at least this much left bypasses the buffer.
constexpr size_t kReadBuffer = size_t(1) << 16;

}  // namespace

ArchiveFile::ArchiveFile(std::string target, std::string beside)
    : target_(std::move(target)), beside_(std::move(beside)) {
  zip_error_init(&error_);
}

ArchiveFile::~ArchiveFile() {
  if (read_fd_ >= 0) close(read_fd_);
  // A written archive is placed or kept on purpose; only a half-written one goes.
  if (!written_) RemoveTemp();
  zip_error_fini(&error_);
}

zip_source_t* ArchiveFile::NewSource(zip_error_t* error) {
  return zip_source_function_create(&ArchiveFile::Callback, this, error);
}

// The path has to be forgotten along with the flag: with written_ false the destructor calls
// RemoveTemp, which unlinks whatever temp_path_ still names.
void ArchiveFile::Placed() {
  written_ = false;
  temp_path_.clear();
}

zip_int64_t ArchiveFile::Callback(void* state, void* data, zip_uint64_t length,
                                  zip_source_cmd_t command) {
  return static_cast<ArchiveFile*>(state)->Handle(data, length, command);
}

// Returns -1 so that a command can pass it straight back; the bool methods discard that value with
// a comma and return false.
zip_int64_t ArchiveFile::Fail(int code, int system_error) {
  zip_error_set(&error_, code, system_error);
  return -1;
}

zip_int64_t ArchiveFile::Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
  switch (command) {
    case ZIP_SOURCE_OPEN: {
      read_fd_ = open(target_.c_str(), O_RDONLY | O_CLOEXEC);
      if (read_fd_ < 0) return Fail(ZIP_ER_OPEN, errno);
      struct stat info {};
      if (fstat(read_fd_, &info) != 0) return Fail(ZIP_ER_READ, errno);
      read_size_ = uint64_t(info.st_size);
      read_position_ = 0;
      // Empties the buffer so that bytes cached from an earlier open are not served for this one.
      read_buffer_used_ = 0;
      return 0;
    }
    case ZIP_SOURCE_READ:
      return Read(data, length);
    case ZIP_SOURCE_CLOSE:
      if (read_fd_ >= 0) close(read_fd_);
      read_fd_ = -1;
      // Swapping with an empty vector gives the memory back, which clear() would not; Read sizes
      // the buffer again when it needs it.
      std::vector<char>().swap(read_buffer_);
      read_buffer_used_ = 0;
      return 0;
    case ZIP_SOURCE_SEEK: {
      // This call records its own failure in error_, so a negative result is returned without
      // going through Fail.
      const zip_int64_t position =
          zip_source_seek_compute_offset(read_position_, read_size_, data, length, &error_);
      if (position < 0) return -1;
      read_position_ = uint64_t(position);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return zip_int64_t(read_position_);
    case ZIP_SOURCE_STAT:
      if (length < sizeof(zip_stat_t)) return Fail(ZIP_ER_INVAL, 0);
      return Stat(static_cast<zip_stat_t*>(data));
    case ZIP_SOURCE_BEGIN_WRITE:
      return BeginWrite() ? 0 : -1;
    case ZIP_SOURCE_WRITE:
      return Write(data, length) ? zip_int64_t(length) : -1;
    case ZIP_SOURCE_SEEK_WRITE: {
      const zip_int64_t position =
          zip_source_seek_compute_offset(write_position_, write_end_, data, length, &error_);
      if (position < 0) return -1;
      write_position_ = uint64_t(position);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
      return zip_int64_t(write_position_);
    case ZIP_SOURCE_COMMIT_WRITE:
      return CommitWrite() ? 0 : -1;
    case ZIP_SOURCE_ROLLBACK_WRITE:
      RemoveTemp();
      return 0;
    case ZIP_SOURCE_REMOVE:
      // libzip's answer to an archive left with no entries.
      if (unlink(target_.c_str()) != 0) return Fail(ZIP_ER_REMOVE, errno);
      return 0;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&error_, data, length);
    case ZIP_SOURCE_FREE:
      return 0;  // the state belongs to the run
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_WRITABLE;
    default:
      return Fail(ZIP_ER_OPNOTSUPP, 0);
  }
}

zip_int64_t ArchiveFile::Stat(zip_stat_t* stat) {
  struct stat info {};
  // An open descriptor is preferred, so the answer describes the file being read even if the name
  // now leads elsewhere.
  const int result = read_fd_ >= 0 ? fstat(read_fd_, &info) : ::stat(target_.c_str(), &info);
  // A missing file reads as "no archive yet" to libzip, which then makes a new one.
  if (result != 0) return Fail(ZIP_ER_READ, errno);
  zip_stat_init(stat);
  stat->size = zip_uint64_t(info.st_size);
  stat->mtime = info.st_mtime;
  stat->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
  return sizeof(zip_stat_t);
}

// Each pass either copies from the buffer or refills it and loops to copy. With an empty buffer, a
// 30-byte read at offset 100 of an 1100-byte file fetches 1000 bytes, sets read_buffer_start_ to
// 100, then copies 30 and moves read_position_ to 130. Seeking back to 100 then costs no system
// call.
zip_int64_t ArchiveFile::Read(void* data, uint64_t length) {
  char* out = static_cast<char*>(data);
  uint64_t done = 0;
  while (done < length) {
    const uint64_t want = length - done;
    if (read_position_ >= read_buffer_start_ &&
        read_position_ < read_buffer_start_ + read_buffer_used_) {
      const size_t from = size_t(read_position_ - read_buffer_start_);
      const size_t n = size_t(std::min<uint64_t>(want, read_buffer_used_ - from));
      std::memcpy(out + done, read_buffer_.data() + from, n);
      done += n;
      read_position_ += n;
      continue;
    }
    // Large reads (entries copied over from the old archive) skip the buffer.
    const bool direct = want >= kReadBuffer;
    if (!direct && read_buffer_.size() < kReadBuffer) read_buffer_.resize(kReadBuffer);
    char* into = direct ? out + done : read_buffer_.data();
    const size_t asked = direct ? size_t(std::min<uint64_t>(want, SSIZE_MAX)) : kReadBuffer;
    ssize_t n;
    do {
      n = pread(read_fd_, into, asked, off_t(read_position_));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return Fail(ZIP_ER_READ, errno);
    // End of file is not an error: the caller gets the bytes gathered so far, or 0 when there were
    // none.
    if (n == 0) break;
    if (direct) {
      done += uint64_t(n);
      read_position_ += uint64_t(n);
    } else {
      read_buffer_start_ = read_position_;
      read_buffer_used_ = size_t(n);
    }
  }
  return zip_int64_t(done);
}

bool ArchiveFile::BeginWrite() {
  RemoveTemp();
  // The new archive gets the old one's mode, a new one the usual mode of new files.
  struct stat info {};
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  write_fd_ = CreateTempBeside(beside_, temp_path_, 0666);
  if (write_fd_ < 0) return Fail(ZIP_ER_TMPOPEN, errno), false;
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type.
  if (exists) fchmod(write_fd_, info.st_mode & 07777);
  written_ = false;
  write_position_ = write_end_ = 0;
  pending_start_ = 0;
  pending_used_ = 0;
  if (pending_.size() < kWriteBuffer) pending_.resize(kWriteBuffer);
  return true;
}

// With 300 bytes pending from offset 1000, writing 500 at 1300 copies them to index 300 and makes
// pending_used_ 800. Going back to rewrite 40 bytes at 1000 copies to index 0 and leaves
// pending_used_ at 800.
bool ArchiveFile::Write(const void* data, uint64_t length) {
  const char* bytes = static_cast<const char*>(data);
  if (pending_used_ == 0) pending_start_ = write_position_;
  // Into the buffer when it lands inside or right after what is pending there (a
  // header rewritten, the next entry) and fits; anywhere else the pending bytes go
  // to the file first.
  const bool fits = write_position_ >= pending_start_ &&
                    write_position_ <= pending_start_ + pending_used_ &&
                    write_position_ + length <= pending_start_ + kWriteBuffer;
  // A large write flushes first even though it skips the buffer; older pending bytes flushed after
  // it could overwrite the newer data.
  if (!fits || length >= kWriteBuffer) {
    if (!Flush()) return false;
    pending_start_ = write_position_;
  }
  if (length >= kWriteBuffer) {
    if (!WriteAt(bytes, size_t(length), write_position_)) return false;
  } else {
    const size_t at = size_t(write_position_ - pending_start_);
    std::memcpy(pending_.data() + at, bytes, size_t(length));
    pending_used_ = std::max(pending_used_, at + size_t(length));
  }
  write_position_ += length;
  // A rewrite of earlier bytes must not shrink the end, which seeks relative to the end are
  // computed from.
  write_end_ = std::max(write_end_, write_position_);
  return true;
}

bool ArchiveFile::Flush() {
  if (pending_used_ == 0) return true;
  if (!WriteAt(pending_.data(), pending_used_, pending_start_)) return false;
  pending_used_ = 0;
  return true;
}

bool ArchiveFile::WriteAt(const char* data, size_t length, uint64_t offset) {
  const int error = WriteAllAt(write_fd_, data, length, offset);
  if (error != 0) return Fail(ZIP_ER_WRITE, error), false;
  return true;
}

bool ArchiveFile::CommitWrite() {
  if (!Flush()) return false;
  std::vector<char>().swap(pending_);
  const int fd = write_fd_;
  // Cleared before the close is checked, so that RemoveTemp does not close the same descriptor
  // again after a failure.
  write_fd_ = -1;
  // Closing can report a delayed write error; written_ then stays false and the temp file is still
  // removed.
  if (close(fd) != 0) return Fail(ZIP_ER_WRITE, errno), false;
  written_ = true;
  return true;
}

// May run with nothing to remove or more than once, since the descriptor and path are reset after
// use. BeginWrite relies on this to drop an earlier attempt.
void ArchiveFile::RemoveTemp() {
  if (write_fd_ >= 0) close(write_fd_);
  write_fd_ = -1;
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  temp_path_.clear();
  written_ = false;
  pending_used_ = 0;
}

}  // namespace quarno::ziplib
