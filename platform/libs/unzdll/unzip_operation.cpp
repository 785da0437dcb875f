#include "platform/libs/unzdll/unzip_operation.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/base/code_pages.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/file_masks.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/libs/unzdll/archive_read_source.hpp"
#include "platform/libs/unzdll/zip_archive_layout.hpp"
#include "platform/libs/zipdll/zip_lib_callback.hpp"
#include "platform/libs/zipdll/zip_pattern_match.hpp"

namespace quarno::ziplib {
namespace {

constexpr size_t kChunk = 1 << 16;
constexpr uint32_t kDosFolderAttribute = 0x10;
constexpr uint8_t kHostUnix = 3;
constexpr uint64_t kMaxLinkTarget = 4096;

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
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

// The modification time an entry carries: the extended timestamp (UTC) when present,
// else the DOS time libzip read.
time_t EntryTime(zip_t* archive, zip_uint64_t index, time_t dos_time) {
  for (zip_flags_t where : {ZIP_FL_LOCAL, ZIP_FL_CENTRAL}) {
    zip_uint16_t length = 0;
    const zip_uint8_t* data =
        zip_file_extra_field_get_by_id(archive, index, 0x5455, 0, &length, where);
    if (data != nullptr && length >= 5 && (data[0] & 1) != 0)
      return time_t(int32_t(uint32_t(data[1]) | (uint32_t(data[2]) << 8) |
                            (uint32_t(data[3]) << 16) | (uint32_t(data[4]) << 24)));
  }
  return dos_time;
}

// "/x", "\\x", "C:x" and "C:\\x": names that say where they belong outside any target.
bool IsAbsoluteMemberName(const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// The zip library turns every member's DOS date into a time with mktime, and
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

class UnzipRun {
 public:
  explicit UnzipRun(const UnzCommandRecord& command)
      : command_(command), channel_(command.callback, command.caller, command.handle, false) {}

  int32_t Run();

 private:
  enum class Outcome { kDone, kSkipped, kStop };

  bool Selected(const std::string& name) const;
  Outcome Process(zip_uint64_t index, const std::string& name);
  EntryPtr OpenEntry(zip_uint64_t index, const std::string& name, bool encrypted, Outcome& outcome);
  Outcome Skip(const std::string& name, UnzSkipReason reason, int32_t error,
               const std::string& message);
  bool AllowOverwrite(zip_uint64_t index, const std::string& name, const std::string& target,
                      time_t entry_time, Outcome& outcome);
  Outcome EnsureFolder(const std::string& name, const std::string& folder);
  Outcome WriteEntry(zip_uint64_t index, const std::string& name, const std::string& target,
                     const zip_stat_t& stat, bool encrypted);
  Outcome TestEntry(zip_uint64_t index, const std::string& name, const zip_stat_t& stat,
                    bool encrypted);
  // Copies the entry's data to `fd` (-1: nowhere, for a test) with progress; `keep`
  // tells whether what was written may stay (complete, or kept despite a CRC error).
  Outcome CopyData(zip_file_t* file, const std::string& name, const zip_stat_t& stat, int fd,
                   bool& keep);

  struct FileHandle {
    int fd = -1;
    ~FileHandle() {
      if (fd >= 0) close(fd);
    }
  };

  const UnzCommandRecord& command_;
  CallbackChannel channel_;
  FileHandle archive_fd_;  // outlives the archive that reads it
  ArchivePtr archive_;
  ZipLayout layout_;
  std::string target_folder_;
  std::optional<PatternSet> patterns_;
  std::string password_;
  bool password_requests_cancelled_ = false;
  mode_t umask_ = 022;
  std::unordered_set<std::string> known_folders_;  // folders that exist below the target
  // One copy buffer for the whole run, left unfilled: zeroing 64 KiB for every
  // member cost more than reading a small member.
  std::unique_ptr<char[]> chunk_{new char[kChunk]};
};

bool UnzipRun::Selected(const std::string& name) const {
  return !patterns_ || patterns_->empty() || patterns_->Selects(name);
}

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
  const std::string archive_name = command_.zipFileName;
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
  layout_ = ReadZipLayout(fd, uint64_t(info.st_size));
  if (!layout_.ok) {
    close(fd);
    channel_.Message(archive_name + ": " + layout_.problem,
                     layout_.unsupported ? zleUnsupported : zleCorruptArchive);
    return 0;
  }
  archive_fd_.fd = fd;
  zip_error_t zip_error;
  zip_error_init(&zip_error);
  zip_source_t* source =
      CreateArchiveReadSource(fd, layout_.offset_shift, zip_uint64_t(info.st_size), &zip_error);
  if (source != nullptr) {
    archive_.reset(zip_open_from_source(source, ZIP_RDONLY, &zip_error));
    if (!archive_) zip_source_free(source);
  }
  if (!archive_) {
    channel_.Message(archive_name + ": " + zip_error_strerror(&zip_error), zleOpenArchive);
    zip_error_fini(&zip_error);
    return 0;
  }
  zip_error_fini(&zip_error);
  const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  if (count < 0 || uint64_t(count) != layout_.entries.size()) {
    channel_.Message(archive_name + ": the entry count does not match the directory",
                     zleCorruptArchive);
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

  std::vector<zip_uint64_t> chosen;
  std::vector<std::string> names(layout_.entries.size());
  for (zip_uint64_t i = 0; i < layout_.entries.size(); ++i) {
    const auto& entry = layout_.entries[i];
    names[i] = Slashed(ArchiveNameToUtf8(entry.raw_name, (entry.flags & 0x0800) != 0));
    patterns_->NoteEntry(names[i]);
  }
  int64_t total_bytes = 0;
  for (zip_uint64_t i = 0; i < layout_.entries.size(); ++i) {
    const auto& entry = layout_.entries[i];
    if (!Selected(names[i])) continue;
    chosen.push_back(i);
    // Sizes are the archive's claims: summed without overflow.
    total_bytes = int64_t(std::min<uint64_t>(
        uint64_t(total_bytes) + std::min<uint64_t>(entry.size, INT64_MAX / 2), INT64_MAX / 2));
  }
  if (!channel_.Send(zcaTotalFiles, 0, int64_t(chosen.size()))) return 0;
  if (!channel_.Send(zcaTotalBytes, 0, total_bytes)) return 0;
  if (chosen.empty()) channel_.Message("no entry matched the patterns", zleNothingToDo);

  int32_t processed = 0;
  for (zip_uint64_t index : chosen) {
    const Outcome outcome = Process(index, names[index]);
    if (outcome == Outcome::kDone) ++processed;
    if (outcome == Outcome::kStop || channel_.stopped()) break;
  }
  channel_.Send(zcaEndOfBatch, 0, 0);
  return processed;
}

UnzipRun::Outcome UnzipRun::Process(zip_uint64_t index, const std::string& name) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_.get(), index, 0, &stat) != 0)
    return Skip(name, usrDataError, zleCorruptArchive, name + ": " + zip_strerror(archive_.get()));
  const auto& entry = layout_.entries[index];
  if (!channel_.Send(zcaFileBegins, 0, int64_t(entry.size), name)) return Outcome::kStop;
  const bool encrypted =
      (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE;
  if (command_.testOnly != 0) return TestEntry(index, name, stat, encrypted);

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
    return Skip(name, usrUnsafeName, zleUnsafeName,
                "refused: " + name + " would be written outside the target folder (" +
                    error.Message() + ")");
  }
  if (target.size() <= target_folder_.size() ||
      target.compare(0, target_folder_.size(), target_folder_) != 0)
    return Skip(name, usrUnsafeName, zleUnsafeName,
                "refused: " + name + " names no file inside the target folder");

  if (is_folder) {
    std::string folder = target;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat info {};
    if (lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return Outcome::kDone;
    return EnsureFolder(name, folder);
  }
  return WriteEntry(index, name, target, stat, encrypted);
}

EntryPtr UnzipRun::OpenEntry(zip_uint64_t index, const std::string& name, bool encrypted,
                             Outcome& outcome) {
  outcome = Outcome::kDone;
  // Methods libzip cannot read are refused here: opening them anyway leaks in libzip.
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_.get(), index, 0, &stat) == 0 &&
      (((stat.valid & ZIP_STAT_COMP_METHOD) &&
        !zip_compression_method_supported(zip_int32_t(stat.comp_method), 0)) ||
       (encrypted && !zip_encryption_method_supported(stat.encryption_method, 0)))) {
    outcome = Skip(name, usrUnsupported, zleUnsupported,
                   name + ": compression or encryption method not supported");
    return nullptr;
  }
  if (!encrypted) {
    EntryPtr file(zip_fopen_index(archive_.get(), index, 0));
    if (!file) {
      const int code = zip_error_code_zip(zip_get_error(archive_.get()));
      const bool unsupported = code == ZIP_ER_COMPNOTSUPP || code == ZIP_ER_ENCRNOTSUPP;
      outcome = Skip(name, unsupported ? usrUnsupported : usrDataError,
                     unsupported ? zleUnsupported : zleDataError,
                     name + ": " + zip_strerror(archive_.get()));
    }
    return file;
  }
  auto try_password = [&](const std::string& password, bool& wrong) -> EntryPtr {
    EntryPtr file(zip_fopen_index_encrypted(archive_.get(), index, 0, password.c_str()));
    wrong = false;
    if (!file) {
      const int code = zip_error_code_zip(zip_get_error(archive_.get()));
      wrong = code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD;
      if (!wrong) {
        const bool unsupported = code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_COMPNOTSUPP;
        outcome = Skip(name, unsupported ? usrUnsupported : usrDataError,
                       unsupported ? zleUnsupported : zleDataError,
                       name + ": " + zip_strerror(archive_.get()));
      }
      zip_error_clear(archive_.get());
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

UnzipRun::Outcome UnzipRun::CopyData(zip_file_t* file, const std::string& name,
                                     const zip_stat_t& stat, int fd, bool& keep) {
  keep = false;
  char* const buffer = chunk_.get();
  const uint64_t declared = stat.size;
  uint64_t written = 0;
  uLong crc = crc32(0, nullptr, 0);
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer, kChunk);
    if (n == 0) break;
    if (n < 0) {
      const int code = zip_error_code_zip(zip_file_get_error(file));
      if (code == ZIP_ER_CRC) {
        // Ask whether a file whose check sum is wrong is kept all the same.
        const uint32_t expected = (stat.valid & ZIP_STAT_CRC) ? stat.crc : 0;
        if (!channel_.Send(zcaCrcError, int32_t(uint32_t(crc)), int64_t(expected), name))
          return Outcome::kStop;
        keep = fd >= 0 && channel_.answer().number == 1;
        return Skip(name, usrDataError, zleDataError, name + ": CRC error");
      }
      return Skip(name, usrDataError, zleDataError, name + ": " + zip_file_strerror(file));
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
    if (!channel_.Progress(n)) return Outcome::kStop;
  }
  if (written != declared)
    return Skip(name, usrDataError, zleDataError,
                name + ": the entry holds less data than its directory states");
  keep = true;
  return Outcome::kDone;
}

UnzipRun::Outcome UnzipRun::TestEntry(zip_uint64_t index, const std::string& name,
                                      const zip_stat_t& stat, bool encrypted) {
  Outcome outcome;
  EntryPtr file = OpenEntry(index, name, encrypted, outcome);
  if (!file) return outcome;
  bool keep = false;
  outcome = CopyData(file.get(), name, stat, -1, keep);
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

UnzipRun::Outcome UnzipRun::WriteEntry(zip_uint64_t index, const std::string& name,
                                       const std::string& target, const zip_stat_t& stat,
                                       bool encrypted) {
  const auto& entry = layout_.entries[index];
  const time_t entry_time = EntryTime(archive_.get(), index, stat.mtime);
  const uint8_t host = uint8_t(entry.made_by >> 8);
  const mode_t stored_mode = host == kHostUnix ? mode_t(entry.external_attributes >> 16) : 0;
  const bool is_link = S_ISLNK(stored_mode);
  if (is_link && stat.size > kMaxLinkTarget)
    return Skip(name, usrUnsupported, zleCorruptArchive, name + ": link target too long");
  const mode_t mode = ((stored_mode & 0777) != 0 ? stored_mode & 0777 : 0666) & ~umask_;

  const std::string folder = target.substr(0, target.rfind('/'));
  Outcome outcome = EnsureFolder(name, folder);
  if (outcome != Outcome::kDone) return outcome;

  // A file that is not there yet is written in place; one that is there is replaced
  // only by a complete new file (written beside it, then renamed over it), so a
  // failed entry never damages what was there.
  int fd = -1;
  bool in_place = false;
  if (!is_link && command_.update == 0 && command_.freshen == 0) {
    fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST)
      return Skip(name, usrWriteError, zleWriteFile, target + ": " + ErrnoText(errno));
    in_place = fd >= 0;
  }
  if (!in_place && !AllowOverwrite(index, name, target, entry_time, outcome)) return outcome;

  EntryPtr file = OpenEntry(index, name, encrypted, outcome);
  if (!file) {
    if (in_place) {
      close(fd);
      unlink(target.c_str());
    }
    return outcome;
  }

  std::string temp = folder + "/.quarno-unz-XXXXXX";
  if (!in_place) {
    fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
      return Skip(name, usrWriteError, zleWriteFile,
                  "cannot write in " + folder + ": " + ErrnoText(errno));
  }
  const std::string& written = in_place ? target : temp;
  bool keep = false;
  outcome = CopyData(file.get(), name, stat, fd, keep);
  file.reset();
  if (!keep) {
    close(fd);
    unlink(written.c_str());
    return outcome;
  }

  if (is_link) {
    // A link is made only when what it points at stays inside the target folder.
    std::string link_target;
    link_target.resize(size_t(lseek(fd, 0, SEEK_END)));
    const bool read_ok =
        pread(fd, link_target.data(), link_target.size(), 0) == ssize_t(link_target.size());
    close(fd);
    unlink(temp.c_str());
    if (!read_ok) return Skip(name, usrWriteError, zleWriteFile, name + ": " + ErrnoText(errno));
    std::string link_folder = folder.substr(target_folder_.size());
    while (!link_folder.empty() && link_folder.front() == '/') link_folder.erase(0, 1);
    if (!link_folder.empty()) link_folder += '/';
    bool inside = !link_target.empty() && link_target[0] != '/' &&
                  link_target.find('\0') == std::string::npos;
    if (inside) {
      try {
        inside = !SanitizeMemberPath(link_folder + link_target).empty();
      } catch (const EUnsafePath&) {
        inside = false;
      }
    }
    if (!inside)
      return Skip(name, usrUnsafeName, zleUnsafeName,
                  "refused: link " + name + " points outside the target folder");
    unlink(target.c_str());
    if (symlink(link_target.c_str(), target.c_str()) != 0)
      return Skip(name, usrWriteError, zleWriteFile, name + ": " + ErrnoText(errno));
    return outcome;
  }

  if (!in_place) fchmod(fd, mode);
  const struct timespec times[2] = {{entry_time, 0}, {entry_time, 0}};
  futimens(fd, times);
  if (close(fd) != 0) {
    unlink(written.c_str());
    return Skip(name, usrWriteError, zleWriteFile, name + ": " + ErrnoText(errno));
  }
  if (in_place) return outcome;
  if (rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    return Skip(name, usrWriteError, zleWriteFile, target + ": " + ErrnoText(error));
  }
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
