/*
 * Opens an archive for libarchive through the byte source that suits its kind, and turns failures
 * into the library's error codes. ArchiveReader::Open has OpenWith build the reader and its
 * source, reads the first header ahead, and for a lone compressed file falls back to OpenRaw.
 * While libarchive reads gzip or decoded streams, its callbacks go through TellReading, whose
 * stopped_ flag ends the reading and keeps Open from falling back. StreamEndError tells whether a
 * compressed stream is whole to its end, and the remaining free functions classify messages,
 * entries and files.
 */
#include "platform/libs/tar32/libarchive_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/libs/tar32/decoded_stream_source.hpp"
#include "platform/libs/tar32/gzip_inflating_source.hpp"
#include "platform/libs/tar32/libarchive_member_data.hpp"
#include "platform/libs/tar32/rar_volume_set_source.hpp"
#include "platform/libs/tar32/stored_names.hpp"
#include "platform/libs/unlha32/lha_read_stream.hpp"

namespace quarno::arclib {

namespace {

void EnableFormats(ArchiveKind kind, archive* a, bool raw) {
  archive_read_support_filter_all(a);
  switch (kind) {
    case ArchiveKind::kTar:
      // The raw format takes any stream as one single member, so it is enabled alone and only for
      // OpenRaw's second attempt; beside the real formats it could hide a damaged tarball.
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

// Whether the file's name says it is a compressed tarball (".tgz", ".tar.bz2", ...):
// such a file whose stream holds no tarball is damaged, not a lone compressed file.
bool NamesATarball(const std::string& path) {
  std::string name = ExtractFileName(path);
  std::transform(name.begin(), name.end(), name.begin(), ::tolower);
  for (const char* ext : {".tgz", ".taz", ".tz", ".tbz", ".tb2", ".tbz2", ".tar"}) {
    if (name.ends_with(ext)) return true;
  }
  // Catches the double endings: "backup.tar.gz" loses ".gz" and the stem ends in ".tar", while
  // "notes.gz" leaves "notes" and counts as a lone file.
  const std::string stem = ChangeFileExt(name, "");
  return stem.ends_with(".tar");
}

// The longest member name a cpio header may announce here. The reader asks for the
// whole announced name in one piece before it knows whether the file holds it, so a
// forged size would make it reserve gigabytes; no real name comes near this.
constexpr unsigned long kLongestCpioName = 1 << 20;

// The cast matters because isxdigit is undefined for negative char values, which arbitrary file
// bytes can produce.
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
  // Six bytes of magic and eleven fields of eight digits come before it: 6 + 11 * 8 = 94.
  constexpr size_t kNameSizeAt = 94;   // the name length field
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char magic[6];
  // Only a file that starts with a cpio magic is scanned to its end; others cost one six-byte
  // read.
  const bool is_cpio = std::fread(magic, 1, sizeof magic, file) == sizeof magic &&
                       std::memcmp(magic, "07070", 5) == 0;
  if (!is_cpio) {
    std::fclose(file);
    return false;
  }
  std::rewind(file);
  // At most kHeader - 1 bytes are carried over, so a full kBlockSize read after them still fits.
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
      // Eight hex digits fit an unsigned long even where it has 32 bits. A field of "00100000" is
      // exactly the limit and passes; "00100001" counts as forged.
      forged = std::strtoul(field.c_str(), nullptr, 16) > kLongestCpioName;
    }
    if (forged || got == 0) break;
    // The last 109 bytes have not been tried as a header start yet. Moving them to the front lets
    // a header that straddles two reads be seen in one piece.
    kept = size - at;
    std::memmove(buffer.data(), buffer.data() + at, kept);
  }
  std::fclose(file);
  return forged;
}

constexpr const char* kStoppedText = "Stopped by the user";

// Hands the tar reader a gzip file's inflated data (see GzipInflatingSource).
la_ssize_t ReadInflated(archive* a, void* client, const void** block) {
  auto* reader = static_cast<ArchiveReader*>(client);
  if (!reader->TellReading()) {
    archive_set_error(a, ECANCELED, "%s", kStoppedText);
    return ARCHIVE_FATAL;
  }
  GzipInflatingSource* source = reader->Inflating();
  const std::ptrdiff_t got = source->Read(block);
  if (got < 0) archive_set_error(a, EIO, "%s", source->FailureText());
  return got;
}

// Hands the tar reader a compressed stream's decoded data (see DecodedStreamSource).
la_ssize_t ReadDecoded(archive* a, void* client, const void** block) {
  auto* reader = static_cast<ArchiveReader*>(client);
  if (!reader->TellReading()) {
    archive_set_error(a, ECANCELED, "%s", kStoppedText);
    return ARCHIVE_FATAL;
  }
  DecodedStreamSource* source = reader->Decoded();
  const std::ptrdiff_t got = source->Read(block);
  if (got < 0) archive_set_error(a, EIO, "%s", source->FailureText().c_str());
  return got;
}

// Here the client is the volume source itself, so this path neither reports progress nor hears a
// stop request.
la_ssize_t ReadVolumes(archive* a, void* client, const void** block) {
  auto* source = static_cast<RarVolumeSetSource*>(client);
  const std::ptrdiff_t got = source->Read(block);
  if (got < 0) archive_set_error(a, EIO, "%s", source->FailureText().c_str());
  return got;
}

// Lets libarchive pass over data it does not need without reading it through ReadVolumes; a
// failure must come back as a negative archive code.
la_int64_t SkipVolumes(archive* a, void* client, la_int64_t request) {
  auto* source = static_cast<RarVolumeSetSource*>(client);
  const std::int64_t skipped = source->Skip(request);
  if (skipped < 0) archive_set_error(a, EIO, "%s", source->FailureText().c_str());
  return skipped < 0 ? ARCHIVE_FATAL : skipped;
}

}  // namespace

namespace {

// Any failure becomes ARCHIVE_FATAL, with errno as left by the read giving the error number.
la_ssize_t ReadLha(archive* a, void* client, const void** block) {
  const std::int64_t got = static_cast<lha::LhaReadStream*>(client)->Read(block);
  if (got < 0) {
    archive_set_error(a, errno, "Cannot read the archive");
    return ARCHIVE_FATAL;
  }
  return static_cast<la_ssize_t>(got);
}

la_int64_t SkipLha(archive*, void* client, la_int64_t request) {
  return static_cast<lha::LhaReadStream*>(client)->Skip(request);
}

}  // namespace

// Names the one member of a raw stream after its archive: "notes.txt.gz" gives "notes.txt" and
// "site.tgz" gives "site.tar". Only the extension's comparison ignores case; the rest of the name
// keeps its own.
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

// Lists a volume set in reading order from the name of one of its files, by probing which
// neighbours exist. A path without a ".rar" ending, or one whose set cannot be built, comes back
// alone, so the result is never empty.
std::vector<std::string> RarVolumes(const std::string& path) {
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  if (!lower.ends_with(".rar")) return {path};
  const std::string stem = path.substr(0, path.size() - 4);
  // The search runs on the lowered copy, but names are built from path to keep their case. Both
  // have the same length, so the positions agree.
  const size_t part = lower.rfind(".part", stem.size());
  const std::string digits = part == std::string::npos ? std::string() : stem.substr(part + 5);
  std::vector<std::string> volumes;
  // For "set.part02.rar" digits is "02" and the names tried are "set.part01.rar", "set.part02.rar"
  // and so on. The last test wants ".part" to stand past the folder part of the path.
  if (!digits.empty() && digits.size() <= 6 &&
      digits.find_first_not_of("0123456789") == std::string::npos &&
      part > ExtractFilePath(path).size()) {
    const std::string prefix = path.substr(0, part + 5);
    for (int number = 1;; ++number) {
      std::string text = std::to_string(number);
      // The numbering ends when a number outgrows the digits' width, which also keeps the unsigned
      // subtraction in the padding below from wrapping round.
      if (text.size() > digits.size()) break;
      text.insert(0, digits.size() - text.size(), '0');
      const std::string volume = prefix + text + path.substr(path.size() - 4);
      // The first gap ends the set. If "set.part01.rar" is missing, the list stays empty and the
      // check at the end returns the path alone.
      if (!FileExists(volume)) break;
      volumes.push_back(volume);
    }
  } else {
    volumes.push_back(path);
    const char r = path[path.size() - 3];  // keeps the name's case: ".R00" beside ".RAR"
    // The other naming scheme: "set.rar" is followed by "set.r00", "set.r01" and on until one does
    // not exist.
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

// No libarchive reader exists until Open. Whether the content looks like gzip is settled once
// here, and each later OpenWith relies on that answer to choose the source.
ArchiveReader::ArchiveReader(ArchiveKind kind, const std::string& path)
    : kind_(kind), path_(path),
      gzip_(kind == ArchiveKind::kTar && GzipInflatingSource::LooksLikeGzip(path)) {}

ArchiveReader::~ArchiveReader() = default;

bool ArchiveReader::Open() {
  // This has to come before libarchive sees the file, as the reservation would happen while it
  // reads the header.
  if (kind_ == ArchiveKind::kTar && HasForgedCpioNameSize(path_)) return false;
  // Without a format that knows the data, opening fails already.
  const bool may_be_lone = kind_ == ArchiveKind::kTar && !NamesATarball(path_);
  if (!OpenWith(false)) {
    // Opening already pulls data through the callbacks, so the owner may have stopped it there. A
    // stop is neither damage nor a reason to try the raw format.
    if (stopped_) return false;
    // Must run before OpenRaw, which replaces the reader and with it the error text this looks at.
    NoteDamage();
    return may_be_lone && OpenRaw();
  }
  first_result_ = archive_read_next_header(reader_.get(), &first_);
  // End of data with a format code of 0 means that no format claimed the stream. An empty archive
  // of a recognised format goes on and counts as open.
  if (first_result_ == ARCHIVE_EOF && archive_format(reader_.get()) == 0) return false;
  // libarchive's codes fall with severity, so only failed and fatal results lie below
  // ARCHIVE_WARN; a warning or the end of the archive passes.
  if (first_result_ < ARCHIVE_WARN) {
    if (stopped_) return false;
    NoteDamage();
    return may_be_lone && OpenRaw();
  }
  return true;
}

bool ArchiveReader::OpenRaw() {
  // The filter count includes the plain file layer, so less than 2 means nothing was decompressed
  // and an unknown plain file is refused. Gzip is exempt because its data is inflated before
  // libarchive counts.
  if (!OpenWith(true) || (!gzip_ && archive_filter_count(reader_.get()) < 2)) return false;
  raw_ = true;
  first_taken_ = false;
  first_result_ = archive_read_next_header(reader_.get(), &first_);
  return first_result_ >= ARCHIVE_WARN;
}

// Starts over with a fresh reader and steps over count headers, so that after a count of 3 the
// next header read is the fourth member's. A raw stream has a single member and is refused.
bool ArchiveReader::ReopenPast(int count) {
  if (raw_ || !OpenWith(false)) return false;
  // The header kept from Open belonged to the reader just replaced, so it must not be handed out
  // again.
  first_taken_ = true;
  for (int i = 0; i < count; ++i) {
    archive_entry* entry = nullptr;
    if (archive_read_next_header(reader_.get(), &entry) < ARCHIVE_WARN) return false;
  }
  return true;
}

// A raw stream carries no usable name, so the archive's own file name supplies it. An entry
// without a name gives an empty string.
std::string ArchiveReader::Name(archive_entry* entry) const {
  if (raw_) return RawMemberName(path_);
  const char* name = archive_entry_pathname(entry);
  return name ? NormalizeMemberName(name) : std::string();
}

// For LHA, libarchive's offsets count the bytes of LhaReadStream, which has to translate them;
// with other kinds the offset is returned as it is.
std::uint64_t ArchiveReader::FileOffset(std::uint64_t offset) const {
  return lha_ ? lha_->FileOffset(offset) : offset;
}

// Gzip and decoded streams are unpacked below libarchive and add nothing to its filter count, so
// they are asked about separately.
bool ArchiveReader::CompressedTarball() const {
  return kind_ == ArchiveKind::kTar && !raw_ &&
         (gzip_ || decoded_ || archive_filter_count(reader_.get()) > 1);
}

int ArchiveReader::Filter() const {
  if (gzip_) return ARCHIVE_FILTER_GZIP;
  return decoded_ ? decoded_->Filter() : archive_filter_code(reader_.get(), 0);
}

// Returns true to go on. A stop is remembered in stopped_, so later calls refuse at once without
// asking the owner again.
bool ArchiveReader::TellReading() {
  if (stopped_) return false;
  std::uint64_t read = 0;
  if (source_) {
    read = source_->Consumed();
  } else if (decoded_) {
    read = decoded_->Consumed();
  } else if (reader_) {
    // Index -1 is the filter nearest the file, so this counts bytes as stored, comparable with the
    // file's size.
    const la_int64_t bytes = archive_filter_bytes(reader_.get(), -1);
    read = bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
  }
  // A negative file_size_ means not looked up yet; a failed lookup is kept as 0 and not repeated.
  if (file_size_ < 0) file_size_ = std::max<std::int64_t>(0, FileSize(path_));
  stopped_ = ReadingSays(read, static_cast<std::uint64_t>(file_size_));
  return !stopped_;
}

// False also when neither source is in use, so ChecksAsItReads should be asked first, as
// StreamEndError does.
bool ArchiveReader::FinishCheckedStream() {
  if (source_) return source_->Finish();
  return decoded_ && decoded_->Finish();
}

std::string ArchiveReader::CheckedStreamFailure() const {
  if (source_) return source_->FailureText();
  return decoded_ ? decoded_->FailureText() : "";
}

// Builds the reader and exactly the source it needs, and may be called repeatedly on one object.
// Other methods tell which path is active by which source pointer is set, so a source that is not
// in use must stay null.
bool ArchiveReader::OpenWith(bool raw) {
  // The old reader is freed before the sources are reset because it still holds pointers to them.
  reader_.reset(archive_read_new());
  source_.reset();
  decoded_.reset();
  volumes_.reset();
  lha_.reset();
  if (!reader_) return false;
  EnableFormats(kind_, reader_.get(), raw);
  if (kind_ == ArchiveKind::kRar) {
    // The whole volume set, so that a member that goes on in the next volume is read
    // through to its end, from whichever volume the set was opened.
    std::vector<std::string> volumes = RarVolumes(path_);
    // A single volume needs no joining and goes on to the plain file open at the end.
    if (volumes.size() > 1) {
      volumes_ = std::make_unique<RarVolumeSetSource>(std::move(volumes));
      if (!volumes_->Open()) return false;
      return archive_read_open2(reader_.get(), volumes_.get(), nullptr, ReadVolumes,
                                SkipVolumes, nullptr) == ARCHIVE_OK;
    }
  }
  // Applies to raw opening as well, so a lone gzip file also gets its data from this source.
  if (gzip_) {
    source_ = std::make_unique<GzipInflatingSource>(path_);
    if (!source_->Open()) return false;
    return archive_read_open(reader_.get(), this, nullptr, ReadInflated, nullptr) == ARCHIVE_OK;
  }
  if (kind_ == ArchiveKind::kLha) {
    lha_ = std::make_unique<lha::LhaReadStream>(path_);
    if (!lha_->Opened()) return false;
    return archive_read_open2(reader_.get(), lha_.get(), nullptr, ReadLha, SkipLha, nullptr) ==
           ARCHIVE_OK;
  }
  // A compressed tarball is decoded once, below the reader: the rest of its stream
  // is then read on from there for the check at its end (see DecodedStreamSource).
  if (kind_ == ArchiveKind::kTar && !raw) {
    decoded_ = std::make_unique<DecodedStreamSource>(path_);
    if (decoded_->Open()) {
      return archive_read_open(reader_.get(), this, nullptr, ReadDecoded, nullptr) == ARCHIVE_OK;
    }
    // A stream this source cannot open is left to libarchive's own filters. The pointer is cleared
    // because TellReading, Filter and CompressedTarball take a set decoded_ as the one in use.
    decoded_.reset();
  }
  return archive_read_open_filename(reader_.get(), path_.c_str(), kBlockSize) == ARCHIVE_OK;
}

// Keeps a code in damage_ only for a compressed stream that is cut short or fails its check. With
// "truncated gzip input" the word "gzip" marks it as compressed and "runcated" yields
// kArcErrorEndOfFile; other messages leave damage_ as it was.
void ArchiveReader::NoteDamage() {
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

// Decompresses the file from its start and drops the data, so that the filters meet every check up
// to the end. Only a clean end counts as whole; even a warning fails it.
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

// First letters are left out so that "Truncated" and "truncated" both match. The first match wins,
// so the order matters: "Encryption is not supported" gives kArcErrorPassword, not
// kArcErrorMethod.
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

// Returns 0 for a whole stream. A reader that does not check as it reads costs a second pass over
// the file; otherwise only the rest of the stream is finished. Gzip's failure text can refine the
// code, while other streams report kArcErrorCrc.
int StreamEndError(ArchiveReader& reader, const std::string& path) {
  if (!reader.ChecksAsItReads()) return StreamWhole(path) ? 0 : kArcErrorCrc;
  if (!reader.Gzip()) return reader.FinishCheckedStream() ? 0 : kArcErrorCrc;
  return reader.FinishCheckedStream() ? 0 : ErrorCodeOf(reader.CheckedStreamFailure(), kArcErrorCrc);
}

bool IsFolderEntry(archive_entry* entry, const std::string& name) {
  // An entry typed as a regular file but named "docs/" still counts as a folder. The empty test
  // guards back(), which is undefined on an empty string.
  return archive_entry_filetype(entry) == AE_IFDIR || (!name.empty() && name.back() == '/');
}

bool Nameless(archive_entry* entry) {
  const char* name = archive_entry_pathname(entry);
  return !name || !*name;
}

// A failed listing gives an empty result, the same as an archive without members. Repeated names
// are kept, in listing order.
std::vector<std::string> MemberNames(ArchiveKind kind, const std::string& path) {
  Listing listing;
  std::vector<std::string> names;
  if (ListArchive(kind, path, listing)) {
    for (const MemberInfo& member : listing.members) names.push_back(member.name);
  }
  return names;
}

// An LHA archive ends with a zero byte where the next header would start, so an empty one is that
// byte alone. Kind and size are tested first, and the file is opened only when its single byte
// decides.
bool IsEmptyLhaArchive(ArchiveKind kind, const std::string& path) {
  if (kind != ArchiveKind::kLha || FileSize(path) != 1) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char byte = 1;
  const bool zero = read(fd, &byte, 1) == 1 && byte == 0;
  close(fd);
  return zero;
}

}  // namespace quarno::arclib
