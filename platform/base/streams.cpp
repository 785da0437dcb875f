/*
 * Moves bytes between memory, descriptors and files behind one stream interface. TStream builds
 * its exact transfers, size query and copying on the Read, Write and Seek of the derived class,
 * which may transfer less than asked; the looping is done in ReadBuffer and WriteBuffer.
 * THandleStream maps those calls to the system's, TFileStream adds opening and closing, and
 * TMemoryStream keeps its bytes in a string with a position of its own. Position is shared state:
 * transfers advance it, and loading or copying a whole stream first rewinds the source.
 */
#include "platform/base/streams.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/base/long_paths.hpp"

namespace quarno {

namespace {

constexpr int64_t kCopyChunk = 64 * 1024;

std::string OsMessage(int error) { return std::strerror(error); }

}  // namespace

// ---- TStream ---------------------------------------------------------------

int64_t TStream::Position() { return Seek(0, soFromCurrent); }

void TStream::SetPosition(int64_t position) { Seek(position, soFromBeginning); }

int64_t TStream::Size() {
  // The size is found by moving to the end, so the position is saved first and put back
  // afterwards. On a descriptor that cannot seek, such as a pipe, the result is -1.
  int64_t saved = Seek(0, soFromCurrent);
  int64_t size = Seek(0, soFromEnd);
  Seek(saved, soFromBeginning);
  return size;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count < 0) throw EReadError("Stream read error");
  auto* out = static_cast<char*>(buffer);
  int64_t done = 0;
  // Some streams (pipes, handles) return less than asked before the end.
  while (done < count) {
    // A count of 0 never gets here, so it succeeds even at the end of the stream. When the data
    // runs out midway, the bytes read so far are already in the buffer and the position has moved
    // past them.
    int64_t n = Read(out + done, count - done);
    if (n <= 0) throw EReadError("Stream read error");
    done += n;
  }
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0) throw EWriteError("Stream write error");
  auto* in = static_cast<const char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    // Write can return 0 without a failed system call, as the memory stream does, and an errno
    // left from earlier would then be reported as the cause.
    errno = 0;
    int64_t n = Write(in + done, count - done);
    // The system's reason goes with it: a full disk is told as one.
    if (n <= 0) {
      throw EWriteError(errno != 0 ? "Stream write error (" + std::string(std::strerror(errno)) + ")"
                                   : std::string("Stream write error"));
    }
    done += n;
  }
}

std::string TStream::ReadBytes(int64_t count) {
  if (count < 0) throw EReadError("Stream read error");
  // Never trust count for the allocation: read in chunks.
  std::string out;
  while (static_cast<int64_t>(out.size()) < count) {
    size_t old = out.size();
    // For a count of 150000 the chunks are 65536, 65536 and 18928 bytes. A false count from
    // damaged data thus fails at the end of the stream, after at most one chunk too many has been
    // allocated.
    int64_t want = std::min<int64_t>(kCopyChunk, count - static_cast<int64_t>(old));
    out.resize(old + static_cast<size_t>(want));
    ReadBuffer(out.data() + old, want);
  }
  return out;
}

void TStream::WriteBytes(const std::string& bytes) {
  WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // Also reached with a count of 0 when the source cannot seek, since its Size is then -1.
  if (count < 0) throw EReadError("Stream read error");
  int64_t result = count;
  // No larger than the copy itself. An empty source gives an empty buffer, and the loop below is
  // not entered.
  std::vector<char> buffer(static_cast<size_t>(std::min(count, kCopyChunk)));
  while (count > 0) {
    int64_t n = std::min<int64_t>(count, static_cast<int64_t>(buffer.size()));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    count -= n;
  }
  return result;
}

// ---- THandleStream -----------------------------------------------------------

int64_t THandleStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  ssize_t n;
  do {
    // One call asks for 1 GiB at most, so a larger request comes back short and the caller has to
    // loop, as ReadBuffer does. EINTR means that a signal came before any byte was read, so the
    // call is simply repeated.
    n = ::read(handle_, buffer,
               static_cast<size_t>(std::min<int64_t>(count, 1 << 30)));
  } while (n < 0 && errno == EINTR);
  // A failing device must not look like the end of the file: callers that loop
  // on Read until it returns 0 would take a damaged read for a complete one.
  if (n < 0) throw EReadError(std::string("Stream read error. ") + std::strerror(errno));
  return n;
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  ssize_t n;
  do {
    n = ::write(handle_, buffer,
                static_cast<size_t>(std::min<int64_t>(count, 1 << 30)));
  } while (n < 0 && errno == EINTR);
  // A failure becomes 0 rather than an exception, with errno left as the system set it;
  // WriteBuffer turns both into its message.
  return n < 0 ? 0 : n;
}

int64_t THandleStream::Seek(int64_t offset, int origin) {
  int whence = origin == soFromCurrent ? SEEK_CUR
               : origin == soFromEnd   ? SEEK_END
                                       : SEEK_SET;
  off_t pos = ::lseek(handle_, static_cast<off_t>(offset), whence);
  // The class library reports a failed seek as position -1.
  return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

void THandleStream::SetSize(int64_t size) {
  // ftruncate leaves the file position where it was. If that is now past the new end, it is moved
  // back to the end, so that the next write does not leave a gap of zeros.
  int64_t position = Position();
  if (size < 0 || ::ftruncate(handle_, static_cast<off_t>(size)) != 0)
    throw EStreamError("Stream size cannot be changed: " +
                       OsMessage(size < 0 ? EINVAL : errno));
  if (position > size) Seek(size, soFromBeginning);
}

// ---- TFileStream ---------------------------------------------------------------

TFileStream::TFileStream(const std::string& file_name, uint16_t mode)
    : THandleStream(-1), file_name_(file_name) {
  // The whole mask is compared because fmCreate is several bits. The share modes use bits 4 to 6,
  // so they affect neither this test nor the access mode in the low two bits.
  bool create = (mode & fmCreate) == fmCreate;
  int flags = O_CLOEXEC;
  if (create) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (mode & 0x3) {
      case fmOpenWrite: flags |= O_WRONLY; break;
      case fmOpenReadWrite: flags |= O_RDWR; break;
      default: flags |= O_RDONLY; break;
    }
  }
  int fd = -1;
  int error = 0;
  // A system call would stop at the NUL and open a file with a shorter name than the one given.
  if (file_name.empty() || file_name.find('\0') != std::string::npos) {
    error = ENOENT;
  } else {
    // A file deeper than a path can name at once is reached folder by folder.
    do {
      fd = OpenLongPath(file_name, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    // The reason is kept at once, since later calls may change errno.
    if (fd < 0) error = errno;
  }
  if (fd >= 0) {
    // Opening a folder succeeds read-only on Linux; it is not a file.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      fd = -1;
      error = EISDIR;
    }
  }
  if (fd < 0) {
    if (create)
      throw EFCreateError("Cannot create file \"" + file_name + "\". " + OsMessage(error));
    throw EFOpenError("Cannot open file \"" + file_name + "\". " + OsMessage(error));
  }
  // Set only on success. When the constructor throws, the destructor of this class does not run,
  // which is why the folder case above closes its descriptor itself.
  handle_ = fd;
}

TFileStream::~TFileStream() {
  if (handle_ >= 0) ::close(handle_);
}

// ---- TMemoryStream ---------------------------------------------------------------

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  int64_t size = Size();
  // A position past the end is allowed, so it has to be caught before the remaining size is worked
  // out.
  if (count <= 0 || position_ >= size) return 0;
  int64_t n = std::min(count, size - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0 || position_ < 0) return 0;
  int64_t end = position_ + count;
  // Grows the block but never shrinks it. With 4 bytes held and the position at 10, writing 3
  // gives a size of 13, and bytes 4 to 9 are zero.
  if (end > Size()) SetSize(end);
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, int origin) {
  switch (origin) {
    case soFromCurrent: position_ += offset; break;
    case soFromEnd: position_ = Size() + offset; break;
    default: position_ = offset; break;
  }
  // The position may lie past the end (a later write fills the gap with
  // zeros), never before the beginning.
  if (position_ < 0) position_ = 0;
  return position_;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) size = 0;
  try {
    data_.resize(static_cast<size_t>(size), '\0');
  } catch (const std::bad_alloc&) {
    // Both ways a string can refuse a size, no memory and beyond its maximum length, reach callers
    // as one exception type.
    throw EOutOfMemory("Out of memory");
  } catch (const std::length_error&) {
    throw EOutOfMemory("Out of memory");
  }
  if (position_ > size) position_ = size;
}

void TMemoryStream::Clear() {
  data_.clear();
  // clear alone may keep the memory reserved; this asks for it to be given back.
  data_.shrink_to_fit();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  int64_t count = stream.Size();
  // Sized first, so that ReadBuffer can fill the block directly. The old contents are gone from
  // here on, even if the read then fails.
  SetSize(count);
  position_ = 0;
  if (count > 0) stream.ReadBuffer(data_.data(), count);
}

void TMemoryStream::LoadFromFile(const std::string& file_name) {
  TFileStream file(file_name, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& stream) {
  // Written at the target's current position, which is not rewound.
  if (!data_.empty()) stream.WriteBuffer(data_.data(), Size());
}

void TMemoryStream::SaveToFile(const std::string& file_name) {
  TFileStream file(file_name, fmCreate);
  SaveToStream(file);
}

}  // namespace quarno
