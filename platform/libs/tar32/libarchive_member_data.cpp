/*
 * Pulls a member's data out of libarchive block by block and turns the owner's answers to progress
 * messages into a stop signal. In CopyData a block passes the sparse map, the check value and the
 * optional write in that order; the totals are judged only after the last block. A failure sets
 * error_code and leaves what was already written in the file, while success leaves error_code
 * untouched.
 */
#include "platform/libs/tar32/libarchive_member_data.hpp"

#include <unistd.h>

#include <algorithm>

#include "platform/libs/tar32/arc_library_core.hpp"

namespace quarno::arclib {

bool CopyData(archive* a, archive_entry* entry, int fd, std::uint64_t& written,
              int& error_code, DataCheck check,
              const std::function<bool(std::uint64_t)>& stopped) {
  SparseCheck sparse_map(entry);
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  la_int64_t position = 0;  // where the next write lands
  bool sparse = false;
  for (;;) {
    const int r = archive_read_data_block(a, &block, &size, &offset);
    if (r == ARCHIVE_EOF) break;
    // A warning on data is a failed check value (the lha reader's CRC): not whole.
    if (r != ARCHIVE_OK) {
      error_code = ErrorCode(a, kArcErrorCrc);
      return false;
    }
    if (!sparse_map.Accept(offset, size)) {
      error_code = kArcErrorHeaderBroken;
      return false;
    }
    check.Add(block, size);
    if (fd >= 0) {
      // Sparse entries: a block that does not follow on belongs at its offset.
      if (offset != position) {
        // With position at 4096 and a block for 8192, the seek leaves a hole that reads back as
        // zeros.
        if (lseek(fd, offset, SEEK_SET) < 0) {
          error_code = kArcErrorCannotWrite;
          return false;
        }
        sparse = true;
      }
      const char* p = static_cast<const char*>(block);
      size_t left = size;
      // write() may take only part of a block, so the rest is offered again.
      while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n <= 0) {
          error_code = kArcErrorCannotWrite;
          return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
      }
      position = offset + static_cast<la_int64_t>(size);
    }
    written += size;
    if (stopped && stopped(written)) {
      error_code = kArcErrorUserCancel;
      return false;
    }
  }
  if (!sparse_map.Complete()) {
    error_code = kArcErrorHeaderBroken;
    return false;
  }
  if (!check.Holds()) {
    error_code = kArcErrorCrc;
    return false;
  }
  // A seek alone does not lengthen a file: 512 bytes at offset 0 and then an empty block at 4096
  // put position at 4096 but leave the file at 512 bytes until its length is set here.
  if (fd >= 0 && sparse && ftruncate(fd, position) != 0) {
    error_code = kArcErrorCannotWrite;
    return false;
  }
  return true;
}

bool ProgressSays(int state, const std::string& source, const std::string& dest,
                  std::uint64_t size, std::uint64_t written) {
  if (LibraryOwner().Window() == 0) return false;  // nobody listens
  ArcExtractingInfo info;
  FillExtractingInfo(info, source, dest, size, written);
  return LibraryOwner().Send(state, info);
}

void SendEnd() {
  ArcExtractingInfo info;
  FillExtractingInfo(info, "", "", 0, 0);
  LibraryOwner().Send(kArcStateEnd, info);
}

bool ReadingSays(std::uint64_t read, std::uint64_t size) {
  if (LibraryOwner().Window() == 0) return false;  // nobody listens
  // The record's fields hold 32 bits: a bigger file is told in coarser units.
  while (size > 0xFFFFFFFFu) {
    // Both numbers are halved together to keep their ratio: a size of 0x180000000 becomes
    // 0xC0000000 after one round, which fits.
    size >>= 1;
    read >>= 1;
  }
  ArcExtractingInfo info;
  FillExtractingInfo(info, "", "", size, std::min(read, size));
  return LibraryOwner().Send(kArcStateReading, info);
}

}  // namespace quarno::arclib
