/*
 * Holds the document of a hex viewer in a private working file, so edits do not touch the loaded
 * file. Loading copies the source into it; reads and writes then go by offset, with a window cache
 * for CachedByte. Each edit first passes JournalStep, which can refuse it and otherwise saves the
 * old bytes and caret in a record at the end of the journal; only then are the bytes moved or
 * written. Undo takes the last record and reverses it. Change marks are cut wherever an edit
 * shifts the bytes behind them.
 */
#include "viewers/hex/hex_data.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/base/exceptions.hpp"
#include "platform/base/temp_folder.hpp"
#include "platform/base/tick_count.hpp"

namespace quarno {

namespace {

// Indexed by the edit kind in JournalStep and by the stored kind byte in Undo, so the order must
// match the enum.
constexpr const char* kKindTexts[] = {"Byte changed", "Byte(s) removed", "Insert buffer", "Replace selection",
                                      "Append buffer"};
// Kind, old change mark and old modified flag take 3 bytes, the caret position 4, nibble and
// character-area flag 2, and six more 32-bit numbers 24: 33 in all. Undo reads these fields at
// fixed offsets.
constexpr std::size_t kRecordHeader = 33;  // bytes before the saved data

// Lowest byte first, so 38 is stored as 26 00 00 00 in hex. Get32 must read the same order.
void Put32(std::string& out, std::int64_t v) {
  const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}
std::int32_t Get32(const std::string& in, std::size_t at) {
  std::uint32_t u = 0;
  // Through an unsigned byte first: a plain char of 80 hex or more could be negative and spread
  // ones over the higher bits.
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(in[at + i])) << (8 * i);
  return static_cast<std::int32_t>(u);
}
// Records hold positions in 32 signed bits; larger ones are refused, never cut.
bool Fits32(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

std::string ErrnoText(int error) { return std::strerror(error); }

// Copies [from, to) of in to the same place in out; false on any short or
// failed transfer. The kernel copies where it can, without passing the bytes
// through this process.
bool CopyRange(int in, int out, std::int64_t from, std::int64_t to) {
  std::int64_t done = from;
  bool kernel_copy = true;
  std::vector<char> buffer;
  while (done < to) {
    ssize_t n = -1;
    if (kernel_copy) {
      off64_t in_off = done, out_off = done;
      n = copy_file_range(in, &in_off, out, &out_off,
                          static_cast<std::size_t>(std::min<std::int64_t>(to - done, 1 << 30)), 0);
      // These errors mean the kernel copy is not available for this pair of files. The loop goes
      // on from the same offset with pread and pwrite, keeping what is already copied.
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        kernel_copy = false;
        continue;
      }
    } else {
      buffer.resize(1 << 20);
      n = pread(in, buffer.data(), static_cast<std::size_t>(std::min<std::int64_t>(to - done, 1 << 20)), done);
      if (n > 0 && pwrite(out, buffer.data(), static_cast<std::size_t>(n), done) != n) return false;
    }
    if (n < 0 && errno == EINTR) continue;
    // Zero means the source ended before the expected size, which counts as a failure.
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// Copies the whole of in (size bytes) to out. Holes of a sparse file stay
// holes in the copy, so a large mostly empty file costs neither time nor disk.
bool CopyWhole(int in, int out, std::int64_t size) {
  // Gives out its full length at once, so ranges skipped below read as zeros. This needs out to be
  // empty on entry, which LoadFromFile ensures by opening with truncation.
  if (::ftruncate(out, size) != 0) return false;
  std::int64_t position = 0;
  while (position < size) {
    const off_t data = ::lseek(in, position, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) return true;  // only a hole is left
      return CopyRange(in, out, position, size);  // no hole search here: copy it all
    }
    // Copies one data run at a time. With data in bytes 0 to 4095 and a hole after it, the first
    // round copies up to 4096 and the next search ends with ENXIO.
    off_t hole = ::lseek(in, data, SEEK_HOLE);
    if (hole < 0 || hole > size) hole = size;
    if (!CopyRange(in, out, data, hole)) return false;
    position = hole;
  }
  return true;
}

}  // namespace

THexData::THexData() {
  // Tick count as eight hex digits, moved on until the name is free; the
  // exclusive create makes the name ours even against another process.
  const std::string base = PrivateTempBase();
  std::uint32_t tick = GetTickCount();
  for (int attempt = 0; attempt < 100000; ++attempt, ++tick) {
    char name[16];
    std::snprintf(name, sizeof name, "%08X", tick);
    const std::string path = base + name + ".QHXW";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      // The empty file stays behind to hold the name; OpenStream later reopens it and does not
      // create one.
      working_name_ = path;
      return;
    }
    if (errno != EEXIST) throw EInOutError("Cannot create the working file \"" + path + "\". " + ErrnoText(errno));
  }
  throw EInOutError("Cannot create the working file in \"" + base + "\".");
}

THexData::~THexData() {
  CloseStream();
  if (!working_name_.empty()) ::unlink(working_name_.c_str());
}

void THexData::OpenStream(bool truncate) {
  CloseStream();
  fd_ = ::open(working_name_.c_str(), O_RDWR | O_CLOEXEC | (truncate ? O_TRUNC : 0));
  if (fd_ < 0) throw EFOpenError("Cannot open file \"" + working_name_ + "\". " + ErrnoText(errno));
}

void THexData::CloseStream() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // The cached window describes the stream being closed, so it must not serve the next one.
  cache_start_ = -1;
}

void THexData::Notify(bool direct) {
  if (OnStateChanged) OnStateChanged(direct);
}

// A failed load leaves an empty, read-only document, not the previous one.
void THexData::FailLoad(const std::string& message) {
  NewData();
  last_error_ = message;
}

bool THexData::LoadFromFile(const std::string& file_name) {
  last_error_.clear();
  const int in = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    FailLoad("Cannot open file \"" + file_name + "\". " + ErrnoText(errno));
    return false;
  }
  struct stat st {};
  // Folders, pipes and devices are refused, since the copy relies on a fixed size and reads by
  // offset.
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    FailLoad("Cannot open file \"" + file_name + "\". Not a regular file");
    return false;
  }
  // Read-only when it cannot be opened for writing or carries no write bit.
  bool read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  if (!read_only) {
    const int probe = ::open(file_name.c_str(), O_RDWR | O_CLOEXEC);
    read_only = probe < 0;
    if (probe >= 0) ::close(probe);
  }
  bool copied = false;
  int copy_error = 0;
  try {
    // Truncation discards the previous document's bytes, so a failure from here on cannot go back
    // to it.
    OpenStream(true);
    copied = CopyWhole(in, fd_, st.st_size);
    copy_error = errno;
  } catch (const Exception& e) {
    ::close(in);
    FailLoad(e.Message());
    return false;
  }
  ::close(in);
  if (!copied) {
    FailLoad("Cannot copy file \"" + file_name + "\". " + ErrnoText(copy_error ? copy_error : EIO));
    return false;
  }
  ::fchmod(fd_, 0600);
  size_ = st.st_size;
  file_name_ = file_name;
  read_only_ = read_only;
  ClearJournal();
  changed_.clear();
  modified_ = false;
  return true;
}

// Only closes the working file. Its old bytes remain until the first WriteAt or Resize finds no
// stream and opens it with truncation.
void THexData::NewData(const std::string& file_name) {
  CloseStream();
  size_ = 0;
  file_name_ = file_name;
  ClearJournal();
  changed_.clear();
  modified_ = false;
  read_only_ = true;
}

// Loops because pread may return fewer bytes than asked. With no open stream the whole buffer is
// zeroed.
void THexData::ReadAt(std::int64_t position, void* buffer, std::int64_t count) {
  auto* out = static_cast<char*>(buffer);
  std::int64_t done = 0;
  while (done < count && fd_ >= 0) {
    const ssize_t n = ::pread(fd_, out + done, static_cast<std::size_t>(count - done), position + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  // What could not be read shows as zero, never as old memory.
  std::memset(out + done, 0, static_cast<std::size_t>(count - done));
}

void THexData::WriteAt(std::int64_t position, const void* buffer, std::int64_t count) {
  // No stream means an empty document, so truncating here loses nothing.
  if (fd_ < 0) OpenStream(true);
  const auto* in = static_cast<const char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(fd_, in + done, static_cast<std::size_t>(count - done), position + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EWriteError("Stream write error");
    done += n;
  }
  // Keep the window cache in step with what it covers.
  if (cache_start_ >= 0) {
    // Only the overlap of the written range and the window is patched; if they do not meet, from
    // is not below to and the loop does nothing.
    const std::int64_t from = std::max(position, cache_start_);
    const std::int64_t to = std::min(position + count, cache_start_ + kCacheSize);
    for (std::int64_t p = from; p < to; ++p) cache_[p - cache_start_] = static_cast<std::uint8_t>(in[p - position]);
  }
}

void THexData::Resize(std::int64_t size) {
  if (fd_ < 0) OpenStream(true);
  if (::ftruncate(fd_, size) != 0) throw EWriteError("Stream write error");
  size_ = size;
  // Bytes may have vanished or turned to zeros under the window, so it is read afresh on next use.
  cache_start_ = -1;
}

std::uint8_t THexData::ReadByte(std::int64_t position) {
  if (position < 0 || position >= size_) return 0;
  std::uint8_t b = 0;
  ReadAt(position, &b, 1);
  return b;
}

std::uint8_t THexData::CachedByte(std::int64_t position, int bytes_per_line) {
  if (position < 0 || position >= size_) return 0;
  // Refills when a whole line starting at position would not fit in the window. The new window
  // starts half its size before position, so scrolling either way stays inside it for a while.
  if (cache_start_ < 0 || position < cache_start_ || position + bytes_per_line > cache_start_ + kCacheSize) {
    cache_.resize(kCacheSize);
    cache_start_ = std::max<std::int64_t>(0, position - kCacheSize / 2);
    ReadAt(cache_start_, cache_.data(), std::min(kCacheSize, size_ - cache_start_));
  }
  return cache_[position - cache_start_];
}

// Marks reach only as far as the highest one set; positions beyond the vector count as unchanged.
bool THexData::IsChanged(std::int64_t position) const {
  return position >= 0 && static_cast<std::uint64_t>(position) < changed_.size() && changed_[position];
}

void THexData::SetChangeMark(std::int64_t position, bool value) {
  if (position < 0) return;
  if (static_cast<std::uint64_t>(position) >= changed_.size()) {
    // An absent mark already reads as false, so clearing one does not grow the vector.
    if (!value) return;
    changed_.resize(position + 1);
  }
  changed_[position] = value;
}

// Used when bytes from position on shift or vanish, as their marks would then describe other
// bytes.
void THexData::CutChangeMarks(std::int64_t position) {
  if (position >= 0 && static_cast<std::uint64_t>(position) < changed_.size()) changed_.resize(position);
}

// Moves everything from from to the end, in chunks, without changing size_. Source and target may
// overlap, so the order matters: towards the start it copies the first chunk first, towards the
// end the last chunk first. The other order would overwrite bytes not yet read.
void THexData::MoveTail(std::int64_t from, std::int64_t to) {
  const std::int64_t length = size_ - from;
  if (length <= 0 || from == to) return;
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(length, 1 << 20)));
  const auto chunk = static_cast<std::int64_t>(buffer.size());
  if (to < from) {
    for (std::int64_t done = 0; done < length; done += chunk) {
      const std::int64_t n = std::min(chunk, length - done);
      ReadAt(from + done, buffer.data(), n);
      WriteAt(to + done, buffer.data(), n);
    }
  } else {
    for (std::int64_t left = length; left > 0;) {
      const std::int64_t n = std::min(chunk, left);
      left -= n;
      ReadAt(from + left, buffer.data(), n);
      WriteAt(to + left, buffer.data(), n);
    }
  }
}

// The tail moves before the file shrinks. Deleting 2 to 5 of 10 bytes moves the last five to
// offset 2, then cuts the size to 7.
void THexData::RawDelete(std::int64_t start, std::int64_t end) {
  MoveTail(end, start);
  Resize(size_ - (end - start));
}

// Grows the file, shifts the tail, then fills the gap. Inserting 3 bytes at 2 into 10 extends the
// file to 13, moves the eight bytes from 2 to 5, and writes offsets 2 to 4.
void THexData::RawInsert(std::int64_t position, std::string_view bytes) {
  const std::int64_t old_size = size_;
  const auto length = static_cast<std::int64_t>(bytes.size());
  Resize(old_size + length);
  // MoveTail works on the old size's tail.
  size_ = old_size;
  MoveTail(position, position + length);
  size_ = old_size + length;
  WriteAt(position, bytes.data(), length);
}

// Decides whether an edit may go ahead and records how to reverse it. Callers must run it before
// touching any byte, because it reads the old ones from the file. For a replacement, count is the
// new length and extra the old one; a refusal still notifies but leaves the journal alone.
bool THexData::JournalStep(THexEditKind kind, std::int64_t position, std::int64_t count, std::int64_t extra,
                           const THexCaretState& caret, bool no_size_change) {
  bool possible = size_ > 0 || kind == ekInsertBuffer || kind == ekAppendBuffer;
  // With a fixed size, single-byte changes and replacements of equal length remain possible.
  if (no_size_change && (kind == ekBytesRemoved || kind == ekInsertBuffer || kind == ekAppendBuffer ||
                         (kind == ekReplaceSelection && count != extra)))
    possible = false;
  for (std::int64_t v : {position, count, extra, caret.Position, caret.SelStart, caret.SelEnd, caret.SelAnchor,
                         position + std::max(count, extra)})
    if (!Fits32(v)) possible = false;
  if (possible) {
    journal_holds_edits_ = true;
    undo_description_ = kKindTexts[kind];
    // Runs before the new record is appended, so the one dropped is always an earlier edit.
    if (++journal_count_ > kMaxJournalRecords) DropOldestRecord();
    std::string record;
    record.push_back(static_cast<char>(kind));
    record.push_back(static_cast<char>(kind == ekByteChanged && IsChanged(position) ? 1 : 0));
    // The flag as it was before this edit, so undoing back to an unmodified state clears it again.
    record.push_back(static_cast<char>(modified_ ? 1 : 0));
    Put32(record, caret.Position);
    record.push_back(static_cast<char>(caret.InCharArea ? 0 : caret.Nibble));
    record.push_back(static_cast<char>(caret.InCharArea ? 1 : 0));
    Put32(record, caret.SelStart);
    Put32(record, caret.SelEnd);
    Put32(record, caret.SelAnchor);
    Put32(record, position);
    Put32(record, count);
    Put32(record, extra);
    if (kind == ekByteChanged) {
      record.push_back(static_cast<char>(ReadByte(position)));
    } else if (kind == ekBytesRemoved || kind == ekReplaceSelection) {
      // A removal saves the count bytes that will go; a replacement saves the extra bytes it
      // overwrites.
      const std::int64_t n = kind == ekBytesRemoved ? count : extra;
      std::string saved(static_cast<std::size_t>(n), '\0');
      ReadAt(position, saved.data(), n);
      record += saved;
      record.push_back('\0');
    } else {
      record.push_back('\0');
    }
    // The length comes last and counts its own 4 bytes, so the journal can be walked from its end.
    // A byte change gives 33 + 1 + 4 = 38, as does an insertion, which stores a single zero in
    // place of data.
    Put32(record, static_cast<std::int64_t>(record.size()) + 4);
    journal_ += record;
    modified_ = true;
  }
  Notify();
  return possible;
}

void THexData::DropOldestRecord() {
  // Walk back from the end by the length fields to where the first record ends.
  std::size_t pos = journal_.size();
  std::size_t first_end = pos;
  // With records of 38, 40 and 38 bytes, pos goes 116, 78, 38, 0 and first_end stops at 38, the
  // end of the oldest. A negative length turns into a huge unsigned value and fails the check
  // below.
  while (pos >= 4) {
    const auto length = static_cast<std::size_t>(Get32(journal_, pos - 4));
    if (length < 4 || length > pos) break;  // a damaged journal keeps what it has
    first_end = pos;
    pos -= length;
  }
  journal_.erase(0, first_end);
  --journal_count_;
}

void THexData::ClearJournal() {
  journal_.clear();
  journal_.shrink_to_fit();
  journal_count_ = 0;
  journal_holds_edits_ = false;
  undo_description_ = "No Undo";
  Notify(true);
}

bool THexData::ChangeByte(std::int64_t position, std::uint8_t value, const THexCaretState& caret, bool insert_mode,
                          bool no_size_change) {
  // Writing the value already there is no edit: no record is made and the modified flag stays as
  // it was.
  if (position < 0 || position >= size_ || ReadByte(position) == value) return false;
  if (!JournalStep(ekByteChanged, position, 1, 0, caret, no_size_change)) return false;
  WriteAt(position, &value, 1);
  // Marks are set only in overwrite mode; the record keeps the earlier mark so Undo can put it
  // back.
  if (!insert_mode) SetChangeMark(position, true);
  return true;
}

bool THexData::DeleteRange(std::int64_t start, std::int64_t end, const THexCaretState& caret, bool no_size_change) {
  // The range is clipped to the file: for 10 bytes, -3 to 20 becomes 0 to 10. A range left empty
  // is refused without a record.
  start = std::max<std::int64_t>(start, 0);
  end = std::min(end, size_);
  if (end <= start) return false;
  if (!JournalStep(ekBytesRemoved, start, end - start, 0, caret, no_size_change)) return false;
  RawDelete(start, end);
  CutChangeMarks(start);
  return true;
}

bool THexData::InsertBuffer(std::int64_t position, std::string_view bytes, const THexCaretState& caret,
                            bool no_size_change) {
  // A position equal to the size is allowed and adds at the end.
  if (bytes.empty() || position < 0 || position > size_) return false;
  if (!JournalStep(ekInsertBuffer, position, static_cast<std::int64_t>(bytes.size()), 0, caret, no_size_change))
    return false;
  RawInsert(position, bytes);
  CutChangeMarks(position);
  return true;
}

bool THexData::AppendBuffer(std::string_view bytes, const THexCaretState& caret, bool no_size_change) {
  if (bytes.empty()) return false;
  const std::int64_t old_size = size_;
  if (!JournalStep(ekAppendBuffer, old_size, static_cast<std::int64_t>(bytes.size()), 0, caret, no_size_change))
    return false;
  CutChangeMarks(old_size);
  Resize(old_size + static_cast<std::int64_t>(bytes.size()));
  WriteAt(old_size, bytes.data(), static_cast<std::int64_t>(bytes.size()));
  return true;
}

bool THexData::ReplaceRange(std::int64_t start, std::int64_t length, std::string_view bytes,
                            const THexCaretState& caret, bool no_size_change) {
  // Nothing is clipped here, unlike DeleteRange: a range reaching past the end is refused. Empty
  // replacement bytes are accepted and simply remove the range.
  if (start < 0 || length <= 0 || start + length > size_) return false;
  if (!JournalStep(ekReplaceSelection, start, static_cast<std::int64_t>(bytes.size()), length, caret,
                   no_size_change))
    return false;
  RawDelete(start, start + length);
  if (!bytes.empty()) RawInsert(start, bytes);
  CutChangeMarks(start);
  return true;
}

// Reverses the newest record only, as its offsets fit the file just as that edit left it. The
// caret and the modified flag return to their values from before the edit.
bool THexData::Undo(THexCaretState& caret) {
  if (journal_count_ == 0 || journal_.size() < 4) return false;
  const auto length = static_cast<std::size_t>(Get32(journal_, journal_.size() - 4));
  // The shortest record is the header, one byte of data or filler, and the 4-byte length.
  if (length < kRecordHeader + 5 || length > journal_.size()) return false;
  const std::size_t at = journal_.size() - length;
  const std::string record = journal_.substr(at, length);
  const auto kind = static_cast<THexEditKind>(record[0]);
  const std::int64_t position = Get32(record, 21), count = Get32(record, 25), extra = Get32(record, 29);
  // Leaves out the filler byte and the length. For a byte change this view is empty, so that case
  // reads its one byte straight after the header.
  const std::string_view saved(record.data() + kRecordHeader, length - kRecordHeader - 5);
  switch (kind) {
    case ekByteChanged:
      WriteAt(position, record.data() + kRecordHeader, 1);
      SetChangeMark(position, record[1] != 0);
      break;
    case ekBytesRemoved:
      RawInsert(position, saved);
      CutChangeMarks(position);
      break;
    case ekInsertBuffer:
      RawDelete(position, position + count);
      CutChangeMarks(position);
      break;
    case ekReplaceSelection:
      // First the count new bytes go, then the extra old ones return at the same place; either may
      // be zero.
      if (count > 0) RawDelete(position, position + count);
      if (extra > 0) RawInsert(position, saved);
      CutChangeMarks(position);
      break;
    case ekAppendBuffer:
      // Appended bytes lie at the end, so cutting the file back to the old size is enough.
      Resize(position);
      CutChangeMarks(position);
      break;
  }
  modified_ = record[2] != 0;
  caret.Position = Get32(record, 3);
  caret.Nibble = static_cast<std::uint8_t>(record[7]);
  caret.InCharArea = record[8] != 0;
  caret.SelStart = Get32(record, 9);
  caret.SelEnd = Get32(record, 13);
  caret.SelAnchor = Get32(record, 17);
  journal_.erase(at);
  --journal_count_;
  if (journal_count_ == 0) {
    journal_holds_edits_ = false;
    undo_description_ = "No Undo";
  } else {
    // The record now last supplies the description of the next undo; the remainder keeps the index
    // inside the table.
    const auto previous = static_cast<std::size_t>(Get32(journal_, journal_.size() - 4));
    undo_description_ = kKindTexts[static_cast<std::uint8_t>(journal_[journal_.size() - previous]) % 5];
  }
  Notify();
  return true;
}

}  // namespace quarno
