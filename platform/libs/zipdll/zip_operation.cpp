#include "platform/libs/zipdll/zip_operation.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/atomic_file.hpp"
#include "platform/base/code_pages.hpp"
#include "platform/base/file_masks.hpp"
#include "platform/base/link_chain.hpp"
#include "platform/base/long_paths.hpp"
#include "platform/base/name_index_set.hpp"
#include "platform/base/read_while_changing.hpp"
#include "platform/base/temp_beside.hpp"
#include "platform/libs/unzdll/zip_archive_layout.hpp"
#include "platform/libs/zipdll/zip_archive_file.hpp"
#include "platform/libs/zipdll/zip_entry_deflater.hpp"
#include "platform/libs/zipdll/zip_file_collector.hpp"
#include "platform/libs/zipdll/zip_lib_callback.hpp"
#include "platform/libs/zipdll/zip_pattern_match.hpp"
#include "platform/libs/zipdll/zip_stream_writer.hpp"

namespace quarno::ziplib {
namespace {

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ZipCloser>;

std::string Slashed(std::string text) {
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

std::string ErrorText(int code, int system_error = 0) {
  zip_error_t error;
  zip_error_init(&error);
  zip_error_set(&error, code, system_error);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// Files up to this size are deflated by the run's own stream and handed to libzip
// already compressed; larger ones are streamed through libzip's compressor, whose
// set-up is nothing beside their data and which never holds a whole file.
constexpr off_t kOwnDeflateLimit = off_t(1) << 20;

// A file on disk as libzip reads it while writing the archive: opened only when its
// turn comes, announcing itself and its progress to the component. Given a deflater,
// a small file is read whole and deflated when libzip first asks about it, and
// libzip copies the deflated bytes with their CRC as they are.
class FileSource {
 public:
  FileSource(std::string path, std::string name, const ZipFileFacts& info, CallbackChannel& channel,
             EntryDeflater* deflater)
      : path_(std::move(path)),
        name_(std::move(name)),
        listed_size_(info.size),
        mtime_(info.mtime),
        channel_(channel),
        deflater_(deflater) {
    zip_error_init(&error_);
  }
  ~FileSource() {
    if (fd_ >= 0) close(fd_);
    zip_error_fini(&error_);
  }

  static zip_int64_t Callback(void* state, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    return static_cast<FileSource*>(state)->Handle(data, length, command);
  }

 private:
  zip_int64_t Fail(int code, int system_error = 0) {
    zip_error_set(&error_, code, system_error);
    return -1;
  }
  // A file found readable that cannot be opened now fails the whole add; the
  // message names it, as the add's own message cannot.
  zip_int64_t CannotOpen(int error) {
    channel_.Message("cannot read " + path_ + ": " + std::strerror(error), zleReadFile);
    return Fail(ZIP_ER_OPEN, error);
  }
  // Read to its end: a file that changed since it was found or while it was read is
  // stored as read (libzip records the size and CRC of what it was given) and named,
  // which fails the add.
  void CheckUnchanged(int fd, const OpenFileStamp& at_open, uint64_t read) {
    if (read == uint64_t(listed_size_) && !ChangedWhileRead(fd, at_open, read)) return;
    channel_.Message(ChangedWhileAddedText(path_), zleFileChanged);
  }

  // Reads the whole file and deflates it; the sizes and the CRC stay known after the
  // deflated bytes are dropped, as libzip asks for them again once the entry is written.
  bool Prepare() {
    if (prepared_) return true;
    const int fd = OpenLongPath(path_, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return CannotOpen(errno), false;
    const OpenFileStamp at_open = StampOpenFile(fd);
    std::string plain(size_t(listed_size_) + 1, '\0');
    size_t used = 0;
    for (;;) {
      if (used == plain.size()) plain.resize(plain.size() * 2);
      const ssize_t n = read(fd, plain.data() + used, plain.size() - used);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int error = errno;
        close(fd);
        return Fail(ZIP_ER_READ, error), false;
      }
      if (n == 0) break;
      used += size_t(n);
    }
    CheckUnchanged(fd, at_open, used);
    close(fd);
    plain.resize(used);
    if (!deflater_->Deflate(plain, packed_)) return Fail(ZIP_ER_MEMORY), false;
    size_ = used;
    packed_size_ = packed_.size();
    crc_ = EntryCrc(plain);
    prepared_ = measured_ = true;
    return true;
  }

  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_OPEN:
        if (deflater_ != nullptr) {
          if (!Prepare()) return -1;
          served_ = 0;
          if (!channel_.Send(zcaFileBegins, 0, int64_t(size_), name_) ||
              !channel_.Progress(int64_t(size_)))
            return Fail(ZIP_ER_CANCELLED);
          return 0;
        }
        fd_ = OpenLongPath(path_, O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return CannotOpen(errno);
        at_open_ = StampOpenFile(fd_);
        read_ = 0;
        if (!channel_.Send(zcaFileBegins, 0, int64_t(listed_size_), name_))
          return Fail(ZIP_ER_CANCELLED);
        return 0;
      case ZIP_SOURCE_READ: {
        if (deflater_ != nullptr) {
          const size_t n = size_t(std::min<zip_uint64_t>(length, packed_.size() - served_));
          std::memcpy(data, packed_.data() + served_, n);
          served_ += n;
          return zip_int64_t(n);
        }
        ssize_t n;
        do {
          n = read(fd_, data, size_t(std::min<zip_uint64_t>(length, SSIZE_MAX)));
        } while (n < 0 && errno == EINTR);
        if (n < 0) return Fail(ZIP_ER_READ, errno);
        if (n == 0 && !checked_) {
          checked_ = true;
          CheckUnchanged(fd_, at_open_, read_);
        }
        read_ += uint64_t(n);
        if (n > 0 && !channel_.Progress(n)) return Fail(ZIP_ER_CANCELLED);
        return n;
      }
      case ZIP_SOURCE_CLOSE:
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        if (prepared_) {
          // The entry is written: its bytes need not wait for the rest of the run.
          std::string().swap(packed_);
          prepared_ = false;
        }
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->mtime = mtime_;
        if (deflater_ != nullptr) {
          if (!measured_ && !Prepare()) return -1;
          stat->size = size_;
          stat->comp_size = packed_size_;
          stat->comp_method = ZIP_CM_DEFLATE;
          stat->crc = crc_;
          stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD |
                        ZIP_STAT_CRC | ZIP_STAT_MTIME;
          return sizeof(zip_stat_t);
        }
        stat->size = zip_uint64_t(listed_size_);
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        if (length < sizeof(zip_file_attributes_t)) return Fail(ZIP_ER_INVAL);
        // What libzip's own compressor would record: the level's class in bits 1
        // and 2, and the version deflate needs.
        auto* attributes = static_cast<zip_file_attributes_t*>(data);
        const int level = deflater_->level();
        attributes->version_needed = 20;
        attributes->general_purpose_bit_flags =
            zip_uint16_t(level < 3 ? 0x4 : level > 7 ? 0x2 : 0);
        attributes->general_purpose_bit_mask = 0x6;
        attributes->valid |=
            ZIP_FILE_ATTRIBUTES_VERSION_NEEDED | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
        return sizeof(zip_file_attributes_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_FREE:
        delete this;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        if (deflater_ != nullptr)
          return zip_source_make_command_bitmap(
              ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
              ZIP_SOURCE_GET_FILE_ATTRIBUTES, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
      default:
        return Fail(ZIP_ER_OPNOTSUPP);
    }
  }

  std::string path_;
  std::string name_;
  off_t listed_size_;
  time_t mtime_;
  CallbackChannel& channel_;
  EntryDeflater* deflater_;
  int fd_ = -1;
  OpenFileStamp at_open_;  // of the file open at fd_
  uint64_t read_ = 0;      // bytes read from fd_
  bool checked_ = false;   // its end was met and judged
  zip_error_t error_;
  bool prepared_ = false;  // packed_ holds the file's deflated bytes
  bool measured_ = false;  // size_, packed_size_ and crc_ are known
  std::string packed_;
  uint64_t packed_size_ = 0;
  size_t served_ = 0;
  uint64_t size_ = 0;
  uint32_t crc_ = 0;
};

// A name as DOS could hold it: each part upper case, at most eight characters and a
// three-character extension, characters DOS refuses replaced by "_".
std::string DosName(const std::string& name) {
  const auto dos_char = [](char c) -> char {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') return char(u - 32);
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) return c;
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0' ? c : '_';
  };
  std::string out;
  size_t start = 0;
  while (start < name.size()) {
    size_t slash = name.find('/', start);
    const bool last = slash == std::string::npos;
    if (last) slash = name.size();
    const std::string part = name.substr(start, slash - start);
    const size_t dot = part.rfind('.');
    std::string base = dot == std::string::npos ? part : part.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : part.substr(dot + 1);
    for (char& c : base) c = dos_char(c);
    for (char& c : extension) c = dos_char(c);
    base = base.empty() ? "_" : base.substr(0, 8);
    out += base;
    if (!extension.empty()) {
      out += '.';
      out.append(extension, 0, 3);
    }
    if (!last) out += '/';
    start = slash + 1;
  }
  return out;
}

// The suffixes stored without compression, ".gif:.png:..." -> {".gif", ".png", ...}.
std::vector<std::string> SplitSuffixes(const char* text) {
  std::vector<std::string> suffixes;
  if (text == nullptr) return suffixes;
  std::string all = text;
  size_t start = 0;
  while (start <= all.size()) {
    size_t colon = all.find(':', start);
    if (colon == std::string::npos) colon = all.size();
    std::string suffix = all.substr(start, colon - start);
    if (!suffix.empty()) {
      if (suffix[0] != '.') suffix.insert(suffix.begin(), '.');
      for (char& c : suffix) c = char(std::tolower(static_cast<unsigned char>(c)));
      suffixes.push_back(suffix);
    }
    start = colon + 1;
  }
  return suffixes;
}

bool HasSuffix(const std::string& name, const std::vector<std::string>& suffixes) {
  std::string lower = name;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& suffix : suffixes)
    if (lower.size() > suffix.size() && lower.ends_with(suffix)) return true;
  return false;
}

// A temporary file beside the archive, removed unless kept.
class TempBeside {
 public:
  TempBeside() = default;
  TempBeside(const TempBeside&) = delete;
  TempBeside& operator=(const TempBeside&) = delete;
  ~TempBeside() { Remove(); }
  bool Create(const std::string& beside) {
    Remove();
    fd_ = CreateTempBeside(beside, path_);
    return fd_ >= 0;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  void Remove() {
    Close();
    if (!path_.empty()) unlink(path_.c_str());
    path_.clear();
  }
  // The file now lives under another name (or was moved into place).
  void Release() {
    Close();
    path_.clear();
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

bool ReadPrefix(const std::string& path, uint64_t size, std::string& prefix) {
  const int fd = OpenLongPath(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  prefix.resize(size_t(size));
  const bool ok = pread(fd, prefix.data(), prefix.size(), 0) == ssize_t(prefix.size());
  close(fd);
  return ok;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

class ZipRun {
 public:
  explicit ZipRun(const ZipCommandRecord& command)
      : command_(command), channel_(command.callback, command.caller, command.handle, true) {}
  ZipRun(const ZipRun&) = delete;
  ZipRun& operator=(const ZipRun&) = delete;
  ~ZipRun() {
    archive_.reset();  // an update left undone is discarded first
  }

  int32_t Run() {
    if (command_.zipFileName == nullptr || *command_.zipFileName == '\0') {
      channel_.Message("no archive named", zleOpenArchive);
      return 0;
    }
    archive_name_ = command_.zipFileName;
    return command_.deleteEntries != 0 ? Delete() : Add();
  }

 private:
  int32_t Add();
  int32_t Delete();
  bool Open(bool create);
  bool Commit();
  // Moves the new archive libzip wrote beside the file it opened into that
  // file's place.
  bool PlaceWritten();
  // Gives the archive the comment of the command record, keeping the stored bytes
  // when they already read as that text (a comment in the DOS code page reaches the
  // component as UTF-8 and comes back so).
  void SetArchiveComment(zip_t* archive);
  bool GlobalPassword(std::string& password);
  bool CheckPassword(const std::string& password);

  bool ReplaceWithPrefixed(const std::string& zip_path);
  // Unix mode bits, or with DOS names only the DOS attributes.
  void SetAttributes(zip_t* archive, zip_uint64_t index, const ZipFileFacts& info, bool folder) {
    const uint32_t dos = (folder ? 0x10 : 0x20) | ((info.mode & S_IWUSR) ? 0 : 0x01);
    if (command_.forceDos != 0)
      zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_DOS, dos);
    else
      zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX,
                                       (uint32_t(info.mode & 0xFFFF) << 16) | (dos & 0x11));
  }
  bool WriteEmptyArchive();
  // A new archive written entry by entry, without the library's entry lists.
  int32_t AddStreamed(const ZipCollection& found, const std::vector<std::string>& store_suffixes,
                      int level, int64_t total_bytes);
  // One file's entry; false (and said) when the add must stop.
  bool StreamFile(StreamWriter& writer, const ZipAddItem& item, const std::string& name,
                  bool store, int level);
  bool StreamFailed(const std::string& why, bool cancelled);
  bool WriteFailed(const StreamWriter& writer) {
    return StreamFailed(ErrorText(ZIP_ER_WRITE, writer.error()), false);
  }
  // The name an item gets in the archive: UTF-8, as the component renames it, DOS
  // form when asked; false when the component asked to stop.
  bool EntryName(const ZipAddItem& item, std::string& name);
  // After the new archive is in place: the moved files removed (`taken`, the items
  // written, is needed only for those), its time set.
  void FinishAdd(const ZipAddList& items, const std::vector<uint32_t>& taken);

  const ZipCommandRecord& command_;
  CallbackChannel channel_;
  std::string archive_name_;
  // A self-extractor's program part: libzip would drop it, so the update runs on a
  // copy without it and the result gets it back.
  std::string prefix_;
  TempBeside work_copy_;
  // The file libzip reads and writes through, and the name it stands for (the
  // archive, or the copy without a self-extractor's program part).
  std::string open_name_;
  std::unique_ptr<ArchiveFile> file_;
  // Outlives the archive handle, whose file sources deflate through it.
  std::unique_ptr<EntryDeflater> deflater_;
  ArchivePtr archive_;
  bool asked_password_ = false;
  std::string asked_password_text_;
  // A streamed entry's bytes, kept for the next entry's.
  std::string plain_;
  std::string packed_;
};

bool ZipRun::CheckPassword(const std::string& password) {
  if (password.size() <= size_t(kZipMaxPasswordLength)) return true;
  channel_.Message("password longer than " + std::to_string(kZipMaxPasswordLength) +
                       " characters refused; nothing was added",
                   zlePasswordTooLong);
  return false;
}

bool ZipRun::Open(bool create) {
  struct stat info {};
  const bool exists = stat(archive_name_.c_str(), &info) == 0;
  if (!exists && !create) {
    channel_.Message("cannot open " + archive_name_ + ": " + std::strerror(errno), zleOpenArchive);
    return false;
  }
  std::string open_name = archive_name_;
  if (exists) {
    const int fd = open(archive_name_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      const ZipLayout layout = ReadZipLayout(fd, uint64_t(info.st_size));
      const uint64_t prefix = layout.ok ? layout.PrefixSize() : 0;
      std::string problem;
      if (prefix > 0) {
        if (!ReadPrefix(archive_name_, prefix, prefix_) || !work_copy_.Create(archive_name_) ||
            !CopyShifted(fd, layout, prefix, work_copy_.fd(), -int64_t(prefix), problem)) {
          close(fd);
          channel_.Message(archive_name_ + ": cannot copy the self-extractor's archive: " +
                               (problem.empty() ? std::strerror(errno) : problem),
                           zleWriteArchive);
          return false;
        }
        work_copy_.Close();
        open_name = work_copy_.path();
      }
      close(fd);
    }
  }
  // The new archive is written beside that file under a name of ours, so a later
  // run can sweep the partial copy if this one dies.
  open_name_ = open_name;
  file_ = std::make_unique<ArchiveFile>(open_name, archive_name_);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = file_->NewSource(&error);
  if (source != nullptr) {
    archive_.reset(zip_open_from_source(source, exists ? 0 : ZIP_CREATE | ZIP_EXCL, &error));
    if (!archive_) zip_source_free(source);
  }
  const int code = zip_error_code_zip(&error);
  zip_error_fini(&error);
  if (!archive_) {
    file_.reset();
    channel_.Message(archive_name_ + ": " + ErrorText(code), zleOpenArchive);
    return false;
  }
  return true;
}

bool ZipRun::PlaceWritten() {
  // Nothing written: nothing was changed, the archive stands as it was.
  if (!file_ || !file_->written()) return true;
  const std::string written = file_->written_path();
  file_->Placed();  // moved, or kept under its name when it cannot be
  // The new archive takes the old one's place; a new one never replaces a file
  // that appeared meanwhile. Through a link, the file it names is replaced.
  const std::string place = FileBehindLinks(open_name_);
  struct stat info {};
  const bool placed = stat(place.c_str(), &info) == 0
                          ? rename(written.c_str(), place.c_str()) == 0
                          : renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, place.c_str(),
                                      RENAME_NOREPLACE) == 0;
  if (!placed) {
    channel_.Message(archive_name_ + ": cannot put the new archive in place: " +
                         std::strerror(errno) + "; it is kept as " + written,
                     zleWriteArchive);
  }
  return placed;
}

void ZipRun::SetArchiveComment(zip_t* archive) {
  if (command_.archiveComment == nullptr) return;
  const std::string wanted(command_.archiveComment,
                           std::min<size_t>(std::strlen(command_.archiveComment), 0xFFFF));
  int length = 0;
  const char* stored = zip_get_archive_comment(archive, &length, ZIP_FL_ENC_RAW);
  if (stored != nullptr && length > 0) {
    const std::string_view raw(stored, size_t(length));
    if (raw == wanted || ArchiveNameToUtf8(raw, false) == wanted) return;
  }
  zip_set_archive_comment(archive, wanted.data(), zip_uint16_t(wanted.size()));
}

bool ZipRun::Commit() {
  // libzip writes the new archive to a temporary file beside the old one, which is
  // renamed into place only when complete; on failure the old archive stays as it was.
  if (zip_close(archive_.get()) != 0) {
    const std::string why = zip_strerror(archive_.get());
    const bool cancelled =
        zip_error_code_zip(zip_get_error(archive_.get())) == ZIP_ER_CANCELLED || channel_.stopped();
    archive_.reset();
    channel_.Message(archive_name_ + (cancelled ? ": stopped, " : ": cannot write: ") + why +
                         "; the archive is unchanged",
                     cancelled ? zleCancelled : zleWriteArchive);
    return false;
  }
  archive_.release();
  if (!PlaceWritten()) return false;
  if (!prefix_.empty()) return ReplaceWithPrefixed(work_copy_.path());
  return true;
}

// Puts the program part back in front of the updated zip data and moves the result
// over the archive.
bool ZipRun::ReplaceWithPrefixed(const std::string& zip_path) {
  std::string problem;
  TempBeside result;
  const int fd = open(zip_path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  bool ok = fd >= 0 && fstat(fd, &info) == 0 && result.Create(archive_name_);
  if (ok) {
    const ZipLayout layout = ReadZipLayout(fd, uint64_t(info.st_size));
    ok = layout.ok && WriteAll(result.fd(), prefix_) &&
         CopyShifted(fd, layout, 0, result.fd(), int64_t(prefix_.size()), problem) &&
         fsync(result.fd()) == 0;
    if (!layout.ok) problem = layout.problem;
  }
  if (fd >= 0) close(fd);
  struct stat original {};
  if (ok && stat(archive_name_.c_str(), &original) == 0)
    fchmod(result.fd(), original.st_mode & 07777);
  if (ok) {
    result.Close();
    ok = rename(result.path().c_str(), FileBehindLinks(archive_name_).c_str()) == 0;
    if (ok) result.Release();
  }
  if (!ok)
    channel_.Message(archive_name_ +
                         ": cannot write: " + (problem.empty() ? std::strerror(errno) : problem) +
                         "; the archive is unchanged",
                     zleWriteArchive);
  return ok;
}

// An archive whose last entry went: the end record alone (after any program part).
bool ZipRun::WriteEmptyArchive() {
  std::string bytes = prefix_;
  std::string end(22, '\0');
  const unsigned char signature[4] = {0x50, 0x4B, 0x05, 0x06};
  std::memcpy(end.data(), signature, 4);
  const uint32_t offset = uint32_t(prefix_.size());
  for (int i = 0; i < 4; ++i) end[16 + i] = char((offset >> (8 * i)) & 0xFF);
  bytes += end;
  try {
    WriteFileAtomically(archive_name_, bytes);
  } catch (const std::exception& error) {
    channel_.Message(archive_name_ + ": " + error.what() + "; the archive is unchanged",
                     zleWriteArchive);
    return false;
  }
  return true;
}

// The password for files that are encrypted without one of their own: the record's,
// else asked once through the callback.
bool ZipRun::GlobalPassword(std::string& password) {
  if (command_.password != nullptr && *command_.password != '\0') {
    password = command_.password;
    return CheckPassword(password);
  }
  if (!asked_password_) {
    asked_password_ = true;
    if (!channel_.Send(zcaPassword, 1, 1, archive_name_)) return false;
    if (channel_.answer().number == 1) asked_password_text_ = channel_.AnswerText();
  }
  password = asked_password_text_;
  if (password.empty()) {
    channel_.Message("encryption asked for without a password; nothing was added", zleNoPassword);
    return false;
  }
  return CheckPassword(password);
}

int32_t ZipRun::Add() {
  std::vector<ZipAddPattern> lines;
  lines.reserve(size_t(std::max(command_.argc, 0)));
  for (int32_t i = 0; i < command_.argc && command_.filePatterns != nullptr; ++i) {
    const ZipFilePattern& record = command_.filePatterns[i];
    ZipAddPattern line;
    if (record.fileList != nullptr && record.fileListSize > 0)
      line.files = std::string_view(record.fileList, size_t(record.fileListSize));
    else if (record.filePattern == nullptr || *record.filePattern == '\0')
      continue;
    else
      line.pattern = record.filePattern;
    if (record.rootDir != nullptr) line.root = record.rootDir;
    line.recurse = record.recurse != 0;
    line.encrypt = record.encrypt != 0;
    if (record.password != nullptr) {
      line.password = record.password;
      // A password is refused only where it would be used, never cut.
      if (line.encrypt && !CheckPassword(std::string(line.password))) return 0;
    }
    lines.push_back(std::move(line));
  }
  if (lines.empty()) {
    channel_.Message("no files to add", zleNothingToDo);
    return 0;
  }

  ZipAddOptions options;
  options.folder_names = command_.junkDirNames == 0;
  options.folder_entries = command_.noDirEntries == 0;
  options.hidden_files = command_.systemFiles != 0;
  for (int32_t i = 0; i < command_.excludeCount && command_.excludePatterns != nullptr; ++i)
    if (command_.excludePatterns[i] != nullptr && *command_.excludePatterns[i] != '\0')
      options.excludes.push_back(command_.excludePatterns[i]);
  struct stat archive_info {};
  const bool archive_exists = stat(archive_name_.c_str(), &archive_info) == 0;
  if (archive_exists) {
    options.archive_device = archive_info.st_dev;
    options.archive_inode = archive_info.st_ino;
  }
  ZipCollection found = CollectFiles(lines, options);
  for (const auto& name : found.unmatched)
    if (!channel_.Message("name not matched: " + name)) return 0;
  for (const auto& name : found.unreadable)
    if (!channel_.Message("cannot read " + name + "; it was left out", zleReadFile)) return 0;
  if (found.items.empty()) {
    channel_.Message("nothing to add", zleNothingToDo);
    return 0;
  }

  std::string global_password;
  bool need_global = false;
  for (size_t i = 0; i < found.items.size(); ++i)
    need_global |= found.items.Encrypted(i) && !found.items.HasOwnPassword(i);
  if (need_global && !GlobalPassword(global_password)) return 0;

  const bool freshen = command_.freshen != 0 && command_.update == 0;
  const bool update = command_.update != 0;
  const auto store_suffixes = SplitSuffixes(command_.storeSuffixes);
  const int level = std::clamp(command_.level, 0, 9);
  // A new archive of plain entries is written as the files come. Encrypted entries,
  // an archive there already, and data near the plain fields' 4 GB go through the
  // library.
  bool encrypted = false;
  int64_t file_bytes = 0;
  for (size_t i = 0; i < found.items.size(); ++i) {
    encrypted |= found.items.Encrypted(i);
    if (!found.items.IsFolder(i)) file_bytes += found.items.Size(i);
  }
  if (!archive_exists && errno == ENOENT && !freshen && !encrypted &&
      file_bytes <= (int64_t(3) << 30))
    return AddStreamed(found, store_suffixes, level, file_bytes);

  if (!Open(true)) return 0;
  zip_t* archive = archive_.get();
  std::map<std::string, zip_uint64_t> existing;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
    if (name != nullptr) existing.emplace(Slashed(name), zip_uint64_t(i));
  }

  deflater_ = std::make_unique<EntryDeflater>(level);

  std::vector<uint32_t> taken;
  int64_t total_bytes = 0;
  for (uint32_t i = 0; i < found.items.size(); ++i) {
    const ZipAddItem item = found.items[i];
    std::string name;
    if (!EntryName(item, name)) return 0;
    const auto old = existing.find(name);
    if (item.is_folder) {
      if (old != existing.end() || freshen) continue;
      const zip_int64_t index = zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
      if (index < 0) {
        channel_.Message(name + ": " + zip_strerror(archive), zleWriteArchive);
        return 0;
      }
      zip_file_set_mtime(archive, zip_uint64_t(index), item.info.mtime, 0);
      SetAttributes(archive, zip_uint64_t(index), item.info, true);
      existing.emplace(name, zip_uint64_t(index));
      taken.push_back(i);
      continue;
    }
    if (old != existing.end() && (update || freshen)) {
      zip_stat_t stat;
      // DOS times have two-second steps: only a clearly newer file replaces its entry.
      if (zip_stat_index(archive, old->second, 0, &stat) == 0 && (stat.valid & ZIP_STAT_MTIME) &&
          item.info.mtime <= stat.mtime + 1)
        continue;
    } else if (old == existing.end() && freshen) {
      continue;
    }

    const bool store = level == 0 || HasSuffix(name, store_suffixes) || item.info.size == 0;
    EntryDeflater* own = !store && item.info.size <= kOwnDeflateLimit ? deflater_.get() : nullptr;
    auto* state = new FileSource(item.path, name, item.info, channel_, own);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&FileSource::Callback, state, &error);
    zip_error_fini(&error);
    if (source == nullptr) {
      delete state;
      channel_.Message(name + ": out of memory", zleWriteArchive);
      return 0;
    }
    zip_int64_t index;
    if (old != existing.end()) {
      index = zip_file_replace(archive, old->second, source, ZIP_FL_ENC_UTF_8) == 0
                  ? zip_int64_t(old->second)
                  : -1;
    } else {
      index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    if (index < 0) {
      zip_source_free(source);
      channel_.Message(name + ": " + zip_strerror(archive), zleWriteArchive);
      return 0;
    }
    existing[name] = zip_uint64_t(index);
    zip_set_file_compression(archive, zip_uint64_t(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                             store ? 0 : zip_uint32_t(level));
    zip_file_set_mtime(archive, zip_uint64_t(index), item.info.mtime, 0);
    SetAttributes(archive, zip_uint64_t(index), item.info, false);
    if (item.encrypt) {
      const std::string password =
          item.password.empty() ? global_password : std::string(item.password);
      if (zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE,
                                  password.c_str()) != 0) {
        channel_.Message(name + ": " + zip_strerror(archive), zleWriteArchive);
        return 0;
      }
    }
    taken.push_back(i);
    total_bytes += item.info.size;
  }
  if (taken.empty()) {
    channel_.Message("nothing to do: no file is newer than its entry");
    return 0;
  }
  SetArchiveComment(archive);
  if (!channel_.Send(zcaTotalFiles, 0, int64_t(taken.size()))) return 0;
  if (!channel_.Send(zcaTotalBytes, 0, total_bytes)) return 0;
  if (!Commit()) return 0;
  channel_.Send(zcaEndOfBatch, 0, 0);
  FinishAdd(found.items, taken);
  return int32_t(taken.size());
}

void ZipRun::FinishAdd(const ZipAddList& items, const std::vector<uint32_t>& taken) {
  if (command_.move != 0) {
    // Files first, then the folders they were in, deepest first, when empty.
    std::vector<std::string> folders;
    for (const uint32_t index : taken) {
      const ZipAddItem item = items[index];
      const std::string& path = item.path;
      if (item.is_folder) {
        folders.push_back(path);
      } else if (unlink(path.c_str()) != 0) {
        channel_.Message("cannot remove " + path + ": " + std::strerror(errno),
                         zleRemoveFile);
      }
    }
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const auto& folder : folders) rmdir(folder.c_str());
  }
  if (command_.latestTime != 0) {
    ArchivePtr reread(zip_open(archive_name_.c_str(), ZIP_RDONLY, nullptr));
    time_t latest = 0;
    const zip_int64_t entries = reread ? zip_get_num_entries(reread.get(), 0) : 0;
    for (zip_int64_t i = 0; i < entries; ++i) {
      zip_stat_t stat;
      if (zip_stat_index(reread.get(), zip_uint64_t(i), 0, &stat) == 0 &&
          (stat.valid & ZIP_STAT_MTIME))
        latest = std::max(latest, stat.mtime);
    }
    if (latest != 0) {
      const struct utimbuf times = {latest, latest};
      utime(archive_name_.c_str(), &times);
    }
  }
}

bool ZipRun::EntryName(const ZipAddItem& item, std::string& name) {
  // Names are written as UTF-8. A file's name in other bytes ("caf\xE9.txt")
  // has no UTF-8 form of its own, and read as another code page it would be
  // stored, and extracted, under a name that is not the file's ("caf\u00E9.txt"):
  // it is refused by name. Its DOS form is made of other characters anyway.
  if (!IsValidUtf8(item.stored_name) && command_.forceDos == 0) {
    channel_.Message(item.path + ": the name is not UTF-8 and cannot be stored as it is",
                     zleReadFile);
    return false;
  }
  name = IsValidUtf8(item.stored_name) ? std::string(item.stored_name)
                                       : LegacyNameToUtf8(item.stored_name);
  if (!item.is_folder) {
    // The component may give the file another name in the archive.
    if (!channel_.Send(zcaNewName, 0, 0, name)) return false;
    if (channel_.answer().number == 1) {
      const std::string renamed = StoredNameFor(Slashed(channel_.AnswerText()), "", true);
      if (!renamed.empty() && IsValidUtf8(renamed)) name = renamed;
    }
  }
  if (command_.forceDos != 0) name = DosName(name);
  return true;
}

bool ZipRun::StreamFile(StreamWriter& writer, const ZipAddItem& item, const std::string& name,
                        bool store, int level) {
  StreamEntry entry;
  entry.name = name;
  // The UTF-8 flag only where the name is more than ASCII.
  if (std::any_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; }))
    entry.flags = 0x800;
  entry.dos_time = DosTimeOf(item.info.mtime);
  const uint32_t dos = (item.is_folder ? 0x10 : 0x20) | ((item.info.mode & S_IWUSR) ? 0 : 0x01);
  if (command_.forceDos != 0) {
    entry.made_by = 63;
    entry.external = dos;
  } else {
    entry.made_by = (3 << 8) | 63;
    entry.external = (uint32_t(item.info.mode & 0xFFFF) << 16) | (dos & 0x11);
  }
  if (item.is_folder) return writer.AddWhole(entry, {}) || WriteFailed(writer);
  if (!store) {
    entry.method = 8;
    // The level's class in bits 1 and 2, as deflate records it.
    entry.flags |= uint16_t(level < 3 ? 0x4 : level > 7 ? 0x2 : 0);
  }

  const std::string& path = item.path;
  const int fd = OpenLongPath(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    channel_.Message("cannot read " + path + ": " + std::strerror(error), zleReadFile);
    return StreamFailed(ErrorText(ZIP_ER_OPEN, error), false);
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  // A file that changed since it was found or while it is read is stored as read,
  // with the size and CRC of what was read, and named: the add fails.
  const OpenFileStamp at_open = StampOpenFile(fd);
  const auto check_unchanged = [&](uint64_t read) {
    if (read == uint64_t(item.info.size) && !ChangedWhileRead(fd, at_open, read)) return true;
    return channel_.Message(ChangedWhileAddedText(path), zleFileChanged);
  };
  const auto read_some = [fd](char* into, size_t length) {
    ssize_t n;
    do {
      n = read(fd, into, length);
    } while (n < 0 && errno == EINTR);
    return n;
  };

  if (!store && item.info.size <= kOwnDeflateLimit) {
    // Small files are read whole and deflated in one call.
    std::string& plain = plain_;
    plain.resize(size_t(item.info.size) + 1);
    size_t used = 0;
    for (;;) {
      if (used == plain.size()) plain.resize(plain.size() * 2);
      const ssize_t n = read_some(plain.data() + used, plain.size() - used);
      if (n < 0) return StreamFailed(ErrorText(ZIP_ER_READ, errno), false);
      if (n == 0) break;
      used += size_t(n);
    }
    if (!check_unchanged(used)) return StreamFailed(ErrorText(ZIP_ER_CANCELLED), true);
    plain.resize(used);
    if (!channel_.Send(zcaFileBegins, 0, int64_t(used), name) ||
        !channel_.Progress(int64_t(used)))
      return StreamFailed(ErrorText(ZIP_ER_CANCELLED), true);
    if (!deflater_->Deflate(plain, packed_)) return StreamFailed(ErrorText(ZIP_ER_MEMORY), false);
    entry.crc = EntryCrc(plain);
    entry.size = used;
    entry.packed_size = packed_.size();
    return writer.AddWhole(entry, packed_) ||
           WriteFailed(writer);
  }

  // Larger files, and stored ones, go through in blocks.
  if (!channel_.Send(zcaFileBegins, 0, int64_t(item.info.size), name))
    return StreamFailed(ErrorText(ZIP_ER_CANCELLED), true);
  if (!writer.BeginEntry(entry)) return WriteFailed(writer);
  z_stream stream{};
  struct Ender {
    z_stream* stream = nullptr;
    ~Ender() {
      if (stream != nullptr) deflateEnd(stream);
    }
  } ender;
  if (!store) {
    // The library's compressor's settings: the same bytes for the same file.
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) !=
        Z_OK)
      return StreamFailed(ErrorText(ZIP_ER_MEMORY), false);
    ender.stream = &stream;
  }
  constexpr size_t kBlock = size_t(1) << 16;
  plain_.resize(kBlock);
  packed_.resize(kBlock);
  uLong crc = crc32(0L, Z_NULL, 0);
  uint64_t size = 0, packed = 0;
  for (bool end = false; !end;) {
    const ssize_t n = read_some(plain_.data(), kBlock);
    if (n < 0) return StreamFailed(ErrorText(ZIP_ER_READ, errno), false);
    end = n == 0;
    if (end && !check_unchanged(size)) return StreamFailed(ErrorText(ZIP_ER_CANCELLED), true);
    if (n > 0 && !channel_.Progress(n)) return StreamFailed(ErrorText(ZIP_ER_CANCELLED), true);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(plain_.data()), uInt(n));
    size += uint64_t(n);
    if (store) {
      if (!writer.Append(plain_.data(), size_t(n)))
        return WriteFailed(writer);
      packed += uint64_t(n);
      continue;
    }
    stream.next_in = reinterpret_cast<Bytef*>(plain_.data());
    stream.avail_in = uInt(n);
    int result;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(packed_.data());
      stream.avail_out = uInt(kBlock);
      result = deflate(&stream, end ? Z_FINISH : Z_NO_FLUSH);
      if (result == Z_STREAM_ERROR) return StreamFailed(ErrorText(ZIP_ER_INTERNAL), false);
      const size_t out = kBlock - stream.avail_out;
      if (!writer.Append(packed_.data(), out))
        return WriteFailed(writer);
      packed += out;
    } while (stream.avail_out == 0 || (end && result != Z_STREAM_END));
  }
  // A file grown past the plain fields since it was found is not written short.
  if (size > 0xFFFFFFFF || packed > 0xFFFFFFFF)
    return StreamFailed(ErrorText(ZIP_ER_INVAL), false);
  return writer.FinishEntry(uint32_t(crc), packed, size) ||
         WriteFailed(writer);
}

bool ZipRun::StreamFailed(const std::string& why, bool cancelled) {
  cancelled |= channel_.stopped();
  channel_.Message(archive_name_ + (cancelled ? ": stopped, " : ": cannot write: ") + why +
                       "; the archive is unchanged",
                   cancelled ? zleCancelled : zleWriteArchive);
  return false;
}

int32_t ZipRun::AddStreamed(const ZipCollection& found,
                            const std::vector<std::string>& store_suffixes, int level,
                            int64_t total_bytes) {
  TempBeside temp;
  if (!temp.Create(archive_name_)) {
    StreamFailed(ErrorText(ZIP_ER_TMPOPEN, errno), false);
    return 0;
  }
  // A new archive gets the usual mode of new files.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(temp.fd(), 0666 & ~mask);
  if (!channel_.Send(zcaTotalFiles, 0, int64_t(found.items.size()))) return 0;
  if (!channel_.Send(zcaTotalBytes, 0, total_bytes)) return 0;
  if (level > 0) deflater_ = std::make_unique<EntryDeflater>(level);

  StreamWriter writer(temp.fd());
  // The found list holds each stored name once. A name given another form (by the
  // component, or as UTF-8 or DOS) may meet another: from the first such name on,
  // the names written so far are kept by number to refuse a second entry of one
  // name, those given another form in `changed`.
  std::unordered_map<uint32_t, std::string> changed;
  const auto name_at = [&found, &changed](uint32_t index) -> std::string_view {
    if (!changed.empty()) {
      const auto other = changed.find(index);
      if (other != changed.end()) return other->second;
    }
    return found.items.StoredName(index);
  };
  NameIndexSet<decltype(name_at)> names(name_at);
  // Kept only for the files to move afterwards.
  std::vector<uint32_t> taken;
  int32_t written = 0;
  for (uint32_t i = 0; i < found.items.size(); ++i) {
    const ZipAddItem item = found.items[i];
    std::string name;
    if (!EntryName(item, name)) return 0;
    if (name != item.stored_name) {
      if (changed.empty())
        for (uint32_t before = 0; before < i; ++before) names.Insert(before);
      changed.emplace(i, name);
    }
    if (!changed.empty() && !names.Insert(i)) {
      if (item.is_folder) continue;
      channel_.Message(name + ": " + ErrorText(ZIP_ER_EXISTS), zleWriteArchive);
      return 0;
    }
    const bool store = level == 0 || HasSuffix(name, store_suffixes) || item.info.size == 0;
    if (!StreamFile(writer, item, name, store, level)) return 0;
    if (command_.move != 0) taken.push_back(i);
    ++written;
  }
  std::string comment;
  if (command_.archiveComment != nullptr)
    comment.assign(command_.archiveComment,
                   std::min<size_t>(std::strlen(command_.archiveComment), 0xFFFF));
  if (!writer.Finish(comment)) return WriteFailed(writer), 0;
  temp.Close();
  // A new archive never replaces a file that appeared meanwhile. Named through a
  // link that leads to no file yet, it is made where the link leads (beside which
  // it was written), as every rewrite places its archive; the link stays.
  if (renameat2(AT_FDCWD, temp.path().c_str(), AT_FDCWD, FileBehindLinks(archive_name_).c_str(),
                RENAME_NOREPLACE) != 0) {
    channel_.Message(archive_name_ + ": cannot put the new archive in place: " +
                         std::strerror(errno),
                     zleWriteArchive);
    return 0;
  }
  temp.Release();
  channel_.Send(zcaEndOfBatch, 0, 0);
  FinishAdd(found.items, taken);
  return written;
}

int32_t ZipRun::Delete() {
  std::vector<std::string> masks;
  for (int32_t i = 0; i < command_.argc && command_.filePatterns != nullptr; ++i) {
    const char* pattern = command_.filePatterns[i].filePattern;
    if (pattern != nullptr && *pattern != '\0') masks.push_back(Slashed(pattern));
  }
  if (masks.empty()) {
    channel_.Message("no entries to delete", zleNothingToDo);
    return 0;
  }
  if (!Open(false)) return 0;
  zip_t* archive = archive_.get();
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  std::vector<std::string> names(size_t(std::max<zip_int64_t>(count, 0)));
  PatternSet patterns(masks);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
    if (raw == nullptr) continue;
    names[size_t(i)] = Slashed(raw);
    patterns.NoteEntry(names[size_t(i)]);
  }
  int32_t deleted = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const std::string& name = names[size_t(i)];
    if (name.empty() || !patterns.Selects(name)) continue;
    if (!channel_.Send(zcaFileBegins, 0, 0, name)) return 0;
    zip_delete(archive, zip_uint64_t(i));
    ++deleted;
  }
  if (deleted == 0) {
    channel_.Message("nothing to delete: no entry matched", zleNothingToDo);
    return 0;
  }
  if (deleted == count) {
    // libzip would remove the file; an archive with no entries stays an archive.
    archive_.reset();
    if (!WriteEmptyArchive()) return 0;
  } else if (!Commit()) {
    return 0;
  }
  channel_.Send(zcaEndOfBatch, 0, 0);
  return deleted;
}

}  // namespace

int32_t RunZipCommand(const ZipCommandRecord& command) {
  try {
    return ZipRun(command).Run();
  } catch (const std::exception& error) {
    CallbackChannel(command.callback, command.caller, command.handle, true)
        .Message(std::string("zip stopped: ") + error.what() + "; the archive is unchanged",
                 zleWriteArchive);
    return 0;
  }
}

}  // namespace quarno::ziplib
