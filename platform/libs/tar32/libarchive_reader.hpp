// What reading any kind through libarchive shares: the reader positioned before an
// archive's first header (with the sources it reads a gzip file, a RAR volume set and
// an LZH file through), the stream end check of compressed files, error codes for the
// reader's texts and the names members are handed out under.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/libs/tar32/libarchive_backend.hpp"

namespace quarno::arclib {

class DecodedStreamSource;
class GzipInflatingSource;
class RarVolumeSetSource;
namespace lha {
class LhaReadStream;
}

inline constexpr std::size_t kBlockSize = 1 << 16;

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

// The member name of a lone compressed file: the archive's name without the
// compression extension.
std::string RawMemberName(const std::string& path);

// The files of a RAR volume set, first volume first: "x.part1.rar", "x.part2.rar", ...
// (any number of digits, counted from 1) or "x.rar", "x.r00", "x.r01", ... Only the
// file itself when it is no part of such a set.
std::vector<std::string> RarVolumes(const std::string& path);

// The return code for a reader's error text.
int ErrorCodeOf(const std::string& message, int fallback);
int ErrorCode(archive* a, int fallback);

// An open reader positioned before its first header. For the tar library a lone
// gzip, bzip2 or compress file is read as one member. A gzip file is inflated here
// rather than by libarchive's filter, which does not check the gzip CRC: one pass
// over the file both unpacks and checks it.
class ArchiveReader {
 public:
  ArchiveReader(ArchiveKind kind, const std::string& path);
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // False when the file is not an archive of the kind.
  bool Open();
  // After Open failed: the code of the damage that hid the first member, or 0 when
  // the file is not an archive of the kind at all.
  int Damage() const { return raw_ ? 0 : damage_; }

  // A lone gzip, bzip2 or compress file: one member. Data that no filter unpacks is
  // not taken for one.
  bool OpenRaw();

  // ARCHIVE_OK / ARCHIVE_WARN with an entry, ARCHIVE_EOF, or a failure.
  int Next(archive_entry** entry) {
    if (!first_taken_) {
      first_taken_ = true;
      *entry = first_;
      return first_result_;
    }
    return archive_read_next_header(reader_.get(), entry);
  }

  std::string Name(archive_entry* entry) const;
  // Opens the archive again and walks past its first `count` headers without reading
  // their data; false when they cannot be walked again.
  bool ReopenPast(int count);

  // Where a byte the reader was given lies in the file: an LZH file's level-2 headers
  // may be given with more bytes than they have (LhaReadStream).
  std::uint64_t FileOffset(std::uint64_t offset) const;

  archive* Get() const { return reader_.get(); }
  bool Raw() const { return raw_; }
  // A tarball inside a compressed stream (which the tar reader does not read to its end).
  bool CompressedTarball() const;
  // Whether the stream's own check value must be read for: compressed tarballs and lone
  // compressed files.
  bool StreamToCheck() const { return raw_ || CompressedTarball(); }
  // The outermost compression, an ARCHIVE_FILTER_ code.
  int Filter() const;
  bool Gzip() const { return gzip_; }
  // Whether the stream is checked as it is read (a gzip file, a compressed tarball):
  // then FinishCheckedStream tells about the whole stream without reading the file
  // again.
  bool ChecksAsItReads() const { return source_ || decoded_; }
  // Reads the rest of a stream checked as it is read, past where the tar reader
  // stopped: true when every check value in it held.
  bool FinishCheckedStream();
  // What went wrong in a stream checked as it is read, in words.
  std::string CheckedStreamFailure() const;

  // Tells the library's owner how far the file itself has been read; false once the
  // owner asked to stop. The reader's own reads tell it as they go, so a compressed
  // stream walked for its headers (where no member's bytes are handed out) is seen to
  // move and can be stopped; the reader fails from then on, and Stopped says why.
  bool TellReading();
  bool Stopped() const { return stopped_; }
  // For the read callbacks, which are handed the reader.
  GzipInflatingSource* Inflating() const { return source_.get(); }
  DecodedStreamSource* Decoded() const { return decoded_.get(); }

 private:
  bool OpenWith(bool raw);
  // A compressed stream that breaks off or fails its check before the first header
  // is whole is a damaged archive, not some other kind of file.
  void NoteDamage();

  ArchiveKind kind_;
  std::string path_;
  bool gzip_;
  // Before the reader: the reader reads from it up to its own end.
  std::unique_ptr<GzipInflatingSource> source_;
  // The same for any other compressed tarball.
  std::unique_ptr<DecodedStreamSource> decoded_;
  // The same for a RAR volume set.
  std::unique_ptr<RarVolumeSetSource> volumes_;
  // The same for an LZH file (see LhaReadStream).
  std::unique_ptr<lha::LhaReadStream> lha_;
  Reader reader_;
  archive_entry* first_ = nullptr;
  int first_result_ = ARCHIVE_FATAL;
  bool first_taken_ = false;
  bool raw_ = false;
  int damage_ = 0;
  std::int64_t file_size_ = -1;  // taken at the first report
  bool stopped_ = false;
};

// Whether a compressed stream reads back whole to its very end, through libarchive's
// filters. The tar reader stops at the tarball's end marker, before the stream's own
// check value (the bzip2 CRC) is reached, so damage that the tarball's fields cannot
// show passed unseen. Only a lone compressed file other than gzip comes here: the
// others are checked as they are read.
bool StreamWhole(const std::string& path);

// 0 when the compressed stream under the reader is whole to its very end, else the
// return code for what is wrong with it. A stream checked as it is read is read on
// from where the tar reader stopped; a lone compressed file is read again from the
// start.
int StreamEndError(ArchiveReader& reader, const std::string& path);

bool IsFolderEntry(archive_entry* entry, const std::string& name);
// A header that carries no name at all.
bool Nameless(archive_entry* entry);

// The stored names of the members, for a selection that may hold masks.
std::vector<std::string> MemberNames(ArchiveKind kind, const std::string& path);

// An LHA archive whose members were all deleted is its end marker alone, a single
// zero byte; libarchive does not take it for an archive.
bool IsEmptyLhaArchive(ArchiveKind kind, const std::string& path);

}  // namespace quarno::arclib
