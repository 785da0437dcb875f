#include "platform/libs/tar32/libarchive_backend.hpp"
#include "platform/libs/tar32/gzip_inflating_source.hpp"
#include "platform/libs/tar32/rar5_check_values.hpp"
#include "platform/libs/tar32/rar_volume_set_source.hpp"
#include "platform/libs/tar32/stored_names.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/long_paths.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/safe_path.hpp"
#include "platform/base/temp_beside.hpp"

namespace quarno::arclib {

namespace {

constexpr size_t kBlockSize = 1 << 16;

// Member names are handed out as UTF-8 whatever the program's locale: libarchive turns
// names it reads (UTF-16 in RAR, UTF-8 flags elsewhere) into the current thread's
// character set, and in the "C" locale a non-ASCII name cannot be turned at all, so the
// member came out without a name. The thread's locale is switched for one call only.
class Utf8Names {
 public:
  // Made and freed with each use: a locale kept in a static would be lost, and
  // reported as a leak, each time the library is unloaded.
  Utf8Names() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
    if (utf8_ != static_cast<locale_t>(0)) previous_ = uselocale(utf8_);
  }
  ~Utf8Names() {
    if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
    if (utf8_ != static_cast<locale_t>(0)) freelocale(utf8_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t utf8_;
  locale_t previous_ = static_cast<locale_t>(0);
};

struct ReaderDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderDeleter>;

void EnableFormats(ArchiveKind kind, archive* a, bool raw) {
  archive_read_support_filter_all(a);
  switch (kind) {
    case ArchiveKind::kTar:
      if (raw) {
        archive_read_support_format_raw(a);
      } else {
        archive_read_support_format_tar(a);
        archive_read_support_format_gnutar(a);
        archive_read_support_format_cpio(a);
        archive_read_support_format_ar(a);
      }
      break;
    case ArchiveKind::kLha: archive_read_support_format_lha(a); break;
    case ArchiveKind::kRar:
      archive_read_support_format_rar(a);
      archive_read_support_format_rar5(a);
      break;
    case ArchiveKind::kCab: archive_read_support_format_cab(a); break;
  }
}

// The member name of a lone compressed file: the archive's name without the
// compression extension.
std::string RawMemberName(const std::string& path) {
  std::string name = ExtractFileName(path);
  const std::string ext = ExtractFileExt(name);
  std::string lower = ext;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  if (lower == ".gz" || lower == ".z" || lower == ".bz2" || lower == ".bz") {
    name.erase(name.size() - ext.size());
  } else if (lower == ".tgz" || lower == ".taz" || lower == ".tz" || lower == ".tbz" ||
             lower == ".tb2" || lower == ".tbz2") {
    name = ChangeFileExt(name, ".tar");
  }
  return name.empty() ? "data" : name;
}

// Whether the file's name says it is a compressed tarball (".tgz", ".tar.bz2", ...):
// such a file whose stream holds no tarball is damaged, not a lone compressed file.
bool NamesATarball(const std::string& path) {
  std::string name = ExtractFileName(path);
  std::transform(name.begin(), name.end(), name.begin(), ::tolower);
  for (const char* ext : {".tgz", ".taz", ".tz", ".tbz", ".tb2", ".tbz2", ".tar"}) {
    if (name.ends_with(ext)) return true;
  }
  const std::string stem = ChangeFileExt(name, "");
  return stem.ends_with(".tar");
}

// The files of a RAR volume set, first volume first: "x.part1.rar", "x.part2.rar", ...
// (any number of digits, counted from 1) or "x.rar", "x.r00", "x.r01", ... Only the
// file itself when it is no part of such a set.
std::vector<std::string> RarVolumes(const std::string& path) {
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  if (!lower.ends_with(".rar")) return {path};
  const std::string stem = path.substr(0, path.size() - 4);
  const size_t part = lower.rfind(".part", stem.size());
  const std::string digits = part == std::string::npos ? std::string() : stem.substr(part + 5);
  std::vector<std::string> volumes;
  if (!digits.empty() && digits.size() <= 6 &&
      digits.find_first_not_of("0123456789") == std::string::npos &&
      part > ExtractFilePath(path).size()) {
    const std::string prefix = path.substr(0, part + 5);
    for (int number = 1;; ++number) {
      std::string text = std::to_string(number);
      if (text.size() > digits.size()) break;
      text.insert(0, digits.size() - text.size(), '0');
      const std::string volume = prefix + text + path.substr(path.size() - 4);
      if (!FileExists(volume)) break;
      volumes.push_back(volume);
    }
  } else {
    volumes.push_back(path);
    const char r = path[path.size() - 3];  // keeps the name's case: ".R00" beside ".RAR"
    for (int number = 0; number < 1000; ++number) {
      char suffix[8];
      std::snprintf(suffix, sizeof suffix, "%c%02d", r, number);
      const std::string volume = stem + "." + suffix;
      if (!FileExists(volume)) break;
      volumes.push_back(volume);
    }
  }
  // A set that does not hold the file asked for is not its set.
  if (std::find(volumes.begin(), volumes.end(), path) == volumes.end()) return {path};
  return volumes;
}

// 16 random hex digits for the name of a file made beside a target; the name is
// taken only if it is free (the file is created exclusively).
std::string RandomSuffix() {
  static std::mt19937_64 random{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
  return suffix;
}

// The longest member name a cpio header may announce here. The reader asks for the
// whole announced name in one piece before it knows whether the file holds it, so a
// forged size would make it reserve gigabytes; no real name comes near this.
constexpr unsigned long kLongestCpioName = 1 << 20;

bool IsHexDigits(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(p[i]))) return false;
  }
  return true;
}

// Whether a plain (uncompressed) file holds a "newc" cpio header that announces a
// name longer than kLongestCpioName. Every place the header could be read from is
// looked at, as the reader also searches forward for headers past damaged data.
bool HasForgedCpioNameSize(const std::string& path) {
  constexpr size_t kHeader = 110;      // magic, thirteen 8-digit hex fields
  constexpr size_t kNameSizeAt = 94;   // the name length field
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char magic[6];
  const bool is_cpio = std::fread(magic, 1, sizeof magic, file) == sizeof magic &&
                       std::memcmp(magic, "07070", 5) == 0;
  if (!is_cpio) {
    std::fclose(file);
    return false;
  }
  std::rewind(file);
  std::vector<char> buffer(kBlockSize + kHeader);
  size_t kept = 0;  // bytes carried over from the last piece
  bool forged = false;
  for (;;) {
    const size_t got = std::fread(buffer.data() + kept, 1, kBlockSize, file);
    const size_t size = kept + got;
    size_t at = 0;
    for (; at + kHeader <= size && !forged; ++at) {
      const char* h = buffer.data() + at;
      if (h[0] != '0' || std::memcmp(h, "07070", 5) != 0 || (h[5] != '1' && h[5] != '2')) continue;
      if (!IsHexDigits(h + 6, kHeader - 6)) continue;
      const std::string field(h + kNameSizeAt, 8);
      forged = std::strtoul(field.c_str(), nullptr, 16) > kLongestCpioName;
    }
    if (forged || got == 0) break;
    kept = size - at;
    std::memmove(buffer.data(), buffer.data() + at, kept);
  }
  std::fclose(file);
  return forged;
}

// Hands the tar reader a gzip file's inflated data (see GzipInflatingSource).
la_ssize_t ReadInflated(archive* a, void* client, const void** block) {
  auto* source = static_cast<GzipInflatingSource*>(client);
  const std::ptrdiff_t got = source->Read(block);
  if (got < 0) archive_set_error(a, EIO, "%s", source->FailureText());
  return got;
}

la_ssize_t ReadVolumes(archive* a, void* client, const void** block) {
  auto* source = static_cast<RarVolumeSetSource*>(client);
  const std::ptrdiff_t got = source->Read(block);
  if (got < 0) archive_set_error(a, EIO, "%s", source->FailureText().c_str());
  return got;
}

la_int64_t SkipVolumes(archive* a, void* client, la_int64_t request) {
  auto* source = static_cast<RarVolumeSetSource*>(client);
  const std::int64_t skipped = source->Skip(request);
  if (skipped < 0) archive_set_error(a, EIO, "%s", source->FailureText().c_str());
  return skipped < 0 ? ARCHIVE_FATAL : skipped;
}

// The library return code for an error text of the reader (below).
int ErrorCodeOf(const std::string& message, int fallback);

// An LZH file read with one zero byte after its end. The byte is the archive's end
// mark, which some writers leave out (and a cut may take): the lha reader decodes a
// member's last bits only with a byte after them, and without one would give up on a
// last member that is whole. After a whole archive the byte is never read.
class LhaEndMarkSource {
 public:
  explicit LhaEndMarkSource(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)), buffer_(kBlockSize) {}
  ~LhaEndMarkSource() {
    if (fd_ >= 0) close(fd_);
  }
  LhaEndMarkSource(const LhaEndMarkSource&) = delete;
  LhaEndMarkSource& operator=(const LhaEndMarkSource&) = delete;
  bool Opened() const { return fd_ >= 0; }

  la_ssize_t Read(archive* a, const void** block) {
    *block = buffer_.data();
    ssize_t got;
    do {
      got = read(fd_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      archive_set_error(a, errno, "Cannot read the archive");
      return ARCHIVE_FATAL;
    }
    if (got == 0 && !mark_given_) {
      mark_given_ = true;
      buffer_[0] = 0;
      return 1;
    }
    return got;
  }
  la_int64_t Skip(la_int64_t request) {
    const off_t from = lseek(fd_, 0, SEEK_CUR);
    const off_t end = lseek(fd_, 0, SEEK_END);
    if (from < 0 || end < 0) return 0;
    const off_t to = std::min<off_t>(end, from + request);
    if (lseek(fd_, to, SEEK_SET) < 0) return 0;
    return to - from;
  }

 private:
  int fd_;
  std::vector<char> buffer_;
  bool mark_given_ = false;
};

la_ssize_t ReadLha(archive* a, void* client, const void** block) {
  return static_cast<LhaEndMarkSource*>(client)->Read(a, block);
}

la_int64_t SkipLha(archive*, void* client, la_int64_t request) {
  return static_cast<LhaEndMarkSource*>(client)->Skip(request);
}

// An open reader positioned before its first header. For the tar library a lone
// gzip, bzip2 or compress file is read as one member. A gzip file is inflated here
// rather than by libarchive's filter, which does not check the gzip CRC: one pass
// over the file both unpacks and checks it.
class ArchiveReader {
 public:
  ArchiveReader(ArchiveKind kind, const std::string& path)
      : kind_(kind), path_(path),
        gzip_(kind == ArchiveKind::kTar && GzipInflatingSource::LooksLikeGzip(path)) {}

  // False when the file is not an archive of the kind.
  bool Open() {
    if (kind_ == ArchiveKind::kTar && HasForgedCpioNameSize(path_)) return false;
    // Without a format that knows the data, opening fails already.
    const bool may_be_lone = kind_ == ArchiveKind::kTar && !NamesATarball(path_);
    if (!OpenWith(false)) {
      NoteDamage();
      return may_be_lone && OpenRaw();
    }
    first_result_ = archive_read_next_header(reader_.get(), &first_);
    if (first_result_ == ARCHIVE_EOF && archive_format(reader_.get()) == 0) return false;
    if (first_result_ < ARCHIVE_WARN) {
      NoteDamage();
      return may_be_lone && OpenRaw();
    }
    return true;
  }
  // After Open failed: the code of the damage that hid the first member, or 0 when
  // the file is not an archive of the kind at all.
  int Damage() const { return raw_ ? 0 : damage_; }

  // A lone gzip, bzip2 or compress file: one member. Data that no filter unpacks is
  // not taken for one.
  bool OpenRaw() {
    if (!OpenWith(true) || (!gzip_ && archive_filter_count(reader_.get()) < 2)) return false;
    raw_ = true;
    first_taken_ = false;
    first_result_ = archive_read_next_header(reader_.get(), &first_);
    return first_result_ >= ARCHIVE_WARN;
  }

  // ARCHIVE_OK / ARCHIVE_WARN with an entry, ARCHIVE_EOF, or a failure.
  int Next(archive_entry** entry) {
    if (!first_taken_) {
      first_taken_ = true;
      *entry = first_;
      return first_result_;
    }
    return archive_read_next_header(reader_.get(), entry);
  }

  std::string Name(archive_entry* entry) const {
    if (raw_) return RawMemberName(path_);
    const char* name = archive_entry_pathname(entry);
    return name ? NormalizeMemberName(name) : std::string();
  }

  archive* Get() const { return reader_.get(); }
  bool Raw() const { return raw_; }
  // A tarball inside a compressed stream (which the tar reader does not read to its end).
  bool CompressedTarball() const {
    return kind_ == ArchiveKind::kTar && !raw_ &&
           (gzip_ || archive_filter_count(reader_.get()) > 1);
  }
  // Whether the stream's own check value must be read for: compressed tarballs and lone
  // compressed files.
  bool StreamToCheck() const { return raw_ || CompressedTarball(); }
  // The outermost compression, an ARCHIVE_FILTER_ code.
  int Filter() const { return gzip_ ? ARCHIVE_FILTER_GZIP : archive_filter_code(reader_.get(), 0); }
  // Whether the stream is checked as it is read (a gzip file): then
  // FinishCheckedStream tells about the whole stream without reading the file again.
  bool ChecksAsItReads() const { return gzip_; }
  // Reads the rest of a stream checked as it is read, past where the tar reader
  // stopped: true when every check value in it held.
  bool FinishCheckedStream() { return source_ && source_->Finish(); }
  // What went wrong in a stream checked as it is read, in words.
  std::string CheckedStreamFailure() const { return source_ ? source_->FailureText() : ""; }

 private:
  bool OpenWith(bool raw) {
    reader_.reset(archive_read_new());
    source_.reset();
    volumes_.reset();
    lha_.reset();
    if (!reader_) return false;
    EnableFormats(kind_, reader_.get(), raw);
    if (kind_ == ArchiveKind::kRar) {
      // The whole volume set, so that a member that goes on in the next volume is read
      // through to its end, from whichever volume the set was opened.
      std::vector<std::string> volumes = RarVolumes(path_);
      if (volumes.size() > 1) {
        volumes_ = std::make_unique<RarVolumeSetSource>(std::move(volumes));
        if (!volumes_->Open()) return false;
        return archive_read_open2(reader_.get(), volumes_.get(), nullptr, ReadVolumes,
                                  SkipVolumes, nullptr) == ARCHIVE_OK;
      }
    }
    if (gzip_) {
      source_ = std::make_unique<GzipInflatingSource>(path_);
      if (!source_->Open()) return false;
      return archive_read_open(reader_.get(), source_.get(), nullptr, ReadInflated, nullptr) ==
             ARCHIVE_OK;
    }
    if (kind_ == ArchiveKind::kLha) {
      lha_ = std::make_unique<LhaEndMarkSource>(path_);
      if (!lha_->Opened()) return false;
      return archive_read_open2(reader_.get(), lha_.get(), nullptr, ReadLha, SkipLha, nullptr) ==
             ARCHIVE_OK;
    }
    return archive_read_open_filename(reader_.get(), path_.c_str(), kBlockSize) == ARCHIVE_OK;
  }

  // A compressed stream that breaks off or fails its check before the first header
  // is whole is a damaged archive, not some other kind of file.
  void NoteDamage() {
    const char* text = reader_ ? archive_error_string(reader_.get()) : nullptr;
    std::string message = text ? text : "";
    // Too little inflated for the tar reader to know its format: the gzip
    // stream's own failure says why.
    if (source_ && ErrorCodeOf(source_->FailureText(), 0) != 0) message = source_->FailureText();
    const bool compressed = gzip_ || message.find("bzip2") != std::string::npos ||
                            message.find("gzip") != std::string::npos ||
                            message.find("compress") != std::string::npos;
    const int code = ErrorCodeOf(message, 0);
    if (compressed && (code == kArcErrorEndOfFile || code == kArcErrorCrc)) damage_ = code;
  }

  ArchiveKind kind_;
  std::string path_;
  bool gzip_;
  // Before the reader: the reader reads from it up to its own end.
  std::unique_ptr<GzipInflatingSource> source_;
  // The same for a RAR volume set.
  std::unique_ptr<RarVolumeSetSource> volumes_;
  // The same for an LZH file.
  std::unique_ptr<LhaEndMarkSource> lha_;
  Reader reader_;
  archive_entry* first_ = nullptr;
  int first_result_ = ARCHIVE_FATAL;
  bool first_taken_ = false;
  bool raw_ = false;
  int damage_ = 0;
};

// Finds the members whose stored name a NUL cuts short, from their headers' own
// bytes: every LZH member, and the tar members with pax or GNU headers before their
// own (a plain ustar name ends at a NUL by its layout). A compressed tarball's
// headers are read by a second pass over its unpacked stream, begun only when such
// a member comes.
class NulCutNames {
 public:
  NulCutNames(ArchiveKind kind, const std::string& path, bool compressed)
      : kind_(kind), stream_(path, compressed) {}

  bool Cuts(const ArchiveReader& reader) {
    if (reader.Raw()) return false;
    const la_int64_t at = archive_read_header_position(reader.Get());
    if (at < 0) return false;
    const StreamBytes bytes = [this](std::uint64_t offset, std::size_t count, std::string& out) {
      return stream_.Read(offset, count, out);
    };
    switch (kind_) {
      case ArchiveKind::kLha:
        return LhaNameCutByNul(bytes, static_cast<std::uint64_t>(at));
      case ArchiveKind::kTar: {
        // Only a tar member with headers before its own (pax records, a GNU long
        // name) can store a name longer than the reader gave: the reader has
        // consumed them and the member's own header by now. (Not cpio or ar.)
        if ((archive_format(reader.Get()) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_TAR) {
          return false;
        }
        const la_int64_t after = archive_filter_bytes(reader.Get(), 0);
        if (after < 0 || after - at <= 512) return false;
        return TarNameCutByNul(bytes, static_cast<std::uint64_t>(at));
      }
      default:
        return false;
    }
  }

 private:
  ArchiveKind kind_;
  UnpackedStream stream_;
};

// Whether a compressed stream reads back whole to its very end, through libarchive's
// filters. The tar reader stops at the tarball's end marker, before the stream's own
// check value (the bzip2 CRC) is reached, so damage that the tarball's fields cannot
// show passed unseen. A gzip file never comes here: it is checked as it is read.
bool StreamWhole(const std::string& path) {
  Reader reader(archive_read_new());
  if (!reader) return false;
  archive_read_support_filter_all(reader.get());
  archive_read_support_format_raw(reader.get());
  if (archive_read_open_filename(reader.get(), path.c_str(), kBlockSize) != ARCHIVE_OK) {
    return false;
  }
  archive_entry* entry = nullptr;
  if (archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK) return false;
  for (;;) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(reader.get(), &block, &size, &offset);
    if (r == ARCHIVE_EOF) return true;
    if (r != ARCHIVE_OK) return false;
  }
}

// The return code for a reader's error text.
int ErrorCodeOf(const std::string& message, int fallback) {
  auto has = [&message](const char* part) { return message.find(part) != std::string::npos; };
  if (has("ncrypt") || has("assphrase") || has("assword")) return kArcErrorPassword;
  if (has("nsupported") || has("not supported")) return kArcErrorMethod;
  if (has("runcated") || has("remature end") || has("nexpected end") || has("EOF")) {
    return kArcErrorEndOfFile;
  }
  if (has("CRC") || has("checksum")) return kArcErrorCrc;
  return fallback;
}

int ErrorCode(archive* a, int fallback) {
  const char* text = a ? archive_error_string(a) : nullptr;
  return ErrorCodeOf(text ? text : "", fallback);
}

// 0 when the compressed stream under the reader is whole to its very end, else the
// return code for what is wrong with it. A stream checked as it is read is read on
// from where the tar reader stopped; any other is read again from the start.
int StreamEndError(ArchiveReader& reader, const std::string& path) {
  if (!reader.ChecksAsItReads()) return StreamWhole(path) ? 0 : kArcErrorCrc;
  return reader.FinishCheckedStream() ? 0 : ErrorCodeOf(reader.CheckedStreamFailure(), kArcErrorCrc);
}

bool IsFolderEntry(archive_entry* entry, const std::string& name) {
  return archive_entry_filetype(entry) == AE_IFDIR || (!name.empty() && name.back() == '/');
}

// A header that carries no name at all.
bool Nameless(archive_entry* entry) {
  const char* name = archive_entry_pathname(entry);
  return !name || !*name;
}

std::int64_t EntryTime(archive_entry* entry) {
  return archive_entry_mtime_is_set(entry) ? archive_entry_mtime(entry) : 0;
}

std::string MethodText(archive* a) {
  const char* name = archive_format_name(a);
  std::string text = name ? name : "";
  return text.substr(0, 7);
}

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

// Reads an entry's data into a file descriptor (or nowhere).
bool CopyData(archive* a, archive_entry* entry, int fd, std::uint64_t& written,
              int& error_code, DataCheck check = {}) {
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
        if (lseek(fd, offset, SEEK_SET) < 0) {
          error_code = kArcErrorCannotWrite;
          return false;
        }
        sparse = true;
      }
      const char* p = static_cast<const char*>(block);
      size_t left = size;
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
  }
  if (!sparse_map.Complete()) {
    error_code = kArcErrorHeaderBroken;
    return false;
  }
  if (!check.Holds()) {
    error_code = kArcErrorCrc;
    return false;
  }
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

// Where members land. Members of one folder come together, so a folder's path is
// checked through the sanitiser (links included) once and each member's own name is
// joined to it; the file itself is opened without following a link and an existing
// one is replaced by rename, never written through.
class TargetPaths {
 public:
  explicit TargetPaths(std::string folder) : folder_(std::move(folder)) {}

  std::string For(const std::string& name, bool use_paths) {
    if (!use_paths) return SafeExtractName(folder_, name);
    const std::string relative = SanitizeMemberPath(name);
    if (relative.empty()) return SafeExtractPath(folder_, name);
    const size_t slash = relative.rfind(PathDelim);
    const std::string dir = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    if (!known_ || dir != dir_) {
      known_ = false;
      dir_path_ = SafeExtractPath(folder_, dir);
      dir_ = dir;
      known_ = true;
    }
    return JoinPath(dir_path_, slash == std::string::npos ? relative : relative.substr(slash + 1));
  }
  // After a link was made the folders must be checked again.
  void Forget() { known_ = false; }

 private:
  std::string folder_;
  bool known_ = false;
  std::string dir_;
  std::string dir_path_;
};

// Writes plain files through libarchive's disk writer with its secure-extraction
// checks on top of the sanitiser: no ".." and no symlink on the way (below the target,
// see TargetFolderScope; the target itself is resolved to its real path, so that links
// above it never count). A free name is written in place; an existing file is replaced
// only once its new content is complete, by a temp file beside it renamed over the
// name.
class SecureDiskWriter {
 public:
  SecureDiskWriter() : disk_(archive_write_disk_new()) {
    if (disk_) {
      archive_write_disk_set_options(
          disk_.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                           ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);
    }
  }

  // Copies the entry's data to target. False with error set when it failed;
  // stream_broken tells that the archive itself could not be read on, and
  // SystemError() what the system said when a file could not be written.
  bool Write(archive* reader, archive_entry* entry, const std::string& target,
             std::uint64_t& written, int& error, bool& stream_broken, DataCheck check = {}) {
    system_error_ = 0;
    if (!disk_) {
      error = kArcErrorNotEnoughMemory;
      return false;
    }
    struct stat existing;
    const bool in_place = lstat(target.c_str(), &existing) != 0;
    if (!in_place && S_ISDIR(existing.st_mode)) {
      error = kArcErrorCannotWrite;
      system_error_ = EISDIR;
      return false;
    }
    std::string path = target;
    if (!in_place) {
      const size_t slash = target.rfind('/');
      path = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
             ".quarno-part-" + RandomSuffix();
    }
    archive_entry_copy_pathname(entry, path.c_str());
    // A hard link that carries its data is written as a file of its own.
    archive_entry_copy_hardlink(entry, nullptr);
    archive_entry_set_filetype(entry, AE_IFREG);
    const mode_t perm = archive_entry_perm(entry) & 0777;
    archive_entry_set_perm(entry, perm == 0 ? 0644 : perm);
    if (archive_write_header(disk_.get(), entry) < ARCHIVE_WARN) {
      error = DiskError();
      return false;
    }
    bool ok = true;
    SparseCheck sparse_map(entry);
    const la_int64_t expected = archive_entry_size_is_set(entry) && !sparse_map.Sparse()
                                    ? archive_entry_size(entry)
                                    : -1;
    for (;;) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      const int r = archive_read_data_block(reader, &block, &size, &offset);
      if (r == ARCHIVE_EOF) break;
      // A warning here is a failed check value: the file is not kept, and an old
      // file under the name stays as it was. The archive can still be read on.
      if (r == ARCHIVE_WARN) {
        error = ErrorCode(reader, kArcErrorCrc);
        ok = false;
        break;
      }
      if (r < ARCHIVE_WARN) {
        error = ErrorCode(reader, kArcErrorCrc);
        stream_broken = true;
        ok = false;
        break;
      }
      if (!sparse_map.Accept(offset, size)) {
        error = kArcErrorHeaderBroken;
        ok = false;
        break;
      }
      check.Add(block, size);
      // Anything short of the whole block is a failure: the disk writer takes a
      // write the system refused (a full disk) as a warning, and would pad the
      // file to its full length with zeros at the end.
      if (archive_write_data_block(disk_.get(), block, size, offset) != ARCHIVE_OK) {
        error = kArcErrorCannotWrite;
        system_error_ = DiskErrno();
        ok = false;
        break;
      }
      written += size;
    }
    if (ok && !sparse_map.Complete()) {
      error = kArcErrorHeaderBroken;
      ok = false;
    }
    if (ok && !check.Holds()) {
      error = kArcErrorCrc;
      ok = false;
    }
    // Data that ends before the size its header gives (a volume set with its last
    // volumes missing) would be padded with zeros by the disk writer.
    if (ok && expected >= 0 && written != static_cast<std::uint64_t>(expected)) {
      error = kArcErrorEndOfFile;
      ok = false;
    }
    if (archive_write_finish_entry(disk_.get()) < ARCHIVE_WARN && ok) {
      error = kArcErrorCannotWrite;
      system_error_ = DiskErrno();
      ok = false;
    }
    if (ok && !in_place && rename(path.c_str(), target.c_str()) != 0) {
      error = kArcErrorCannotWrite;
      system_error_ = errno;
      ok = false;
    }
    // The file made here goes again; an old one under the name is untouched.
    if (!ok) unlink(path.c_str());
    return ok;
  }
  // Why the last Write could not write its file, as the system said; 0 when it
  // did not say.
  int SystemError() const { return system_error_; }

 private:
  int DiskErrno() const {
    const int number = archive_errno(disk_.get());
    return number > 0 ? number : EIO;
  }
  int DiskError() {
    system_error_ = archive_errno(disk_.get()) > 0 ? archive_errno(disk_.get()) : 0;
    const char* text = archive_error_string(disk_.get());
    const std::string message = text ? text : "";
    return message.find("symlink") != std::string::npos || message.find("..") != std::string::npos
               ? kArcErrorFileName
               : kArcErrorCannotWrite;
  }

  struct DiskDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
  };
  std::unique_ptr<archive, DiskDeleter> disk_;
  int system_error_ = 0;
};

// The target as the current folder for the length of one extraction, so that the
// disk writer's link checks walk the folders below the target only (as for a tool
// run inside it), not every folder above it once per file; the folder before is
// restored afterwards. Paths below the target are then given relative to it.
class TargetFolderScope {
 public:
  explicit TargetFolderScope(const std::string& folder)
      : prefix_(folder.ends_with('/') ? folder : folder + '/') {
    saved_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Without a way back the current folder stays as it is.
    entered_ = saved_ >= 0 && chdir(folder.c_str()) == 0;
  }
  ~TargetFolderScope() {
    if (entered_ && fchdir(saved_) != 0) {
      // The folder we came from is gone; nothing better can be done.
    }
    if (saved_ >= 0) close(saved_);
  }
  TargetFolderScope(const TargetFolderScope&) = delete;
  TargetFolderScope& operator=(const TargetFolderScope&) = delete;

  // The path as the disk writer takes it.
  std::string ForDisk(const std::string& path) const {
    if (entered_ && path.size() > prefix_.size() && path.compare(0, prefix_.size(), prefix_) == 0) {
      return path.substr(prefix_.size());
    }
    return path;
  }

 private:
  std::string prefix_;
  int saved_ = -1;
  bool entered_ = false;
};

// The folder with every link in it resolved (the user chose it; links below it are
// what the checks are about). The folder as given when it cannot be resolved.
std::string RealFolder(const std::string& folder) {
  char* resolved = realpath(folder.c_str(), nullptr);
  if (!resolved) return folder;
  std::string result = resolved;
  free(resolved);
  return result;
}

}  // namespace

namespace {

// Writes the data of the member `linked` (the one a hard link shares its data with) to
// target, read from the archive afresh; 0 or an error code.
int WriteLinkedData(ArchiveKind kind, const std::string& path, const std::string& linked,
                    const std::string& target, SecureDiskWriter& disk) {
  ArchiveReader reader(kind, path);
  if (!reader.Open()) return kArcErrorNotArchive;
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = reader.Next(&entry);
    if (r == ARCHIVE_EOF) return kArcErrorFileNotExist;
    if (r < ARCHIVE_WARN) return ErrorCode(reader.Get(), kArcErrorHeaderBroken);
    const mode_t type = archive_entry_filetype(entry);
    if (reader.Name(entry) != linked || (type != AE_IFREG && type != 0)) continue;
    if (archive_entry_hardlink(entry) && archive_entry_size(entry) <= 0) continue;
    if (archive_entry_is_encrypted(entry)) return kArcErrorPassword;
    std::uint64_t written = 0;
    int error = 0;
    bool stream_broken = false;
    return disk.Write(reader.Get(), entry, target, written, error, stream_broken,
                      CheckValues(kind, path).For(linked))
               ? 0
               : error;
  }
}

}  // namespace

// The stored names of the members, for a selection that may hold masks.
static std::vector<std::string> MemberNames(ArchiveKind kind, const std::string& path) {
  Listing listing;
  std::vector<std::string> names;
  if (ListArchive(kind, path, listing)) {
    for (const MemberInfo& member : listing.members) names.push_back(member.name);
  }
  return names;
}

// ---- listing -------------------------------------------------------------------------------

namespace {

// An LHA archive whose members were all deleted is its end marker alone, a single
// zero byte; libarchive does not take it for an archive.
bool IsEmptyLhaArchive(ArchiveKind kind, const std::string& path) {
  if (kind != ArchiveKind::kLha || FileSize(path) != 1) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char byte = 1;
  const bool zero = read(fd, &byte, 1) == 1 && byte == 0;
  close(fd);
  return zero;
}

}  // namespace

bool ListArchive(ArchiveKind kind, const std::string& path, Listing& listing) {
  const Utf8Names utf8_names;
  if (!FileExists(path)) return false;
  if (IsEmptyLhaArchive(kind, path)) return true;
  ArchiveReader reader(kind, path);
  if (!reader.Open()) {
    // Damaged before the first member: an archive that lists nothing and says why.
    if (!reader.Damage()) return false;
    listing.error_after = reader.Damage();
    return true;
  }
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = reader.Next(&entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      listing.error_after = ErrorCode(reader.Get(), kArcErrorHeaderBroken);
      break;
    }
    MemberInfo member;
    member.name = reader.Name(entry);
    if (member.name.empty()) continue;
    if (IsFolderEntry(entry, member.name) && member.name.back() != '/') member.name += '/';
    member.size = archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0
                      ? static_cast<std::uint64_t>(archive_entry_size(entry))
                      : 0;
    member.dos_date_time = static_cast<std::uint32_t>(UnixTimeToDosDateTime(EntryTime(entry)));
    member.encrypted = archive_entry_is_encrypted(entry) != 0;
    member.method = MethodText(reader.Get());
    if (reader.Raw()) {
      // A lone compressed file tells its size only by being read.
      std::uint64_t size = 0;
      int error = 0;
      if (!CopyData(reader.Get(), entry, -1, size, error)) {
        listing.error_after = error;
        break;
      }
      member.size = size;
      member.packed_size = static_cast<std::uint64_t>(std::max<std::int64_t>(0, FileSize(path)));
    }
    listing.members.push_back(std::move(member));
  }
  return true;
}

// ---- extraction --------------------------------------------------------------------------------

namespace {

// Whether a member's target is one of the files to keep, by what it leads to.
bool IsKeptFile(const std::string& target, const std::vector<FileIdentity>& keep) {
  if (keep.empty()) return false;
  struct stat info;
  if (stat(target.c_str(), &info) != 0) return false;
  for (const FileIdentity& file : keep) {
    if (file.device == info.st_dev && file.inode == info.st_ino) return true;
  }
  return false;
}

}  // namespace

int ExtractArchive(ArchiveKind kind, const std::string& path, const std::string& folder_in,
                   bool use_paths, const std::vector<std::string>& selection,
                   std::vector<MemberFailure>* failures, const std::vector<FileIdentity>& keep) {
  const Utf8Names utf8_names;
  if (!FileExists(path)) return kArcErrorArchiveNotFound;
  if (IsEmptyLhaArchive(kind, path)) {
    for (const std::string& name : selection) {
      if (failures) failures->push_back({name, kArcErrorFileNotExist});
    }
    return selection.empty() ? 0 : kArcErrorFileNotExist;
  }
  ArchiveReader reader(kind, path);
  if (!reader.Open()) {
    if (!reader.Damage()) return kArcErrorNotArchive;
    // Not even the first member's header can be read: it is named by its place.
    const bool all = selection.empty();
    if (failures && all) failures->push_back({"(the first member)", reader.Damage(), 0});
    return reader.Damage();
  }
  const std::string given = folder_in.empty() ? std::string(".") : folder_in;
  if (!DirectoryExists(given) && !ForceDirectories(given)) return kArcErrorMakeDirectory;
  const std::string folder = RealFolder(given);
  SecureDiskWriter disk;
  const TargetFolderScope scope(folder);
  int result = 0;
  std::string name;  // the member in hand, named when it fails
  auto note = [&](int code, int system_error = 0) {
    if (result == 0) result = code;
    if (failures && !name.empty()) failures->push_back({name, code, system_error});
  };
  const MemberSelection selected(selection, [&] { return MemberNames(kind, path); });
  // A lone compressed file is one member: it is checked whole before it is written, so
  // that a damaged one never replaces a file. A gzip file is checked as it is written
  // instead: the member's file is kept only when the stream ended whole.
  if (reader.Raw() && !reader.ChecksAsItReads() && !StreamWhole(path)) {
    name = RawMemberName(path);
    if (selected.Selects(name)) note(kArcErrorCrc);
    SendEnd();
    return result;
  }
  std::string last_folder;  // made already: members of one folder come together
  int index = 0;            // the member's place in the archive, from 1
  std::set<std::string> written_here;  // files this run wrote, by target path
  std::vector<std::string> written_members;  // their members, in the stream's order
  bool reached_end = false;
  const CheckValues check_values(kind, path);
  std::set<std::string> met;  // members the reader gave
  TargetPaths paths(folder);
  std::string previous;  // the last member read, to place damage in a header
  NulCutNames nul_cut(kind, path, reader.Filter() != ARCHIVE_FILTER_NONE);
  for (;;) {
    archive_entry* entry = nullptr;
    name.clear();
    const int r = reader.Next(&entry);
    if (r == ARCHIVE_EOF) {
      reached_end = true;
      break;
    }
    if (r < ARCHIVE_WARN) {
      // The header itself is damaged: the member is named by its place.
      if (selected.Empty()) {
        name = previous.empty() ? "(the first member)" : "(the member after " + previous + ")";
      }
      note(ErrorCode(reader.Get(), kArcErrorHeaderBroken));
      break;
    }
    name = reader.Name(entry);
    if (!name.empty()) previous = name;
    met.insert(name);
    ++index;
    if (name.empty()) {
      // Nothing can be written for a member without a name; it is told, by its place.
      // ("./", the folder of the archive itself, is no member to write.)
      if (selected.Empty() && !reader.Raw() && Nameless(entry)) {
        name = "(member " + std::to_string(index) + " has no name)";
        note(kArcErrorFileName);
      }
      continue;
    }
    if (!selected.Selects(name)) continue;
    // The reader gave the name up to a NUL in it: that member would be written
    // under another name. Refused, named as far as it goes.
    if (nul_cut.Cuts(reader)) {
      note(kArcErrorNulInName);
      continue;
    }
    try {
      if (IsFolderEntry(entry, name)) {
        if (use_paths) ForceDirectories(SafeExtractPath(folder, name));
        continue;
      }
      const mode_t type = archive_entry_filetype(entry);
      const char* hardlink = archive_entry_hardlink(entry);
      const bool plain_file =
          (type == AE_IFREG || type == 0) && !(hardlink && archive_entry_size(entry) <= 0);
      // Only plain files are written without following a link (see TargetPaths);
      // everything else has its whole path checked.
      const std::string target =
          plain_file ? paths.For(name, use_paths)
                     : (use_paths ? SafeExtractPath(folder, name) : SafeExtractName(folder, name));
      if (IsKeptFile(target, keep)) {
        note(kArcErrorKeptFile);
        continue;
      }
      if (type == AE_IFLNK) {
        const char* link = archive_entry_symlink(entry);
        if (link && LinkTextTooLong(link)) {
          note(kArcErrorLinkTooLong);
          continue;
        }
        // Links that point out of the target are not made; nothing else is written.
        if (!use_paths || !link || !LinkResolvesInside(folder, target, link)) {
          note(kArcErrorFileName);
          continue;
        }
        ForceDirectories(ExtractFilePath(target));
        unlink(target.c_str());
        if (symlink(link, target.c_str()) != 0) note(kArcErrorCannotWrite, errno);
        paths.Forget();
        continue;
      }
      if (hardlink && archive_entry_size(entry) <= 0) {
        // A hard link is written as a copy of the data it shares: from the file this
        // run wrote for the member it links to, else from that member in the archive.
        const std::string linked = NormalizeMemberName(hardlink);
        const std::string source =
            use_paths ? SafeExtractPath(folder, linked) : SafeExtractName(folder, linked);
        if (source == target) continue;
        if (!ForceDirectories(ExtractFileDir(target))) {
          note(kArcErrorMakeDirectory, errno);
          continue;
        }
        int system_error = 0;
        int code = 0;
        if (written_here.count(source) != 0) {
          errno = 0;
          if (!CopyFile(source, target, false)) {
            code = kArcErrorCannotWrite;
            system_error = errno;
          }
        } else {
          code = WriteLinkedData(kind, path, linked, scope.ForDisk(target), disk);
          system_error = disk.SystemError();
        }
        if (code != 0) {
          note(code, system_error);
        } else {
          written_here.insert(target);
        }
        continue;
      }
      // Devices, fifos and sockets are never made; each is named as refused.
      if (type != AE_IFREG && type != 0) {
        note(kArcErrorSpecialFile);
        continue;
      }
      if (archive_entry_is_encrypted(entry)) {
        note(kArcErrorPassword);
        continue;
      }
      const std::string parent = ExtractFileDir(target);
      if (parent != last_folder) {
        if (!ForceDirectories(parent)) {
          note(kArcErrorMakeDirectory, errno);
          continue;
        }
        last_folder = parent;
      }
      const std::uint64_t size =
          archive_entry_size(entry) > 0 ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
      if (ProgressSays(kArcStateBegin, name, target, size, 0)) {
        note(kArcErrorUserCancel);
        break;
      }
      std::uint64_t written = 0;
      int error = 0;
      bool stream_broken = false;
      const bool ok = disk.Write(reader.Get(), entry, scope.ForDisk(target), written, error,
                                 stream_broken, check_values.For(name));
      if (!ok) {
        note(error, disk.SystemError());
        // After a read error the archive cannot be followed further.
        if (stream_broken) break;
        continue;
      }
      written_here.insert(target);
      written_members.push_back(name);
      if (ProgressSays(kArcStateProgress, name, target, size, written)) {
        note(kArcErrorUserCancel);
        break;
      }
    } catch (const EUnsafePath&) {
      note(kArcErrorFileName);
    } catch (const Exception&) {
      note(kArcErrorCannotWrite);
    }
  }
  // A member continued from a volume missing before the one opened is passed over by
  // the reader: it was asked for (all members, or by name) and never written.
  if (result != kArcErrorUserCancel) {
    for (const std::string& cut_off : check_values.CutOff()) {
      if (met.count(cut_off) || !selected.Selects(cut_off)) continue;
      name = cut_off;
      note(kArcErrorEndOfFile);
    }
  }
  // The members came out as the stream gave them; only its end tells whether it was
  // whole. When it was not, the damage the reader let through lies in a member written
  // from it, and which one cannot be told: each is named, none is taken back.
  if (reached_end && result != kArcErrorUserCancel && reader.CompressedTarball()) {
    if (const int code = StreamEndError(reader, path); code != 0) {
      name.clear();
      if (written_members.empty()) note(code);
      for (const std::string& member : written_members) {
        name = member;
        note(code);
      }
    }
  }
  // A member asked for by name and never met was not extracted: that is no success,
  // whether it is missing or the archive broke off before it.
  if (result != kArcErrorUserCancel) {
    for (const std::string& missing : selected.NotFound()) {
      name = missing;
      note(kArcErrorFileNotExist);
    }
  }
  SendEnd();
  return result;
}

int CheckArchive(ArchiveKind kind, const std::string& path) {
  const Utf8Names utf8_names;
  if (!FileExists(path)) return 0;
  if (IsEmptyLhaArchive(kind, path)) return 1;
  ArchiveReader reader(kind, path);
  if (!reader.Open()) return 0;
  const CheckValues check_values(kind, path);
  // A set with a volume missing is not sound, whatever of it can be read.
  if (!check_values.CutOff().empty()) return 0;
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = reader.Next(&entry);
    if (r == ARCHIVE_EOF) {
      return !reader.StreamToCheck() || StreamEndError(reader, path) == 0 ? 1 : 0;
    }
    if (r < ARCHIVE_WARN) return 0;
    if (archive_entry_is_encrypted(entry)) return 0;
    // A member without a name cannot be extracted: the archive is not sound.
    if (!reader.Raw() && Nameless(entry)) return 0;
    // Folders, links and devices carry no data to check (the RAR 5 reader refuses to
    // be asked for a folder's data).
    const mode_t type = archive_entry_filetype(entry);
    if (!reader.Raw() && type != AE_IFREG && type != 0) continue;
    if (archive_entry_hardlink(entry) && archive_entry_size(entry) <= 0) continue;
    std::uint64_t size = 0;
    int error = 0;
    if (!CopyData(reader.Get(), entry, -1, size, error, check_values.For(reader.Name(entry)))) {
      return 0;
    }
    if (archive_entry_size_is_set(entry) && archive_entry_filetype(entry) == AE_IFREG &&
        !archive_entry_hardlink(entry) &&
        static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_entry_size(entry))) != size &&
        !archive_entry_sparse_count(entry)) {
      return 0;
    }
  }
}

int ExtractToMemory(ArchiveKind kind, const std::string& path, const std::string& member,
                    unsigned char* buffer, std::uint32_t size, std::uint32_t* written) {
  const Utf8Names utf8_names;
  if (written) *written = 0;
  if (!FileExists(path)) return kArcErrorArchiveNotFound;
  ArchiveReader reader(kind, path);
  if (!reader.Open()) return kArcErrorNotArchive;
  const std::string wanted = NormalizeMemberName(member);
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = reader.Next(&entry);
    if (r == ARCHIVE_EOF) return kArcErrorFileNotExist;
    if (r < ARCHIVE_WARN) return ErrorCode(reader.Get(), kArcErrorHeaderBroken);
    if (reader.Name(entry) != wanted) continue;
    if (archive_entry_is_encrypted(entry)) return kArcErrorPassword;
    std::uint32_t total = 0;
    for (;;) {
      const la_ssize_t n = archive_read_data(reader.Get(), buffer ? buffer + total : nullptr,
                                             buffer ? size - total : 0);
      if (n < 0) return ErrorCode(reader.Get(), kArcErrorCrc);
      if (n == 0) break;
      total += static_cast<std::uint32_t>(n);
      if (total >= size) break;
    }
    if (written) *written = total;
    return 0;
  }
}

int TarArchiveType(const std::string& path) {
  const Utf8Names utf8_names;
  if (!FileExists(path)) return 0;
  ArchiveReader reader(ArchiveKind::kTar, path);
  if (!reader.Open()) return 0;
  archive* a = reader.Get();
  const int format = archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
  const bool tar = format == ARCHIVE_FORMAT_TAR;
  if (!tar && !reader.Raw()) return 0;
  switch (reader.Filter()) {
    case ARCHIVE_FILTER_NONE: return tar ? kTarTypePlain : 0;
    case ARCHIVE_FILTER_GZIP: return tar ? kTarTypeGzipTar : kTarTypeGzip;
    case ARCHIVE_FILTER_COMPRESS: return tar ? kTarTypeCompressTar : kTarTypeCompress;
    case ARCHIVE_FILTER_BZIP2: return tar ? kTarTypeBzip2Tar : kTarTypeBzip2;
    default: return 0;
  }
}

// ---- writing tarballs ---------------------------------------------------------------------------

namespace {

struct WriterDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};
using Writer = std::unique_ptr<archive, WriterDeleter>;

bool WriteAll(archive* writer, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const la_ssize_t n = archive_write_data(writer, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string StoredName(const std::string& file, bool use_paths) {
  std::string name = NormalizeMemberName(file);
  if (!use_paths) {
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
  }
  while (!name.empty() && name[0] == '/') name.erase(0, 1);
  return name;
}

}  // namespace

int WriteTar(const TarWriteRequest& request, int* system_error) {
  const Utf8Names utf8_names;
  if (system_error) *system_error = 0;
  const std::string& path = request.archive;
  if (path.empty()) return kArcErrorArchiveNotFound;
  const bool exists = FileExists(path) && FileSize(path) > 0;
  std::unique_ptr<ArchiveReader> old;
  if (exists) {
    old = std::make_unique<ArchiveReader>(ArchiveKind::kTar, path);
    // Never replace a file we cannot read as a tarball.
    if (!old->Open() || old->Raw()) return kArcErrorNotArchive;
  } else if (!request.remove.empty()) {
    return kArcErrorArchiveNotFound;
  }

  const MemberSelection removed(request.remove, [&] { return MemberNames(ArchiveKind::kTar, path); });
  std::set<std::string> replaced;
  for (const std::string& file : request.add) replaced.insert(StoredName(file, request.use_paths));

  const std::string folder = ExtractFileDir(ExpandFileName(path));
  std::string temp;
  const int fd = CreateTempBeside(folder + "/" + ExtractFileName(path), temp, 0644);
  if (fd < 0) {
    if (system_error) *system_error = errno;
    return kArcErrorTempOpen;
  }
  Writer writer;
  // cause: what the system said, when it said something.
  auto fail = [&](int code, int cause = 0) {
    if (system_error) *system_error = cause;
    // The writer goes first: freeing it flushes into the descriptor.
    writer.reset();
    close(fd);
    unlink(temp.c_str());
    return code;
  };
  // The writer's own error number: a full disk when it could not write its blocks.
  auto writer_errno = [&] {
    const int number = writer ? archive_errno(writer.get()) : 0;
    return number > 0 ? number : 0;
  };

  writer.reset(archive_write_new());
  archive* w = writer.get();
  if (!w) return fail(kArcErrorNotEnoughMemory);
  archive_write_set_format_pax_restricted(w);
  // Names are the file system's bytes; they are stored as they are, whatever the
  // locale of the program. The charset record that says so is left out when every
  // name is plain ASCII: other tar readers warn about it on every member.
  bool plain_names = true;
  auto note = [&](const std::string& name) {
    for (char c : name) plain_names = plain_names && static_cast<unsigned char>(c) < 0x80;
  };
  for (const std::string& name : replaced) note(name);
  for (const std::string& file : request.add) note(file);
  if (exists) {
    for (const std::string& name : MemberNames(ArchiveKind::kTar, path)) note(name);
  }
  if (!plain_names) archive_write_set_format_option(w, "pax", "hdrcharset", "BINARY");
  std::string level_option;
  if (request.compression == TarCompression::kGzip) {
    archive_write_add_filter_gzip(w);
    if (request.level >= 1 && request.level <= 9) {
      level_option = "gzip:compression-level=" + std::to_string(request.level);
    }
  } else if (request.compression == TarCompression::kBzip2) {
    archive_write_add_filter_bzip2(w);
    if (request.level >= 1 && request.level <= 9) {
      level_option = "bzip2:compression-level=" + std::to_string(request.level);
    }
  }
  if (!level_option.empty()) archive_write_set_options(w, level_option.c_str());
  archive_write_set_bytes_in_last_block(w, 1);
  if (archive_write_open_fd(w, fd) != ARCHIVE_OK) return fail(kArcErrorTempOpen, writer_errno());

  std::vector<char> buffer(kBlockSize);
  if (old) {
    for (;;) {
      archive_entry* entry = nullptr;
      const int r = old->Next(&entry);
      if (r == ARCHIVE_EOF) {
        // Nothing of a damaged stream goes into the new tarball.
        if (old->ChecksAsItReads() && !old->FinishCheckedStream()) return fail(kArcErrorCrc);
        break;
      }
      if (r < ARCHIVE_WARN) return fail(ErrorCode(old->Get(), kArcErrorHeaderBroken));
      const std::string name = old->Name(entry);
      if (replaced.count(name) != 0 || (!removed.Empty() && removed.Selects(name))) {
        continue;
      }
      if (archive_write_header(w, entry) != ARCHIVE_OK) {
        return fail(kArcErrorCannotWrite, writer_errno());
      }
      for (;;) {
        const la_ssize_t n = archive_read_data(old->Get(), buffer.data(), buffer.size());
        if (n < 0) return fail(ErrorCode(old->Get(), kArcErrorCrc));
        if (n == 0) break;
        if (!WriteAll(w, buffer.data(), static_cast<size_t>(n))) {
          return fail(kArcErrorCannotWrite, writer_errno());
        }
      }
    }
  }

  for (const std::string& file : request.add) {
    const std::string source =
        request.base_folder.empty() || file[0] == '/' ? file : JoinPath(request.base_folder, file);
    struct stat info;
    if (StatLongPath(source, info) != 0 || !S_ISREG(info.st_mode)) return fail(kArcErrorFileNotExist);
    const std::string name = StoredName(file, request.use_paths);
    if (name.empty()) return fail(kArcErrorFileName);
    if (ProgressSays(kArcStateBegin, source, name, static_cast<std::uint64_t>(info.st_size), 0)) {
      return fail(kArcErrorUserCancel);
    }
    const int in = OpenLongPath(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(kArcErrorCannotRead, errno);
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                   archive_entry_free);
    archive_entry_copy_stat(entry.get(), &info);
    archive_entry_copy_pathname(entry.get(), name.c_str());
    archive_entry_set_uname(entry.get(), "");
    archive_entry_set_gname(entry.get(), "");
    if (archive_write_header(w, entry.get()) != ARCHIVE_OK) {
      close(in);
      return fail(kArcErrorCannotWrite, writer_errno());
    }
    std::int64_t left = info.st_size;
    while (left > 0) {
      const ssize_t n = read(in, buffer.data(), static_cast<size_t>(std::min<std::int64_t>(
                                                    left, static_cast<std::int64_t>(buffer.size()))));
      if (n <= 0) {
        const int cause = n < 0 ? errno : 0;
        close(in);
        return fail(kArcErrorCannotRead, cause);
      }
      if (!WriteAll(w, buffer.data(), static_cast<size_t>(n))) {
        close(in);
        return fail(kArcErrorCannotWrite, writer_errno());
      }
      left -= n;
    }
    close(in);
  }
  if (archive_write_close(w) != ARCHIVE_OK) return fail(kArcErrorCannotWrite, writer_errno());
  if (fsync(fd) != 0) return fail(kArcErrorCannotWrite, errno);
  if (close(fd) != 0) {
    if (system_error) *system_error = errno;
    unlink(temp.c_str());
    return kArcErrorCannotWrite;
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    if (system_error) *system_error = errno;
    unlink(temp.c_str());
    return kArcErrorCannotWrite;
  }
  SendEnd();
  return 0;
}

}  // namespace quarno::arclib
