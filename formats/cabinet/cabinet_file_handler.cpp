/*
 * Serves the cabinet library's file callbacks from a map of open streams keyed by system handle.
 * Open adds an entry, Read, Write and Seek look it up through Find, and Close removes it. Stream
 * exceptions caught in Open and Read become return values and error numbers. A handle that is not
 * in the map gives error -1, which is no system error number.
 */
#include "formats/cabinet/cabinet_file_handler.hpp"

#include <cerrno>
#include <unistd.h>

namespace quarno {

TFileStream* TStreamCabinetFileHandler::Find(CabHandle file) {
  auto it = streams_.find(file);
  return it == streams_.end() ? nullptr : it->second.get();
}

// Creating takes precedence: the access and exclusive bits count only for an existing file. The
// share mode argument is ignored.
CabHandle TStreamCabinetFileHandler::Open(const std::string& name, int open_flags, int,
                                          int& error) {
  error = 0;
  std::uint16_t mode;
  if (open_flags & kCabOpenCreate) {
    mode = fmCreate;
  } else {
    // Read, write or both, as the low bits ask; exclusive opens keep others out
    // where the system can.
    const int access = open_flags & (kCabOpenWriteOnly | kCabOpenReadWrite);
    mode = access == kCabOpenReadWrite   ? fmOpenReadWrite
           : access == kCabOpenWriteOnly ? fmOpenWrite
                                         : fmOpenRead;
    mode |= (open_flags & kCabOpenExclusive) ? fmShareExclusive : fmShareDenyNone;
  }
  try {
    // Cleared first so that a value left by an earlier call is not taken for this one's; EIO
    // stands in when the failure sets none.
    errno = 0;
    auto stream = std::make_unique<TFileStream>(name, mode);
    const CabHandle handle = stream->Handle();
    // The map owns the stream from here on, so the handle had to be read before the move.
    streams_[handle] = std::move(stream);
    return handle;
  } catch (const EStreamError&) {
    error = errno != 0 ? errno : EIO;
    return -1;
  }
}

unsigned TStreamCabinetFileHandler::Read(CabHandle file, void* buffer, unsigned count,
                                         int& error) {
  error = 0;
  TFileStream* stream = Find(file);
  if (!stream) {
    error = -1;
    return 0;
  }
  errno = 0;
  try {
    const std::int64_t got = stream->Read(buffer, count);
    // With errno cleared above, a short read at the plain end of the file reports 0.
    if (got < static_cast<std::int64_t>(count)) error = errno;
    return static_cast<unsigned>(got);
  } catch (const EReadError&) {
    // A failing read must not look like the end of the file.
    error = errno != 0 ? errno : EIO;
    return static_cast<unsigned>(-1);
  }
}

unsigned TStreamCabinetFileHandler::Write(CabHandle file, const void* buffer, unsigned count,
                                          int& error) {
  error = 0;
  TFileStream* stream = Find(file);
  if (!stream) {
    error = -1;
    return 0;
  }
  // A short write says nothing of why; writing on until the system refuses
  // gives its reason (a full disk) rather than a bare failure.
  const char* bytes = static_cast<const char*>(buffer);
  // Counts what has really been written, so after a failure the caller gets the partial count
  // together with the error. A count of 0 skips the loop and succeeds.
  std::int64_t done = 0;
  while (done < static_cast<std::int64_t>(count)) {
    errno = 0;
    const std::int64_t put = stream->Write(bytes + done, static_cast<std::int64_t>(count) - done);
    // Zero must end the loop too, or a stream that takes nothing would keep it running forever.
    if (put <= 0) {
      error = errno != 0 ? errno : EIO;
      break;
    }
    done += put;
  }
  return static_cast<unsigned>(done);
}

int TStreamCabinetFileHandler::Close(CabHandle file, int& error) {
  error = 0;
  auto it = streams_.find(file);
  if (it == streams_.end()) {
    error = -1;
    return -1;
  }
  streams_.erase(it);
  return 0;
}

std::int64_t TStreamCabinetFileHandler::Seek(CabHandle file, std::int64_t distance, int origin,
                                             int& error) {
  error = 0;
  TFileStream* stream = Find(file);
  if (!stream) {
    error = -1;
    return -1;
  }
  errno = 0;
  const std::int64_t position = stream->Seek(distance, origin);
  if (position < 0) error = errno != 0 ? errno : EINVAL;
  return position;
}

int TStreamCabinetFileHandler::Delete(const std::string& name, int& error) {
  error = 0;
  if (::unlink(name.c_str()) != 0) {
    error = errno;
    return -1;
  }
  return 0;
}

}  // namespace quarno
