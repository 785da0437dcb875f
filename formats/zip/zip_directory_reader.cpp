#include "formats/zip/zip_directory_reader.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "formats/zip/zip_messages.hpp"
#include "formats/zip/zip_rewrite_support.hpp"
#include "platform/base/code_pages.hpp"
#include "platform/base/zip_central_headers.hpp"

namespace quarno {

namespace {

constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kSpanMarker = 0x08074B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;

constexpr int64_t kEndRecordSize = 22;
constexpr int64_t kLongestEndSearch = 65557;  // record + the longest comment
constexpr int64_t kCentralHeaderSize = 46;
constexpr int64_t kLocalHeaderSize = 30;
constexpr int64_t kZip64LocatorSize = 20;
constexpr int64_t kZip64EndSize = 56;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint16_t kUtf8NameFlag = 0x0800;


// Reads up to count bytes from the stream's position; fewer at its end.
std::string ReadSome(TStream& in, int64_t count) {
  std::string bytes(static_cast<size_t>(count), '\0');
  int64_t got = 0;
  while (got < count) {
    int64_t n = in.Read(bytes.data() + got, count - got);
    if (n <= 0) break;
    got += n;
  }
  bytes.resize(static_cast<size_t>(got));
  return bytes;
}

// Reads a stream forward in blocks. The directory was read with four read calls an
// entry (header, name, extra field, comment): 400,000 for 100,000 entries. One block
// serves the whole read, filled as it stands: a fresh zeroed block for each 64 KB
// cost more than the parsing of the headers in it.
class ForwardReader {
 public:
  explicit ForwardReader(TStream& in) : in_(&in), block_(new char[kBlock]) {}
  // Goes on with `in` from its position, forgetting what was read ahead.
  void Switch(TStream& in) {
    in_ = &in;
    filled_ = 0;
    at_ = 0;
  }
  // Up to count bytes from the position into out; fewer at the stream's end.
  size_t TakeInto(char* out, size_t count) {
    size_t done = 0;
    while (done < count) {
      if (at_ == filled_ && !Refill()) break;
      const size_t n = std::min(filled_ - at_, count - done);
      std::memcpy(out + done, block_.get() + at_, n);
      at_ += n;
      done += n;
      taken_ += n;
    }
    return done;
  }
  // Passes over count bytes, the last of them into `last`: false when fewer came.
  bool Skip(size_t count, char& last) {
    for (size_t done = 0; done < count;) {
      if (at_ == filled_ && !Refill()) return false;
      const size_t n = std::min(filled_ - at_, count - done);
      at_ += n;
      done += n;
      taken_ += n;
      last = block_[at_ - 1];
    }
    return true;
  }
  // Bytes handed out or passed over since the start.
  uint64_t Taken() const { return taken_; }
  // count bytes into out, whose room is used again: false when fewer came.
  bool TakeTo(std::string& out, size_t count) {
    out.resize(count);
    const size_t got = count == 0 ? 0 : TakeInto(out.data(), count);
    out.resize(got);
    return got == count;
  }

 private:
  // The next block from the stream; false at its end.
  bool Refill() {
    filled_ = 0;
    at_ = 0;
    while (filled_ < static_cast<size_t>(kBlock)) {
      const int64_t n = in_->Read(block_.get() + filled_, kBlock - static_cast<int64_t>(filled_));
      if (n <= 0) break;
      filled_ += static_cast<size_t>(n);
    }
    return filled_ > 0;
  }

  static constexpr int64_t kBlock = 1 << 16;
  TStream* in_;
  std::unique_ptr<char[]> block_;
  size_t filled_ = 0;
  size_t at_ = 0;
  uint64_t taken_ = 0;
};

bool SeekTo(TStream& in, int64_t position) {
  if (position < 0) return false;
  try {
    return in.Seek(position, soFromBeginning) == position;
  } catch (const EStreamError&) {
    return false;
  }
}

// Reads count bytes at position; fewer when the data ends (or the seek fails).
std::string ReadAt(TStream& in, int64_t position, int64_t count) {
  if (!SeekTo(in, position)) return {};
  return ReadSome(in, count);
}

// The zip64 end record named by the locator in front of the end record. The
// locator's offset counts from the start of the zip data, so a stub in front moves
// it; the record is therefore looked for right before the locator first.
void ReadZip64EndRecord(TStream& in, ZipEndInfo& info) {
  if (info.RecordPosition < kZip64LocatorSize) return;
  std::string locator = ReadAt(in, info.RecordPosition - kZip64LocatorSize,
                               kZip64LocatorSize);
  if (locator.size() != kZip64LocatorSize ||
      ReadLe32(locator.data()) != kZip64LocatorSignature)
    return;
  const int64_t locator_position = info.RecordPosition - kZip64LocatorSize;
  const uint64_t stated = ReadLe64(locator.data() + 8);
  int64_t candidates[2] = {locator_position - kZip64EndSize, -1};
  if (locator_position >= kZip64EndSize &&
      stated <= static_cast<uint64_t>(locator_position - kZip64EndSize))
    candidates[1] = static_cast<int64_t>(stated);
  for (int64_t position : candidates) {
    if (position < 0) continue;
    std::string record = ReadAt(in, position, kZip64EndSize);
    if (record.size() != kZip64EndSize || ReadLe32(record.data()) != kZip64EndSignature)
      continue;
    ZipEndRecord& r = info.Record;
    r.ThisDisk = ReadLe32(record.data() + 16);
    r.CentralDirDisk = ReadLe32(record.data() + 20);
    r.EntriesThisDisk = ReadLe64(record.data() + 24);
    r.TotalEntries = ReadLe64(record.data() + 32);
    r.CentralDirSize = ReadLe64(record.data() + 40);
    r.CentralDirOffset = ReadLe64(record.data() + 48);
    r.Zip64 = true;
    info.DirectoryEnd = position;
    return;
  }
  // A locator without its record: the 16- and 32-bit values cannot be trusted.
  throw EZipKit(ZM_ReadingEndRecord);
}

// Takes the zip64 values of an entry from its extra field, for each field whose
// 16- or 32-bit value is the "see zip64" mark.
void ApplyZip64Extra(ZipDirEntry& entry) {
  const std::string& extra = entry.ExtraData;
  size_t at = 0;
  while (at + 4 <= extra.size()) {
    uint16_t id = ReadLe16(extra.data() + at);
    size_t size = ReadLe16(extra.data() + at + 2);
    size_t start = at + 4;
    if (start + size > extra.size()) return;
    if (id == kZip64ExtraId) {
      size_t p = start;
      const size_t end = start + size;
      auto take64 = [&](uint64_t& field) {
        if (p + 8 > end) return;
        field = ReadLe64(extra.data() + p);
        p += 8;
      };
      if (entry.UncompressedSize == 0xFFFFFFFFu) take64(entry.UncompressedSize);
      if (entry.CompressedSize == 0xFFFFFFFFu) take64(entry.CompressedSize);
      if (entry.LocalHeaderOffset == 0xFFFFFFFFu) take64(entry.LocalHeaderOffset);
      if (entry.DiskNumberStart == 0xFFFF && p + 4 <= end)
        entry.DiskNumberStart = ReadLe32(extra.data() + p);
      return;
    }
    at = start + size;
  }
}

// Entries whose data would reach into the directory, start in front of the
// archive, or overlap another entry's data make the directory a lie (the usual
// shape of a zip bomb). The spans (stored offset, packed size) are turned into
// (start, end) in place: a second list of 100,000 entries would cost 1.6 MB.
// An entry out of place: where its local header lies in the file (-1 when the
// offset makes no sense at all), and whether it lies over another entry rather than
// outside the archive's data.
struct Misplaced {
  bool wrong = false;
  int64_t start = -1;
  bool overlap = false;
};

Misplaced CheckEntryPlacement(std::vector<std::pair<uint64_t, uint64_t>>& spans, int64_t delta,
                              int64_t directory_position) {
  for (auto& [offset, compressed] : spans) {
    // Offsets and sizes come from the archive: compare without overflowing.
    if (offset > static_cast<uint64_t>(INT64_MAX / 2) ||
        compressed > static_cast<uint64_t>(INT64_MAX / 2))
      return {true, -1, false};
    const int64_t start = static_cast<int64_t>(offset) + delta;
    const int64_t end = start + kLocalHeaderSize + static_cast<int64_t>(compressed);
    if (start < 0 || end > directory_position) return {true, start, false};
    // Both are within [0, directory_position] now.
    offset = static_cast<uint64_t>(start);
    compressed = static_cast<uint64_t>(end);
  }
  // Writers store the entries in the order of their data: then there is nothing to sort.
  if (!std::is_sorted(spans.begin(), spans.end())) std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second) return {true, static_cast<int64_t>(spans[i].first), true};
  return {};
}

// Checks the placement of the entries as the directory hands them over. Writers
// store the entries in the order of their data: then each entry is only compared
// with the one before and no list of them is made (one of 100,000 entries took
// 1.6 MB of fresh memory, a tenth of the time of testing such an archive). An entry
// out of that order stops the check here; the caller then reads every entry's span
// again for CheckEntryPlacement. Whatever is wrong is told after the whole read, as
// the check of the whole list did.
class PlacementCheck {
 public:
  PlacementCheck(int64_t delta, int64_t directory_position)
      : delta_(delta), directory_position_(directory_position) {}
  void Add(uint64_t offset, uint64_t compressed) {
    if (!in_order_ || wrong_) return;
    if (offset > static_cast<uint64_t>(INT64_MAX / 2) ||
        compressed > static_cast<uint64_t>(INT64_MAX / 2)) {
      wrong_ = true;
      return;
    }
    const int64_t start = static_cast<int64_t>(offset) + delta_;
    const int64_t end = start + kLocalHeaderSize + static_cast<int64_t>(compressed);
    if (start < 0 || end > directory_position_) {
      wrong_ = true;
      misplaced_ = {true, start, false};
      return;
    }
    if (any_ && std::make_pair(start, end) < std::make_pair(last_start_, last_end_)) {
      in_order_ = false;
      return;
    }
    if (any_ && start < last_end_) {
      wrong_ = true;
      misplaced_ = {true, start, true};
    }
    last_start_ = start;
    last_end_ = end;
    any_ = true;
  }
  bool InDataOrder() const { return in_order_; }
  // Only meaningful while InDataOrder.
  bool Wrong() const { return wrong_; }
  const Misplaced& Which() const { return misplaced_; }

 private:
  int64_t delta_;
  int64_t directory_position_;
  bool in_order_ = true;
  bool wrong_ = false;
  bool any_ = false;
  int64_t last_start_ = 0;
  int64_t last_end_ = 0;
  Misplaced misplaced_{true, -1, false};
};

// Judges the directory header at the reader's position (the directory starting at
// `position` and ending at `directory_end` in `in`); a damaged one is passed over
// and true returned, with what is wrong in `damage` and its local name (moved by
// `delta`) in `local_name`, or "" when none is found. False for a sound header, and
// when the directory's bytes end before it.
bool PassDamagedHeader(TStream& in, ForwardReader& reader, int64_t position,
                       int64_t directory_end, int64_t delta, bool last, std::string& damage,
                       std::string& local_name);

// Reads the `count` entries of the directory at `position` again (the stream
// already there), handing each header's entry and name to `visit`; damaged
// headers are passed over as the first read passed them when `directory_end`
// is set. False at a header that cannot be read.
template <typename Visit>
bool RereadEntries(TStream& in, int64_t position, uint64_t count, int64_t directory_end,
                   int64_t delta, Visit visit) {
  ForwardReader reader(in);
  ZipDirEntry e;
  std::string name;
  std::string skipped;
  std::string damage;
  std::string local_name;
  for (uint64_t n = 0; n < count; ++n) {
    if (directory_end >= 0) {
      if (PassDamagedHeader(in, reader, position, directory_end, delta, n + 1 == count, damage,
                            local_name))
        continue;
    }
    char h[kCentralHeaderSize];
    if (reader.TakeInto(h, kCentralHeaderSize) != kCentralHeaderSize ||
        ReadLe32(h) != kCentralSignature)
      return false;
    e.CompressedSize = ReadLe32(h + 20);
    e.UncompressedSize = ReadLe32(h + 24);
    e.DiskNumberStart = ReadLe16(h + 34);
    e.LocalHeaderOffset = ReadLe32(h + 42);
    if (!reader.TakeTo(name, ReadLe16(h + 28)) || !reader.TakeTo(e.ExtraData, ReadLe16(h + 30)) ||
        !reader.TakeTo(skipped, ReadLe16(h + 32)))
      return false;
    ApplyZip64Extra(e);
    visit(e, name);
  }
  return true;
}

// The (stored offset, packed size) of each of `count` entries of the directory at
// `position`, read again for the check of a directory out of data order; damaged
// headers are passed over as the first read passed them when `directory_end` is set.
std::vector<std::pair<uint64_t, uint64_t>> ReadEntrySpans(TStream& in, int64_t position,
                                                          uint64_t count,
                                                          int64_t directory_end = -1,
                                                          int64_t delta = 0) {
  if (!SeekTo(in, position)) throw EZipKit(ZM_SeekReadingZip);
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  if (!RereadEntries(in, position, count, directory_end, delta,
                     [&](const ZipDirEntry& e, const std::string&) {
                       spans.emplace_back(e.LocalHeaderOffset, e.CompressedSize);
                     }))
    throw EZipKit(ZM_ReadingCentralHeader);
  return spans;
}

// Reads the directory ahead of a position in windows of its own, for judging a
// header by what follows it; the stream's position is put back by the owner.
class DirectoryWindow {
 public:
  DirectoryWindow(TStream& in, int64_t start, int64_t end) : in_(in), start_(start), end_(end) {}
  const unsigned char* Peek(uint64_t offset, size_t count) {
    const uint64_t length = static_cast<uint64_t>(end_ - start_);
    if (offset > length || count > length - offset) return nullptr;
    const int64_t at = start_ + static_cast<int64_t>(offset);
    if (at < window_start_ || at + static_cast<int64_t>(count) >
                                  window_start_ + static_cast<int64_t>(window_.size())) {
      const int64_t want = std::min<int64_t>(std::max<int64_t>(count, kWindow), end_ - at);
      window_ = ReadAt(in_, at, want);
      window_start_ = at;
      if (window_.size() < count) return nullptr;
    }
    return reinterpret_cast<const unsigned char*>(window_.data() + (at - window_start_));
  }

 private:
  static constexpr int64_t kWindow = 1 << 16;
  TStream& in_;
  int64_t start_;
  int64_t end_;
  int64_t window_start_ = 0;
  std::string window_;
};

// The local name of the entry a damaged directory header puts at `local_offset`
// (moved by `delta`), for naming it; empty when no local header is there.
std::string LocalNameAt(TStream& in, uint64_t local_offset, int64_t delta, int64_t directory) {
  if (local_offset == UINT64_MAX || local_offset > static_cast<uint64_t>(INT64_MAX / 2))
    return {};
  const int64_t at = static_cast<int64_t>(local_offset) + delta;
  if (at < 0 || at > directory - kLocalHeaderSize) return {};
  const std::string local = ReadAt(in, at, kLocalHeaderSize);
  if (local.size() != kLocalHeaderSize || ReadLe32(local.data()) != kLocalSignature) return {};
  const int64_t length = std::min<int64_t>(ReadLe16(local.data() + 26), 255);
  if (length == 0 || at + kLocalHeaderSize + length > directory) return {};
  const std::string name = ReadAt(in, at + kLocalHeaderSize, length);
  return ZipNameForMessage(name.data(), name.size());
}

bool PassDamagedHeader(TStream& in, ForwardReader& reader, int64_t position,
                       int64_t directory_end, int64_t delta, bool last, std::string& damage,
                       std::string& local_name) {
  damage.clear();
  local_name.clear();
  const int64_t here = position + static_cast<int64_t>(reader.Taken());
  const uint64_t remaining = static_cast<uint64_t>(std::max<int64_t>(directory_end - here, 0));
  if (remaining == 0) return false;
  const int64_t resume = in.Position();
  DirectoryWindow window(in, here, directory_end);
  const ZipCentralHeaderCheck check = CheckZipCentralHeader(
      [&](uint64_t offset, size_t count) { return window.Peek(offset, count); }, remaining, last);
  if (!check.damage.empty()) local_name = LocalNameAt(in, check.local_offset, delta, position);
  if (!SeekTo(in, resume)) throw EZipKit(ZM_SeekReadingZip);
  if (check.damage.empty()) return false;
  char end = '\0';
  if (check.skip > 0 && !reader.Skip(static_cast<size_t>(check.skip), end))
    throw EZipKit(ZM_ReadingCentralHeader);
  damage = check.damage;
  return true;
}

// The name (for a message) of the last of `count` entries of the directory at
// `position` whose local header lies at `start` in the file (of two there, the
// later one lies over the earlier); "an entry" when none.
std::string NameOfEntryAt(TStream& in, int64_t position, uint64_t count, int64_t directory_end,
                          int64_t delta, int64_t start) {
  if (start < 0 || !SeekTo(in, position)) return "an entry";
  std::string found = "an entry";
  RereadEntries(in, position, count, directory_end, delta,
                [&](const ZipDirEntry& e, const std::string& name) {
                  if (e.LocalHeaderOffset <= static_cast<uint64_t>(INT64_MAX / 2) &&
                      static_cast<int64_t>(e.LocalHeaderOffset) + delta == start)
                    found = ZipNameForMessage(name.data(), name.size());
                });
  return found;
}

// Refuses the archive for an entry out of place, naming it and why.
[[noreturn]] void RefuseMisplaced(TStream& in, const Misplaced& misplaced, int64_t position,
                                  uint64_t count, int64_t directory_end, int64_t delta) {
  const std::string name = NameOfEntryAt(in, position, count, directory_end, delta, misplaced.start);
  throw EZipKit(ZM_EntryOutOfPlace,
                name + (misplaced.overlap ? " lies over an earlier entry"
                                          : " lies outside the archive's data"));
}

}  // namespace

std::string ZipStoredTextToString(const std::string& bytes, uint8_t host_system,
                                  uint8_t made_by_version, bool utf8_flag,
                                  CodePageOpts code_page) {
  bool convert = code_page != cpNone || host_system == 6 ||
                 (host_system == 11 && made_by_version == 50);
  if (!convert) return bytes;
  return ArchiveNameToUtf8(bytes, utf8_flag);
}

bool ReadZipEndRecord(TStream& in, ZipEndInfo& info, bool show_errors,
                      const ZipWarningFn& warn, int label_disk) {
  info = ZipEndInfo{};
  const int64_t size = in.Size();

  std::string head = ReadAt(in, 0, 8);
  info.FirstDiskOfSet = head.size() == 8 && ReadLe32(head.data()) == kSpanMarker &&
                        ReadLe32(head.data() + 4) == kLocalSignature;

  std::string record;
  int64_t position = -1;
  if (size >= kEndRecordSize) {
    record = ReadAt(in, size - kEndRecordSize, kEndRecordSize);
    if (record.size() != kEndRecordSize) throw EZipKit(ZM_ReadingEndRecord);
    if (ReadLe32(record.data()) == kEndSignature) position = size - kEndRecordSize;
  }
  if (position < 0 && size > kEndRecordSize) {
    const int64_t length = std::min(kLongestEndSearch, size);
    if (!SeekTo(in, size - length)) throw EZipKit(ZM_SeekInput);
    std::string tail = ReadSome(in, length);
    if (static_cast<int64_t>(tail.size()) != length) throw EZipKit(ZM_ReadingEndRecord);
    for (int64_t i = length - kEndRecordSize - 1; i >= 0; --i) {
      if (tail[i] == 'P' && tail[i + 1] == 'K' && tail[i + 2] == 5 && tail[i + 3] == 6) {
        position = size - length + i;
        record = tail.substr(static_cast<size_t>(i), kEndRecordSize);
        break;
      }
    }
  }

  if (position < 0) {
    if (!show_errors) return false;
    if (label_disk != 0 && !info.FirstDiskOfSet) throw EZipKit(ZM_NthDiskOfSet, label_disk);
    if (!info.FirstDiskOfSet) throw EZipKit(ZM_NotValidZip);
    if (label_disk == 1) throw EZipKit(ZM_FirstDiskOfSet);
    throw EZipKit(ZM_FirstFileOfSet);
  }

  ZipEndRecord& r = info.Record;
  r.ThisDisk = ReadLe16(record.data() + 4);
  r.CentralDirDisk = ReadLe16(record.data() + 6);
  r.EntriesThisDisk = ReadLe16(record.data() + 8);
  r.TotalEntries = ReadLe16(record.data() + 10);
  r.CentralDirSize = ReadLe32(record.data() + 12);
  r.CentralDirOffset = ReadLe32(record.data() + 16);
  r.CommentLength = ReadLe16(record.data() + 20);
  info.RecordPosition = position;
  info.DirectoryEnd = position;

  const int64_t comment_start = position + kEndRecordSize;
  const int64_t comment_end = comment_start + r.CommentLength;
  if (comment_end != size) {
    bool zero_padding = false;
    if (comment_end < size && size % 512 == 0 && size - comment_end < 512) {
      std::string padding = ReadAt(in, comment_end, size - comment_end);
      zero_padding = static_cast<int64_t>(padding.size()) == size - comment_end &&
                     padding.find_first_not_of('\0') == std::string::npos;
    }
    if (!zero_padding && warn) warn(ZM_GarbageAtEnd, {});
  }
  info.FileSize = comment_end;
  if (r.CommentLength > 0)  // a comment cut short by the file's end keeps what is there
    info.Comment = ReadAt(in, comment_start, std::min<int64_t>(r.CommentLength,
                                                               size - comment_start));
  ReadZip64EndRecord(in, info);
  // A directory placed by zip64 values that are not there cannot be read right.
  if (!r.Zip64 && (r.CentralDirSize == 0xFFFFFFFFu || r.CentralDirOffset == 0xFFFFFFFFu))
    throw EZipKit(ZM_ReadingEndRecord);
  return true;
}

void ReadZipDirectory(TStream& in, const ZipDirectoryOptions& options,
                      ZipDirectory& out, const ZipWarningFn& warn,
                      const ZipNewEntryFn& on_new_entry) {
  out = ZipDirectory{};
  ReadZipEndRecord(in, out.End, true, warn);
  const ZipEndRecord& r = out.End.Record;
  out.LastDisk = r.ThisDisk;
  out.Spanned = r.ThisDisk != 0;

  TStream* source = &in;
  std::unique_ptr<TStream> volume;
  uint32_t disk = r.ThisDisk;
  int64_t position;
  if (r.CentralDirDisk != r.ThisDisk) {
    if (options.OpenVolume) volume = options.OpenVolume(r.CentralDirDisk);
    if (!volume) throw EZipKit(ZM_NotValidZip);
    source = volume.get();
    disk = r.CentralDirDisk;
    if (r.CentralDirOffset > static_cast<uint64_t>(source->Size()))
      throw EZipKit(ZM_SeekReadingZip);
    position = static_cast<int64_t>(r.CentralDirOffset);
  } else {
    if (r.CentralDirSize > static_cast<uint64_t>(out.End.DirectoryEnd))
      throw EZipKit(ZM_SeekReadingZip);
    position = out.End.DirectoryEnd - static_cast<int64_t>(r.CentralDirSize);
    if (static_cast<uint64_t>(position) != r.CentralDirOffset) {
      out.StructureWarning = true;
      if (warn) warn(ZM_StructureWarning, {});
    }
  }
  out.CentralDirPosition = position;
  if (!SeekTo(*source, position)) throw EZipKit(ZM_SeekReadingZip);

  const bool same_disk = !out.Spanned && r.CentralDirDisk == 0;
  uint64_t lowest_offset = r.CentralDirOffset;
  // Stored offsets count from the start of the zip data: `delta` moves them to the
  // file's (a stub in front). An offset past any sense is refused after the read.
  const bool offset_sane = r.CentralDirOffset <= static_cast<uint64_t>(INT64_MAX / 2);
  const int64_t delta = offset_sane ? position - static_cast<int64_t>(r.CentralDirOffset) : 0;
  PlacementCheck placement(delta, position);
  // The count and the directory's size are the archive's word; what is reserved is
  // bounded by the bytes really there.
  const uint64_t bytes_there = static_cast<uint64_t>(std::max<int64_t>(source->Size(), 0));
  const uint64_t room = std::min(r.CentralDirSize, bytes_there) / kCentralHeaderSize + 1;
  const size_t expected = static_cast<size_t>(std::min<uint64_t>(r.TotalEntries, room));
  if (options.KeepEntries) out.Entries.reserve(expected);
  if (options.OnCount) options.OnCount(expected);
  int kept = 0;

  uint8_t host = 0, version = 0;
  // When no one is handed the entries, their names and comments are not made: the
  // stored name's last byte tells a folder as well (ASCII in every code page).
  const bool entries_wanted = options.KeepEntries || static_cast<bool>(on_new_entry);
  ForwardReader reader(*source);
  // One entry and one set of byte buffers serve every header in turn (each field
  // is set anew for each): a directory of 100,000 entries then costs no
  // allocation per entry for its extra fields and comments.
  ZipDirEntry e;
  std::string name;
  std::string comment;
  // Damaged headers are judged only in a directory that lies whole in this file.
  const bool pass_damaged = options.PassDamagedHeaders && same_disk && source == &in;
  const int64_t directory_end = position + static_cast<int64_t>(r.CentralDirSize);
  std::string damage;
  std::string local_name;
  for (uint64_t n = 0; n < r.TotalEntries; ++n) {
    if (pass_damaged) {
      const bool passed = PassDamagedHeader(*source, reader, position, directory_end, delta,
                                            n + 1 == r.TotalEntries, damage, local_name);
      // Counted, not told here: the unzip library names each as its turn comes, and
      // a listing says how many there are. A directory whose bytes end before its
      // count does is read on as before, and refused as one that breaks off.
      if (passed) {
        ++out.DamagedHeaders;
        continue;
      }
    }
    char h[kCentralHeaderSize];
    size_t got = reader.TakeInto(h, kCentralHeaderSize);
    while (got == 0 && out.Spanned && options.OpenVolume) {
      // The directory goes on at the start of the next volume.
      volume = options.OpenVolume(++disk);
      if (!volume) break;
      source = volume.get();
      reader.Switch(*source);
      if (!SeekTo(*source, 0)) break;
      got = reader.TakeInto(h, kCentralHeaderSize);
    }
    if (got != kCentralHeaderSize) throw EZipKit(ZM_ReadingCentralHeader);
    if (ReadLe32(h) != kCentralSignature) throw EZipKit(ZM_CentralSignature);

    e.MadeByVersion = static_cast<uint8_t>(h[4]);
    e.HostSystem = static_cast<uint8_t>(h[5]);
    e.VersionNeeded = ReadLe16(h + 6);
    e.Flags = ReadLe16(h + 8);
    e.CompressionMethod = ReadLe16(h + 10);
    e.Time = ReadLe16(h + 12);
    e.Date = ReadLe16(h + 14);
    e.CRC32 = ReadLe32(h + 16);
    e.CompressedSize = ReadLe32(h + 20);
    e.UncompressedSize = ReadLe32(h + 24);
    e.NameLength = ReadLe16(h + 28);
    e.ExtraLength = ReadLe16(h + 30);
    e.CommentLength = ReadLe16(h + 32);
    e.DiskNumberStart = ReadLe16(h + 34);
    e.InternalAttributes = ReadLe16(h + 36);
    e.ExternalAttributes = ReadLe32(h + 38);
    e.LocalHeaderOffset = ReadLe32(h + 42);
    e.Encrypted = (e.Flags & 1) != 0;

    char name_end = '\0';  // the name's last byte, when the name is not made
    if (!(entries_wanted ? reader.TakeTo(name, e.NameLength) : reader.Skip(e.NameLength, name_end)))
      throw EZipKit(ZM_ReadingCentralName);
    host = e.HostSystem;
    version = e.MadeByVersion;
    const bool utf8 = (e.Flags & kUtf8NameFlag) != 0;
    if (entries_wanted) {
      e.FileName = ZipStoredTextToString(name, host, version, utf8, options.CodePage);
      std::replace(e.FileName.begin(), e.FileName.end(), '/', '\\');
    }
    if (!reader.TakeTo(e.ExtraData, e.ExtraLength)) throw EZipKit(ZM_SeekReadingZip);
    char comment_end = '\0';
    if (!(entries_wanted ? reader.TakeTo(comment, e.CommentLength)
                         : reader.Skip(e.CommentLength, comment_end)))
      throw EZipKit(ZM_ReadingFileComment);
    if (entries_wanted)
      e.FileComment = ZipStoredTextToString(comment, host, version, utf8, options.CodePage);
    ApplyZip64Extra(e);

    if (same_disk) placement.Add(e.LocalHeaderOffset, e.CompressedSize);
    out.TotalSize += static_cast<int64_t>(
        std::min<uint64_t>(e.UncompressedSize, static_cast<uint64_t>(INT64_MAX / 2) -
                                                   static_cast<uint64_t>(out.TotalSize)));
    // Folder entries left out of the list still stand in the zip data.
    lowest_offset = std::min(lowest_offset, e.LocalHeaderOffset);
    // Some writers mark a folder by its DOS attribute alone, without a final '/'.
    const bool dos_folder = (e.ExternalAttributes & 0x10) != 0 && e.UncompressedSize == 0;
    const bool folder_only =
        entries_wanted ? !e.FileName.empty() && (e.FileName.back() == '\\' || dos_folder)
                       : e.NameLength != 0 && (name_end == '/' || name_end == '\\' || dos_folder);
    if (folder_only && !options.UseDirOnlyEntries) {
      ++out.DirOnlyCount;
      continue;
    }
    ++kept;
    if (!options.KeepEntries) {
      if (on_new_entry) on_new_entry(kept, e);
      continue;
    }
    out.Entries.push_back(std::move(e));
    if (on_new_entry) on_new_entry(kept, out.Entries.back());
  }

  out.MemberCount = kept;
  out.Comment = ZipStoredTextToString(out.End.Comment, host, version, false,
                                      options.CodePage);
  if (same_disk) {
    if (!offset_sane) throw EZipKit(ZM_NotValidZip);
    const int64_t walk_end = pass_damaged ? directory_end : -1;
    if (!placement.InDataOrder()) {
      std::vector<std::pair<uint64_t, uint64_t>> spans =
          ReadEntrySpans(in, position, r.TotalEntries, walk_end, delta);
      const Misplaced misplaced = CheckEntryPlacement(spans, delta, position);
      if (misplaced.wrong) {
        spans = {};
        RefuseMisplaced(in, misplaced, position, r.TotalEntries, walk_end, delta);
      }
    } else if (placement.Wrong()) {
      RefuseMisplaced(in, placement.Which(), position, r.TotalEntries, walk_end, delta);
    }
    // The lowest local header, moved by what stands in front of the zip data.
    out.SfxOffset = static_cast<int64_t>(lowest_offset) + delta;
    out.PlacementChecked = true;
  }
}

}  // namespace quarno
