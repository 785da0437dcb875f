// What a member's data passes through as libarchive hands it out: the checks the
// reader leaves to us (a sparse map, stored RAR 5 CRCs), the copy into a file or
// nowhere, and the progress messages to the library's owner.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "platform/libs/tar32/libarchive_reader.hpp"
#include "platform/libs/tar32/rar5_check_values.hpp"

namespace quarno::arclib {

// A sparse member's map against the data that comes: the reader keeps map entries the
// member's own listing drops, so a damaged map shows as blocks past the end or more data
// than the map holds. Such a member is not whole.
class SparseCheck {
 public:
  explicit SparseCheck(archive_entry* entry) {
    if (archive_entry_sparse_reset(entry) <= 0) return;
    sparse_ = true;
    size_ = archive_entry_size(entry);
    la_int64_t offset = 0;
    la_int64_t length = 0;
    while (archive_entry_sparse_next(entry, &offset, &length) == ARCHIVE_OK) mapped_ += length;
  }
  bool Accept(la_int64_t offset, size_t size) {
    if (!sparse_) return true;
    seen_ += static_cast<la_int64_t>(size);
    return offset >= 0 && offset <= size_ && static_cast<la_int64_t>(size) <= size_ - offset &&
           seen_ <= mapped_;
  }
  bool Complete() const { return !sparse_ || seen_ == mapped_; }
  bool Sparse() const { return sparse_; }

 private:
  bool sparse_ = false;
  la_int64_t size_ = 0;
  la_int64_t mapped_ = 0;
  la_int64_t seen_ = 0;
};

// The check value a member's data must meet where the reader does not check it itself
// (stored RAR 5 members): none, or the CRC-32 its header gives.
class DataCheck {
 public:
  DataCheck() = default;
  explicit DataCheck(std::uint32_t crc) : expected_(crc), active_(true) {}
  void Add(const void* data, size_t size) {
    if (active_) crc_ = crc32(crc_, static_cast<const Bytef*>(data), static_cast<uInt>(size));
  }
  bool Holds() const { return !active_ || crc_ == expected_; }

 private:
  std::uint32_t expected_ = 0;
  uLong crc_ = crc32(0, nullptr, 0);
  bool active_ = false;
};

// The checks the reader leaves to us, by member name, for one archive.
class CheckValues {
 public:
  CheckValues(ArchiveKind kind, const std::string& path) {
    if (kind == ArchiveKind::kRar) rar5_ = Rar5CheckValues(RarVolumes(path));
  }
  DataCheck For(const std::string& name) const {
    auto it = rar5_.crcs.find(name);
    return it == rar5_.crcs.end() ? DataCheck() : DataCheck(it->second);
  }
  // Members of a volume set with a part missing: never whole, whatever the reader says.
  const std::set<std::string>& CutOff() const { return rar5_.cut_off; }

 private:
  Rar5SetChecks rar5_;
};

// Reads an entry's data into a file descriptor (or nowhere). `stopped` hears the
// bytes read so far after each block; true ends the copy as cancelled.
bool CopyData(archive* a, archive_entry* entry, int fd, std::uint64_t& written,
              int& error_code, DataCheck check = {},
              const std::function<bool(std::uint64_t)>& stopped = {});

// Tells the owner about a member's progress: true when it asks to stop.
bool ProgressSays(int state, const std::string& source, const std::string& dest,
                  std::uint64_t size, std::uint64_t written);
void SendEnd();
// Tells the owner how much of the archive file was read (kArcStateReading): true when
// it asks to stop.
bool ReadingSays(std::uint64_t read, std::uint64_t size);

}  // namespace quarno::arclib
