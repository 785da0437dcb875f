#include "platform/libs/unzdll/unzip_operation.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/base/code_pages.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/extracted_file.hpp"
#include "platform/base/file_masks.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/libs/unzdll/archive_read_source.hpp"
#include "platform/libs/unzdll/member_data_reader.hpp"
#include "platform/libs/unzdll/zip_archive_layout.hpp"
#include "platform/libs/unzdll/zip_library_calls.hpp"
#include "platform/libs/zipdll/zip_lib_callback.hpp"
#include "platform/libs/zipdll/zip_pattern_match.hpp"

namespace quarno::ziplib {
namespace {

constexpr size_t kChunk = 1 << 16;
constexpr uint32_t kDosFolderAttribute = 0x10;
constexpr uint8_t kHostUnix = 3;
constexpr uint64_t kMaxLinkTarget = 4096;

struct ZipCloser {
  void operator()(zip_t* archive) const { ZipLibrary().discard(archive); }
};
struct FileCloser {
  void operator()(zip_file_t* file) const { ZipLibrary().fclose(file); }
};
using ArchivePtr = std::unique_ptr<zip_t, ZipCloser>;
using EntryPtr = std::unique_ptr<zip_file_t, FileCloser>;

std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::string ErrnoText(int error) { return std::strerror(error); }

// Member names keep the design's "\" as a separator too; patterns and names are
// compared with "/".
std::string Slashed(std::string text) {
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

// The modification time in an extended timestamp field among `extra`, if any.
bool ExtendedTime(const std::string& extra, time_t& time) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(extra.data());
  for (size_t p = 0; p + 4 <= extra.size();) {
    const size_t length = size_t(bytes[p + 2] | (bytes[p + 3] << 8));
    if (p + 4 + length > extra.size()) return false;
    if (bytes[p] == 0x55 && bytes[p + 1] == 0x54) {
      if (length < 5 || (bytes[p + 4] & 1) == 0) return false;
      time = time_t(int32_t(uint32_t(bytes[p + 5]) | (uint32_t(bytes[p + 6]) << 8) |
                            (uint32_t(bytes[p + 7]) << 16) | (uint32_t(bytes[p + 8]) << 24)));
      return true;
    }
    p += 4 + length;
  }
  return false;
}

// A DOS date and time (local time, two-second steps) as a time.
time_t DosTime(uint32_t dos) {
  struct tm tm {};
  tm.tm_isdst = -1;
  tm.tm_year = int((dos >> 25) & 127) + 80;
  tm.tm_mon = int((dos >> 21) & 15) - 1;
  tm.tm_mday = int((dos >> 16) & 31);
  tm.tm_hour = int((dos >> 11) & 31);
  tm.tm_min = int((dos >> 5) & 63);
  tm.tm_sec = int((dos << 1) & 62);
  return mktime(&tm);
}

// DOS dates become times with mktime (here and in the zip library's directory), and
// mktime re-reads the time zone file each call unless TZ names it: for 100,000
// members that was a sixth of a test's time. Naming the zone file the C library
// would read anyway gives the same times, read once per process.
void ReadTimeZoneOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr const char* kZoneFile = "/etc/localtime";
    if (std::getenv("TZ") == nullptr && access(kZoneFile, R_OK) == 0)
      setenv("TZ", (std::string(":") + kZoneFile).c_str(), 0);
    tzset();
  });
}

// Whether `checked` was found in the file `info` describes, unchanged since.
bool IsCheckedFile(const UnzCheckedDirectory& checked, const struct stat& info) {
  const auto nanoseconds = [](const struct timespec& time) {
    return int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
  };
  return checked.device == uint64_t(info.st_dev) && checked.inode == uint64_t(info.st_ino) &&
         checked.size == int64_t(info.st_size) &&
         checked.modifiedNs == nanoseconds(info.st_mtim) &&
         checked.changedNs == nanoseconds(info.st_ctim);
}

class UnzipRun {
 public:
  explicit UnzipRun(const UnzCommandRecord& command)
      : command_(command), channel_(command.callback, command.caller, command.handle, false) {}

  int32_t Run();

 private:
  enum class Outcome { kDone, kSkipped, kStop };

  // Where an entry's data come from: this library's reader, or the zip library for
  // encrypted entries and other methods.
  struct EntryData {
    MemberDataReader* own = nullptr;
    zip_file_t* library = nullptr;
  };

  // `raw` is the name's bytes as the directory stores them, `name` as shown.
  Outcome Process(zip_uint64_t index, ZipLayoutEntry& entry, std::string_view raw,
                  const std::string& name);
  // In a test of one walk: refuses the entry unless it lies inside the zip data and
  // over no entry before it, found before any of its data is read; else tests it.
  Outcome TestWhereItLies(zip_uint64_t index, ZipLayoutEntry& entry, std::string_view raw,
                          const std::string& name);
  // Tells (zleNameMismatch) when the entry's local header, already placed, names it
  // otherwise than the directory's `raw` bytes. The entry goes on under the
  // directory's name, the one every listing shows; the caller fails the job. False
  // when the caller stops.
  bool CheckLocalName(const ZipLayoutEntry& entry, std::string_view raw, const std::string& name);
  // Opens the archive in the zip library, the first time an entry needs it.
  bool OpenLibrary(const std::string& name, Outcome& outcome);
  EntryPtr OpenEntry(zip_uint64_t index, const std::string& name, bool encrypted, Outcome& outcome);
  // Opens the entry's data for CopyData: in this library's reader when it reads them
  // (`own`), else in the zip library (`file`). False with `outcome` set when neither can.
  bool OpenData(zip_uint64_t index, const ZipLayoutEntry& entry, const std::string& name,
                bool encrypted, bool& own, EntryPtr& file, Outcome& outcome);
  time_t EntryTime(const ZipLayoutEntry& entry);
  // Whether the target is one of the files the caller keeps.
  bool IsKeptFile(const std::string& target) const;
  Outcome Skip(const std::string& name, UnzSkipReason reason, int32_t error,
               const std::string& message);
  bool AllowOverwrite(zip_uint64_t index, const std::string& name, const std::string& target,
                      time_t entry_time, Outcome& outcome);
  Outcome EnsureFolder(const std::string& name, const std::string& folder);
  Outcome WriteEntry(zip_uint64_t index, const ZipLayoutEntry& entry, const std::string& name,
                     const std::string& target, bool encrypted);
  Outcome TestEntry(zip_uint64_t index, const ZipLayoutEntry& entry, const std::string& name,
                    bool encrypted);
  // Copies the entry's data to `fd` (-1: nowhere, for a test) with progress, checking
  // its size and CRC; `keep` tells whether what was written may stay (complete, or
  // kept despite a CRC error).
  Outcome CopyData(EntryData data, const std::string& name, const ZipLayoutEntry& entry, int fd,
                   bool& keep);

  struct FileHandle {
    int fd = -1;
    ~FileHandle() {
      if (fd >= 0) close(fd);
    }
  };

  // Reports `bytes` more done: gathered up to a chunk, so that an archive of many
  // small entries does not cost a call for each. False when the caller stops.
  bool Progress(int64_t bytes) {
    progressed_bytes_ += bytes;
    unreported_bytes_ += bytes;
    if (unreported_bytes_ < int64_t(kChunk)) return true;
    const int64_t reported = unreported_bytes_;
    unreported_bytes_ = 0;
    return channel_.Progress(reported);
  }

  // The progress for `n` more bytes of an entry's data, `written` of its `declared`
  // size so far: the bytes themselves, or in a test of one walk (whose total is the
  // archive's data, not known unpacked) the same share of the entry's span in the file.
  int64_t Advanced(uint64_t n, uint64_t written, uint64_t declared) {
    if (!covered_) return int64_t(n);
    const uint64_t share =
        declared == 0 ? span_
                      : uint64_t((unsigned __int128)span_ * std::min(written, declared) / declared);
    const uint64_t more = share > span_reported_ ? share - span_reported_ : 0;
    span_reported_ += more;
    return int64_t(more);
  }

  const UnzCommandRecord& command_;
  CallbackChannel channel_;
  int64_t unreported_bytes_ = 0;
  int64_t progressed_bytes_ = 0;
  // Set in a test of one walk: the parts of the file the entries met so far cover.
  std::optional<CoveredRanges> covered_;
  uint64_t span_ = 0;           // of the entry in hand: its header and data in the file
  uint64_t span_reported_ = 0;  // ... of which given as progress
  std::string archive_name_;
  uint64_t archive_size_ = 0;
  FileHandle archive_fd_;  // outlives the archive and the reader that read it
  ArchivePtr archive_;
  bool archive_failed_ = false;  // the zip library could not open the archive
  bool zip_library_missing_ = false;  // ... since it could not be loaded at all
  std::optional<MemberDataReader> reader_;
  ZipLayout layout_;
  std::string target_folder_;
  std::optional<PatternSet> patterns_;
  std::string password_;
  bool password_requests_cancelled_ = false;
  mode_t umask_ = 022;
  std::unordered_set<std::string> known_folders_;  // folders that exist below the target
  TExtractionRun run_;  // the files this run put in place, and the folders it swept
  // One copy buffer for the whole run, left unfilled: zeroing 64 KiB for every
  // member cost more than reading a small member.
  std::unique_ptr<char[]> chunk_{new char[kChunk]};
};

UnzipRun::Outcome UnzipRun::Skip(const std::string& name, UnzSkipReason reason, int32_t error,
                                 const std::string& message) {
  if (!message.empty() && !channel_.Message(message, error)) return Outcome::kStop;
  if (!channel_.Send(zcaSkipped, error, reason, name)) return Outcome::kStop;
  return Outcome::kSkipped;
}

int32_t UnzipRun::Run() {
  if (command_.zipFileName == nullptr || *command_.zipFileName == '\0') {
    channel_.Message("no archive named", zleOpenArchive);
    return 0;
  }
  archive_name_ = command_.zipFileName;
  const std::string& archive_name = archive_name_;
  ReadTimeZoneOnce();
  const int fd = open(archive_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    channel_.Message("cannot open " + archive_name + ": " + ErrnoText(errno), zleOpenArchive);
    return 0;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    channel_.Message(archive_name + " is not a file", zleOpenArchive);
    return 0;
  }
  target_folder_ = CurrentFolder();
  umask_ = umask(0);
  umask(umask_);
  if (command_.password != nullptr) password_ = command_.password;
  std::vector<std::string> patterns;
  for (int32_t i = 0; i < command_.argc && command_.filePatterns != nullptr; ++i) {
    const char* pattern = command_.filePatterns[i].filePattern;
    if (pattern != nullptr && *pattern != '\0') patterns.push_back(Slashed(pattern));
  }
  patterns_.emplace(patterns);

  // The names are made again where they are needed rather than kept for every
  // entry: a list of them would be the largest thing in memory.
  const auto name_of = [&](const ZipLayoutEntry& entry, std::string_view raw) {
    return Slashed(ArchiveNameToUtf8(raw, (entry.flags & 0x0800) != 0));
  };
  // A pattern ends at a NUL, as the listing's names do: a name holding one is still
  // chosen by what shows of it, and refused by name.
  const auto shown_name_of = [&](const ZipLayoutEntry& entry, std::string_view raw) {
    std::string name = name_of(entry, raw);
    name.resize(std::min(name.size(), name.find('\0')));
    return name;
  };
  const bool everything = patterns_->empty();
  const auto chosen = [&](const ZipLayoutEntry& entry, std::string_view raw) {
    return everything || patterns_->Selects(shown_name_of(entry, raw));
  };
  size_t chosen_count = 0;
  int64_t total_bytes = 0;
  const auto count = [&](const ZipLayoutEntry& entry, std::string_view raw) {
    if (!chosen(entry, raw)) return;
    ++chosen_count;
    // Sizes are the archive's claims: summed without overflow.
    total_bytes = int64_t(std::min<uint64_t>(
        uint64_t(total_bytes) + std::min<uint64_t>(entry.size, INT64_MAX / 2), INT64_MAX / 2));
  };
  // The directory is checked whole before any entry is read, and walked again for
  // each later step: nothing is kept per entry. A mask that is an entry's own name
  // is taken literally, so masks see every name before any is chosen. A directory
  // the caller has just checked in this very file is walked once, for the entries.
  // A test of the whole archive, which writes nothing, walks it once too: each
  // entry is checked as it is reached, and tested only when it is sound.
  const bool masks = patterns_->HasMasks();
  const UnzCheckedDirectory* checked = command_.checkedDirectory;
  const bool handed_over = checked != nullptr && everything && IsCheckedFile(*checked, info);
  const bool one_walk = !handed_over && everything && command_.testOnly != 0;
  if (handed_over) {
    layout_ = ReadZipEnd(fd, uint64_t(info.st_size));
    layout_.passes_damaged = true;
    if (layout_.ok && layout_.directory_offset == checked->directoryOffset &&
        layout_.entry_count == checked->entryCount) {
      chosen_count = size_t(layout_.entry_count);
      total_bytes = std::clamp<int64_t>(checked->totalBytes, 0, INT64_MAX / 2);
    } else {
      layout_.ok = false;
    }
  } else if (one_walk) {
    // The unpacked sizes are not known before the walk: the gauge counts the
    // archive's data (everything in front of the directory) as it is passed over.
    layout_ = ReadZipEnd(fd, uint64_t(info.st_size));
    layout_.passes_damaged = true;
    if (layout_.ok) {
      covered_.emplace();
      chosen_count = size_t(layout_.entry_count);
      total_bytes = int64_t(std::min<uint64_t>(layout_.directory_offset, INT64_MAX / 2));
    }
  }
  if (!layout_.ok && !one_walk)
    layout_ = ReadZipLayout(fd, uint64_t(info.st_size),
                            [&](const ZipLayoutEntry& entry, std::string_view raw) {
                              if (masks)
                                patterns_->NoteEntry(shown_name_of(entry, raw));
                              else
                                count(entry, raw);
                            },
                            true);
  if (!layout_.ok) {
    close(fd);
    channel_.Message(archive_name + ": " + layout_.problem,
                     layout_.unsupported ? zleUnsupported : zleCorruptArchive);
    return 0;
  }
  archive_fd_.fd = fd;
  archive_size_ = uint64_t(info.st_size);
  reader_.emplace(fd);
  // A directory that no longer reads as it did when it was checked: the file
  // changed under the run.
  const auto changed = [&](const ZipDirectoryCursor& cursor) {
    channel_.Message(
        archive_name + ": " + cursor.problem() + " (the archive changed while it was read)",
        zleCorruptArchive);
  };
  ZipLayoutEntry entry;
  if (masks) {
    ZipDirectoryCursor cursor(fd, layout_);
    while (cursor.Next(entry)) {
      if (cursor.damage().empty()) count(entry, cursor.name());
    }
    if (!cursor.problem().empty()) {
      changed(cursor);
      return 0;
    }
  }
  if (!channel_.Send(zcaTotalFiles, 0, int64_t(chosen_count))) return 0;
  if (!channel_.Send(zcaTotalBytes, 0, total_bytes)) return 0;
  if (chosen_count == 0) channel_.Message("no entry matched the patterns", zleNothingToDo);

  int32_t processed = 0;
  bool stopped = false;
  ZipDirectoryCursor cursor(fd, layout_);
  for (zip_uint64_t index = 0;
       (chosen_count > 0 || layout_.damaged_headers > 0) && cursor.Next(entry);
       ++index) {
    if (!cursor.damage().empty()) {
      // A damaged directory header costs its own entry: named (by its local name
      // when one is found) and the walk goes on with the entries behind it.
      const std::string shown = cursor.name().empty()
                                    ? "(entry " + std::to_string(index + 1) + " of the directory)"
                                    : Slashed(std::string(cursor.name()));
      if (!cursor.name().empty() && !everything && !patterns_->Selects(shown)) continue;
      const Outcome outcome = Skip(shown, usrDataError, zleCorruptArchive, shown + ": " + cursor.damage());
      if (outcome == Outcome::kStop || channel_.stopped()) break;
      continue;
    }
    if (!chosen(entry, cursor.name())) continue;
    const Outcome outcome =
        Process(index, entry, cursor.name(), name_of(entry, cursor.name()));
    if (outcome == Outcome::kDone) ++processed;
    // What the entry covers and the test has not reported yet: a refused or
    // skipped entry is passed over all the same.
    if (covered_ && outcome != Outcome::kStop) Progress(int64_t(span_ - span_reported_));
    span_ = span_reported_ = 0;
    stopped = outcome == Outcome::kStop || channel_.stopped();
    if (stopped) break;
  }
  if (!cursor.problem().empty()) {
    if (covered_)
      channel_.Message(archive_name + ": " + cursor.problem(), zleCorruptArchive);
    else
      changed(cursor);
  } else if (covered_ && !stopped && progressed_bytes_ < total_bytes) {
    // The whole directory walked: what no entry covered (a program in front, gaps)
    // was passed over too.
    Progress(total_bytes - progressed_bytes_);
  }
  if (unreported_bytes_ > 0) channel_.Progress(unreported_bytes_);
  channel_.Send(zcaEndOfBatch, 0, 0);
  return processed;
}

bool UnzipRun::CheckLocalName(const ZipLayoutEntry& entry, std::string_view raw,
                              const std::string& name) {
  std::string local;
  if (!reader_->LocalName(entry, local) || local == raw) return true;
  std::string shown = Slashed(ArchiveNameToUtf8(local, (entry.flags & 0x0800) != 0));
  shown.resize(std::min(shown.size(), shown.find('\0')));
  return channel_.Message(name + ": the local header names it " + shown, zleNameMismatch);
}

UnzipRun::Outcome UnzipRun::Process(zip_uint64_t index, ZipLayoutEntry& entry,
                                    std::string_view raw, const std::string& name) {
  if (!channel_.Send(zcaFileBegins, 0, int64_t(entry.size), name)) return Outcome::kStop;
  if (covered_) return TestWhereItLies(index, entry, raw, name);
  // Its local header is read again here (the file may have changed since the check):
  // one that is damaged costs this entry alone.
  if (!reader_->Place(entry, layout_.directory_offset))
    return Skip(name, usrDataError, zleCorruptArchive, name + ": " + reader_->problem());
  if (!CheckLocalName(entry, raw, name)) return Outcome::kStop;
  const bool encrypted = (entry.flags & 1) != 0;
  if (command_.testOnly != 0) return TestEntry(index, entry, name, encrypted);

  // Some writers mark a folder by its DOS attribute alone, without a final '/'.
  const bool dos_folder = (entry.external_attributes & kDosFolderAttribute) != 0 && entry.size == 0;
  const bool is_folder = !name.empty() && (name.back() == '/' || dos_folder);
  const bool with_folders = command_.directories != 0;
  if (is_folder && !with_folders) return Outcome::kSkipped;

  // An absolute name or one with a drive prefix points somewhere else by its own
  // word: it is refused rather than put below the target under a changed name.
  if (IsAbsoluteMemberName(name))
    return Skip(name, usrUnsafeName, zleUnsafeName,
                "refused: " + name + " is an absolute name (outside the target folder)");
  std::string target;
  try {
    target = with_folders ? SafeExtractPath(target_folder_, name)
                          : SafeExtractName(target_folder_, name);
  } catch (const EUnsafePath& error) {
    // A name with a NUL would be cut in the message where the NUL stands: the
    // sanitiser's words name it up to there and say why.
    if (name.find('\0') != std::string::npos)
      return Skip(name, usrUnsafeName, zleUnsafeName, "refused: " + error.Message());
    return Skip(name, usrUnsafeName, zleUnsafeName,
                "refused: " + name + " would be written outside the target folder (" +
                    error.Message() + ")");
  }
  if (target.size() <= target_folder_.size() ||
      target.compare(0, target_folder_.size(), target_folder_) != 0)
    return Skip(name, usrUnsafeName, zleUnsafeName,
                "refused: " + name + " names no file inside the target folder");
  // The caller names the files no entry may replace (its own archives); the target
  // is judged by what it leads to, so a name reaching one through a link is caught.
  // The caller says which file it was: the skip alone tells it.
  if (IsKeptFile(target)) return Skip(name, usrKeptFile, zleKeptFile, "");

  if (is_folder) {
    std::string folder = target;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat info {};
    if (lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return Outcome::kDone;
    return EnsureFolder(name, folder);
  }
  return WriteEntry(index, entry, name, target, encrypted);
}

UnzipRun::Outcome UnzipRun::TestWhereItLies(zip_uint64_t index, ZipLayoutEntry& entry,
                                            std::string_view raw, const std::string& name) {
  const uint64_t directory = layout_.directory_offset;
  if (entry.local_offset > directory || directory - entry.local_offset < kZipLocalHeaderSize ||
      entry.packed_size > directory - entry.local_offset - kZipLocalHeaderSize)
    return Skip(name, usrDataError, zleCorruptArchive,
                name + ": it lies outside the archive's data");
  // A damaged local header costs this entry only; it still covers what the
  // directory says it does, so no later entry may lie over it.
  const bool placed = reader_->Place(entry, directory);
  const uint64_t end = placed ? entry.data_offset + entry.packed_size
                              : entry.local_offset + kZipLocalHeaderSize + entry.packed_size;
  if (!covered_->Add(entry.local_offset, end))
    return Skip(name, usrDataError, zleCorruptArchive,
                name + ": it lies over an earlier entry (the archive is damaged or built to "
                       "exhaust the disk)");
  span_ = end - entry.local_offset;
  if (!placed) return Skip(name, usrDataError, zleCorruptArchive, name + ": " + reader_->problem());
  if (!CheckLocalName(entry, raw, name)) return Outcome::kStop;
  return TestEntry(index, entry, name, (entry.flags & 1) != 0);
}

bool UnzipRun::OpenLibrary(const std::string& name, Outcome& outcome) {
  if (archive_) return true;
  std::string unloadable;
  if (!archive_failed_ && LoadZipLibrary(unloadable) == nullptr) {
    archive_failed_ = true;
    zip_library_missing_ = true;
    channel_.Message(archive_name_ + ": " + unloadable, zleUnsupported);
  }
  if (!archive_failed_) {
    zip_error_t zip_error;
    ZipLibrary().error_init(&zip_error);
    zip_source_t* source =
        CreateArchiveReadSource(archive_fd_.fd, layout_.offset_shift, archive_size_, &zip_error);
    if (source != nullptr) {
      archive_.reset(ZipLibrary().open_from_source(source, ZIP_RDONLY, &zip_error));
      if (!archive_) ZipLibrary().source_free(source);
    }
    std::string problem = archive_ ? "" : ZipLibrary().error_strerror(&zip_error);
    ZipLibrary().error_fini(&zip_error);
    const zip_int64_t count = archive_ ? ZipLibrary().get_num_entries(archive_.get(), 0) : -1;
    if (archive_ && (count < 0 || uint64_t(count) != layout_.entry_count)) {
      archive_.reset();
      problem = "the entry count does not match the directory";
    }
    if (archive_) return true;
    archive_failed_ = true;
    channel_.Message(archive_name_ + ": " + problem, zleCorruptArchive);
  }
  outcome = zip_library_missing_ ? Skip(name, usrUnsupported, zleUnsupported, "")
                                 : Skip(name, usrDataError, zleCorruptArchive, "");
  return false;
}

bool UnzipRun::IsKeptFile(const std::string& target) const {
  if (command_.keptFiles == nullptr || command_.keptCount <= 0) return false;
  struct stat info {};
  if (stat(target.c_str(), &info) != 0) return false;
  for (int32_t i = 0; i < command_.keptCount; ++i) {
    const UnzKeptFile& kept = command_.keptFiles[i];
    if (kept.device == uint64_t(info.st_dev) && kept.inode == uint64_t(info.st_ino)) return true;
  }
  return false;
}

time_t UnzipRun::EntryTime(const ZipLayoutEntry& entry) {
  // The extended timestamp (UTC), the local header's first, else the DOS time.
  std::string extra;
  time_t time = 0;
  if (reader_->LocalExtra(entry, extra) && ExtendedTime(extra, time)) return time;
  if (entry.has_unix_time) return time_t(entry.unix_time);
  return DosTime(entry.dos_time);
}

EntryPtr UnzipRun::OpenEntry(zip_uint64_t index, const std::string& name, bool encrypted,
                             Outcome& outcome) {
  outcome = Outcome::kDone;
  if (!OpenLibrary(name, outcome)) return nullptr;
  // Methods libzip cannot read are refused here: opening them anyway leaks in libzip.
  zip_stat_t stat;
  ZipLibrary().stat_init(&stat);
  if (ZipLibrary().stat_index(archive_.get(), index, 0, &stat) == 0 &&
      (((stat.valid & ZIP_STAT_COMP_METHOD) &&
        !ZipLibrary().compression_method_supported(zip_int32_t(stat.comp_method), 0)) ||
       (encrypted && !ZipLibrary().encryption_method_supported(stat.encryption_method, 0)))) {
    outcome = Skip(name, usrUnsupported, zleUnsupported,
                   name + ": compression or encryption method not supported");
    return nullptr;
  }
  if (!encrypted) {
    EntryPtr file(ZipLibrary().fopen_index(archive_.get(), index, 0));
    if (!file) {
      const int code = ZipLibrary().error_code_zip(ZipLibrary().get_error(archive_.get()));
      const bool unsupported = code == ZIP_ER_COMPNOTSUPP || code == ZIP_ER_ENCRNOTSUPP;
      outcome = Skip(name, unsupported ? usrUnsupported : usrDataError,
                     unsupported ? zleUnsupported : zleDataError,
                     name + ": " + ZipLibrary().strerror(archive_.get()));
    }
    return file;
  }
  auto try_password = [&](const std::string& password, bool& wrong) -> EntryPtr {
    EntryPtr file(ZipLibrary().fopen_index_encrypted(archive_.get(), index, 0, password.c_str()));
    wrong = false;
    if (!file) {
      const int code = ZipLibrary().error_code_zip(ZipLibrary().get_error(archive_.get()));
      wrong = code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD;
      if (!wrong) {
        const bool unsupported = code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_COMPNOTSUPP;
        outcome = Skip(name, unsupported ? usrUnsupported : usrDataError,
                       unsupported ? zleUnsupported : zleDataError,
                       name + ": " + ZipLibrary().strerror(archive_.get()));
      }
      ZipLibrary().error_clear(archive_.get());
    }
    return file;
  };
  bool wrong = true;
  // Whether any password was tried: one typed at the prompt and refused is a
  // wrong password, not a missing one.
  bool tried = !password_.empty();
  if (!password_.empty()) {
    EntryPtr file = try_password(password_, wrong);
    if (file || !wrong) return file;
  }
  // Ask the component, as often as the record allows for this entry.
  const int allowed = std::clamp(command_.passwordReqCount, 0, kZipMaxPasswordRepeat);
  for (int asked = 0; asked < allowed && !password_requests_cancelled_; ++asked) {
    if (!channel_.Send(zcaPassword, 0, allowed - asked, name)) {
      outcome = Outcome::kStop;
      return nullptr;
    }
    const ZipCallbackRecord& answer = channel_.answer();
    if (answer.actionCode == zcaNone) password_requests_cancelled_ = true;
    if (answer.number != 1) break;
    const std::string given = channel_.AnswerText();
    if (!given.empty()) tried = true;
    EntryPtr file = try_password(given, wrong);
    if (file) {
      password_ = given;
      return file;
    }
    if (!wrong) return nullptr;
  }
  outcome = Skip(name, usrBadPassword, zleBadPassword,
                 name + ": " + (tried ? "wrong password" : "no password given"));
  return nullptr;
}

bool UnzipRun::AllowOverwrite(zip_uint64_t index, const std::string& name,
                              const std::string& target, time_t entry_time, Outcome& outcome) {
  outcome = Outcome::kDone;
  struct stat info {};
  const bool exists = lstat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) {
    outcome = Skip(name, usrWriteError, zleWriteFile, target + " is a folder");
    return false;
  }
  const bool older = exists && info.st_mtime < entry_time;
  if (command_.freshen != 0 && command_.update == 0 && !exists) {
    outcome = Skip(name, usrFreshenMissing, 0, "");
    return false;
  }
  if (!exists) return true;
  if (command_.update != 0 || command_.freshen != 0) {
    if (older) return true;
    outcome = Skip(name, usrUpdateOlder, 0, "");
    return false;
  }
  if (command_.overwrite != 0) return true;
  const int32_t question = (older ? 0x10000 : 0) | int32_t(index & 0xFFFF);
  if (!channel_.Send(zcaOverwrite, question, 0, name)) {
    outcome = Outcome::kStop;
    return false;
  }
  if (channel_.has_callback() && (channel_.answer().secondNumber & 0xFF) != 0) return true;
  outcome = Skip(name, usrExists, 0, "");
  return false;
}

UnzipRun::Outcome UnzipRun::CopyData(EntryData data, const std::string& name,
                                     const ZipLayoutEntry& entry, int fd, bool& keep) {
  keep = false;
  char* const buffer = chunk_.get();
  const uint64_t declared = entry.size;
  uint64_t written = 0;
  uLong crc = crc32(0, nullptr, 0);
  // Asks whether a file whose check sum is wrong is kept all the same.
  const auto crc_error = [&] {
    if (!channel_.Send(zcaCrcError, int32_t(uint32_t(crc)), int64_t(entry.crc), name))
      return Outcome::kStop;
    keep = fd >= 0 && channel_.answer().number == 1;
    return Skip(name, usrDataError, zleDataError, name + ": CRC error");
  };
  for (;;) {
    const int64_t n = data.own != nullptr ? data.own->Read(buffer, kChunk)
                                          : ZipLibrary().fread(data.library, buffer, kChunk);
    if (n == 0) break;
    if (n < 0) {
      if (data.own != nullptr)
        return Skip(name, usrDataError, zleDataError, name + ": " + data.own->problem());
      // The zip library checks the CRC of what it reads itself.
      if (ZipLibrary().error_code_zip(ZipLibrary().file_get_error(data.library)) == ZIP_ER_CRC)
        return crc_error();
      return Skip(name, usrDataError, zleDataError,
                  name + ": " + ZipLibrary().file_strerror(data.library));
    }
    written += uint64_t(n);
    if (written > declared)
      return Skip(name, usrDataError, zleDataError,
                  name + ": the entry holds more data than its directory states");
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), uInt(n));
    if (fd >= 0) {
      const char* p = buffer;
      size_t left = size_t(n);
      while (left > 0) {
        const ssize_t done = write(fd, p, left);
        if (done < 0) {
          if (errno == EINTR) continue;
          return Skip(name, usrWriteError, zleWriteFile, name + ": " + ErrnoText(errno));
        }
        p += done;
        left -= size_t(done);
      }
    }
    if (!Progress(Advanced(uint64_t(n), written, declared))) return Outcome::kStop;
  }
  if (written != declared)
    return Skip(name, usrDataError, zleDataError,
                name + ": the entry holds less data than its directory states");
  if (data.own != nullptr && data.own->ChecksCrc() && uint32_t(crc) != entry.crc)
    return crc_error();
  keep = true;
  return Outcome::kDone;
}

bool UnzipRun::OpenData(zip_uint64_t index, const ZipLayoutEntry& entry, const std::string& name,
                        bool encrypted, bool& own, EntryPtr& file, Outcome& outcome) {
  own = MemberDataReader::Reads(entry);
  if (own) {
    if (reader_->Open(entry)) return true;
    outcome = Skip(name, usrDataError, zleDataError, name + ": " + reader_->problem());
    return false;
  }
  file = OpenEntry(index, name, encrypted, outcome);
  if (!file || !MemberDataReader::IsAes(entry)) return file != nullptr;
  // The zip library took the password; the data are read here, where the entries
  // that store no CRC are checked by their authentication code instead.
  switch (reader_->OpenAes(entry, password_)) {
    case MemberDataReader::AesStart::kOpened:
      own = true;
      file.reset();
      return true;
    case MemberDataReader::AesStart::kNotHere:
      return true;
    case MemberDataReader::AesStart::kFailed:
      break;
  }
  file.reset();
  outcome = Skip(name, usrDataError, zleDataError, name + ": " + reader_->problem());
  return false;
}

UnzipRun::Outcome UnzipRun::TestEntry(zip_uint64_t index, const ZipLayoutEntry& entry,
                                      const std::string& name, bool encrypted) {
  Outcome outcome = Outcome::kDone;
  bool keep = false;
  bool own = false;
  EntryPtr file;
  if (!OpenData(index, entry, name, encrypted, own, file, outcome)) return outcome;
  outcome = CopyData({own ? &*reader_ : nullptr, file.get()}, name, entry, -1, keep);
  if (outcome == Outcome::kDone && command_.verbose != 0) channel_.Message("OK: " + name);
  return outcome;
}

UnzipRun::Outcome UnzipRun::EnsureFolder(const std::string& name, const std::string& folder) {
  if (folder.size() <= target_folder_.size() || known_folders_.count(folder) != 0)
    return Outcome::kDone;
  // Made one by one below the target, so none is made through a link.
  std::string partial = target_folder_;
  const std::string rest = folder.substr(target_folder_.size());
  size_t start = 0;
  while (start < rest.size()) {
    size_t next = rest.find('/', start + 1);
    if (next == std::string::npos) next = rest.size();
    partial += rest.substr(start, next - start);
    start = next;
    if (known_folders_.count(partial) != 0) continue;
    if (mkdir(partial.c_str(), 0777) != 0) {
      const int error = errno;
      struct stat info {};
      if (error != EEXIST || stat(partial.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Skip(name, usrWriteError, zleWriteFile,
                    "cannot create folder " + partial + ": " +
                        ErrnoText(error == EEXIST ? ENOTDIR : error));
    }
    known_folders_.insert(partial);
  }
  return Outcome::kDone;
}

UnzipRun::Outcome UnzipRun::WriteEntry(zip_uint64_t index, const ZipLayoutEntry& entry,
                                       const std::string& name, const std::string& target,
                                       bool encrypted) {
  const time_t entry_time = EntryTime(entry);
  const uint8_t host = uint8_t(entry.made_by >> 8);
  const mode_t stored_mode = host == kHostUnix ? mode_t(entry.external_attributes >> 16) : 0;
  const bool is_link = S_ISLNK(stored_mode);
  if (is_link && entry.size > kMaxLinkTarget)
    return Skip(name, usrUnsupported, zleCorruptArchive, name + ": link target too long");
  // Devices, fifos and sockets are never made, nor stood in for by an empty file.
  const mode_t type = stored_mode & S_IFMT;
  if (type == S_IFIFO || type == S_IFCHR || type == S_IFBLK || type == S_IFSOCK)
    return Skip(name, usrUnsupported, zleUnsupported,
                "refused: " + name + " is a device, fifo or socket, which is not extracted");
  const mode_t mode = ((stored_mode & 0777) != 0 ? stored_mode & 0777 : 0666) & ~umask_;

  const std::string folder = target.substr(0, target.rfind('/'));
  Outcome outcome = EnsureFolder(name, folder);
  if (outcome != Outcome::kDone) return outcome;

  // A member never lands on a file another member of this run wrote (an archive
  // holding one name twice): the first stays, the second is named.
  const std::string own = run_.OwnFileAt(target);
  if (!own.empty())
    return Skip(name, usrWriteError, zleWriteFile,
                name + ": it would replace " + target + ", extracted from " + own + " by this job");
  // The file is written under a name of ours beside the target and takes the
  // member's name only once whole and checked, so neither a failed entry nor a
  // run killed half way leaves a file there that is not the member: a free name
  // is taken only while it is still free, a file that is there is replaced
  // when the overwrite rules allow.
  struct stat existing {};
  const bool taken = lstat(target.c_str(), &existing) == 0;
  if (taken && !AllowOverwrite(index, name, target, entry_time, outcome)) return outcome;
  if (!taken && command_.freshen != 0 && command_.update == 0 &&
      !AllowOverwrite(index, name, target, entry_time, outcome))
    return outcome;

  bool own_data = false;
  EntryPtr file;
  if (!OpenData(index, entry, name, encrypted, own_data, file, outcome)) return outcome;

  TExtractedFile written(&run_);
  if (!written.Create(target, is_link ? 0600 : mode))
    return Skip(name, usrWriteError, zleWriteFile,
                "cannot write in " + folder + ": " + ErrnoText(errno));
  const int fd = written.Descriptor();
  bool keep = false;
  outcome = CopyData({own_data ? &*reader_ : nullptr, file.get()}, name, entry, fd, keep);
  file.reset();
  if (!keep) return outcome;

  if (is_link) {
    // A link is made only when what it points at stays inside the target folder.
    std::string link_target;
    link_target.resize(size_t(lseek(fd, 0, SEEK_END)));
    const bool read_ok =
        pread(fd, link_target.data(), link_target.size(), 0) == ssize_t(link_target.size());
    written.Discard();
    if (!read_ok) return Skip(name, usrWriteError, zleWriteFile, name + ": " + ErrnoText(errno));
    if (!LinkResolvesInside(target_folder_, target, link_target))
      return Skip(name, usrUnsafeName, zleUnsafeName,
                  "refused: link " + name + " points outside the target folder");
    unlink(target.c_str());
    if (symlink(link_target.c_str(), target.c_str()) != 0)
      return Skip(name, usrWriteError, zleWriteFile, name + ": " + ErrnoText(errno));
    return outcome;
  }

  const struct timespec times[2] = {{entry_time, 0}, {entry_time, 0}};
  futimens(fd, times);
  if (!written.Place(taken)) {
    const int error = errno;
    return Skip(name, usrWriteError, zleWriteFile, target + ": " + ErrnoText(error));
  }
  run_.Remember(target, name);
  return outcome;
}

}  // namespace

int32_t RunUnzipCommand(const UnzCommandRecord& command) {
  try {
    return UnzipRun(command).Run();
  } catch (const std::exception& error) {
    CallbackChannel(command.callback, command.caller, command.handle, false)
        .Message(std::string("unzip stopped: ") + error.what(), zleWriteFile);
    return 0;
  }
}

}  // namespace quarno::ziplib
