// Shared pieces of the operations that rewrite a zip archive's bytes themselves
// (self-extractors, spanning, rename): field access, reads and writes that end in a
// numbered EZipKit, the raw central directory, and the new file that replaces an old
// one only once it is complete.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/zip/zip_directory_reader.hpp"
#include "platform/base/little_endian.hpp"
#include "platform/base/streams.hpp"

namespace quarno {

class EZipKit;

namespace zipio {

inline constexpr uint32_t kLocalSignature = 0x04034B50;
inline constexpr uint32_t kCentralSignature = 0x02014B50;
inline constexpr uint32_t kEndSignature = 0x06054B50;
inline constexpr uint32_t kDescriptorSignature = 0x08074B50;  // also the span marker
inline constexpr int64_t kLocalHeaderSize = 30;
inline constexpr int64_t kCentralHeaderSize = 46;
inline constexpr int64_t kEndRecordSize = 22;
inline constexpr int64_t kCopyPiece = 8192;

// Exactly `count` bytes, or EZipKit(error_id).
std::string ReadExact(TStream& in, int64_t count, int error_id);
void WriteExact(TStream& out, const std::string& bytes, int error_id);
// Moves to `position` or raises EZipKit(error_id).
void SeekTo(TStream& in, int64_t position, int error_id);
// Copies `count` bytes in pieces of at most kCopyPiece; a short read raises
// EZipKit(read_error), a failed write EZipKit(write_error).
void CopyBytes(TStream& in, TStream& out, int64_t count, int read_error, int write_error);
// Opens `name` for reading (others may read it too); EZipKit(ZM_InputMissing) when
// it cannot be opened.
std::unique_ptr<TFileStream> OpenInput(const std::string& name);

// One central header as stored (46 bytes behind nothing: signature included), with
// its name, extra field and comment, and the values the rewrites work with.
struct RawCentralEntry {
  std::string Header;  // 46 bytes
  std::string Name;    // bytes as stored
  std::string Extra;
  std::string Comment;
  uint16_t Flags() const { return ReadLe16(Header.data() + 8); }
  uint32_t CompressedSize() const { return ReadLe32(Header.data() + 20); }
  uint16_t DiskStart() const { return ReadLe16(Header.data() + 34); }
  uint32_t LocalOffset() const { return ReadLe32(Header.data() + 42); }
  void SetLocalOffset(uint32_t offset) { WriteLe32(Header.data() + 42, offset); }
  void SetDiskStart(uint16_t disk) { WriteLe16(Header.data() + 34, disk); }
  std::string Bytes() const { return Header + Name + Extra + Comment; }
};

// Gives exactly `count` bytes or raises EZipKit(error_id).
using ZipByteSource = std::function<std::string(int64_t count, int error_id)>;

// Reads one central header, with its name, extra field and comment, from `read`
// (11013, 11015, 11017, 11019, 11022 on short or wrong data).
RawCentralEntry ReadRawCentralEntry(const ZipByteSource& read);
// Reads `count` central headers from the stream's position (errors as above).
std::vector<RawCentralEntry> ReadRawCentralDirectory(TStream& in, uint64_t count);

// The whole of a one-file archive as the rewrites see it. Archives that need zip64
// values are refused (11048): their offsets cannot be moved in 32-bit fields.
struct RawZip {
  ZipDirectory Directory;              // the checked directory (positions, warning)
  std::vector<RawCentralEntry> Central;
  int64_t Delta = 0;  // real position minus stored offset (a stub not counted in)
};
RawZip ReadRawZip(TStream& in);

// The bytes a local entry takes: header, name, extra field (lengths from the local
// header), data (size from the central header) and the data descriptor when flag
// bit 3 is set (16 bytes with its signature, 12 without). `in` is left at the
// header. Raises 11012, 11014 or 11016 for a header that is not there.
struct LocalSpan {
  std::string Header;  // 30 bytes
  std::string Name;
  int64_t ExtraLength = 0;
  int64_t DataLength = 0;
  int64_t DescriptorLength = 0;
  int64_t Total() const {
    return kLocalHeaderSize + static_cast<int64_t>(Name.size()) + ExtraLength + DataLength +
           DescriptorLength;
  }
};
LocalSpan ReadLocalSpan(TStream& in, int64_t position, const RawCentralEntry& central);

// Adds `shift` to a 32-bit offset, refusing (11048) a result that does not fit.
uint32_t MovedOffset(uint64_t offset, int64_t shift);

// A new file in the folder of `final_name`, put in its place only by Commit. The
// destructor deletes it when it was not committed.
class ReplacementFile {
 public:
  // Raises EZipKit(11027) when no name can be made, EZipKit(11009) when the file
  // cannot be opened for writing.
  explicit ReplacementFile(const std::string& final_name);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  TStream& Stream() { return *stream_; }
  const std::string& TempName() const { return temp_name_; }
  // Closes the stream (stamping it with `dos_date` when not -1) and renames the file
  // over the final name. The file keeps the permissions of the one it replaces; a
  // new one gets `new_file_mode` less the umask. False when the rename failed (the
  // temp file is removed).
  bool Commit(int32_t dos_date = -1, unsigned new_file_mode = 0666);
  // Closes and deletes the file.
  void Discard();

 private:
  std::string final_name_;
  std::string temp_name_;
  std::unique_ptr<TFileStream> stream_;
  bool done_ = false;
};

// For the catch (...) around a whole rewrite: reports what was thrown and gives the
// rewrite's result. An EZipKit goes to `report_exception` (-7); running out of memory
// (-8) and any other std::exception (-9, with its text) go to `report_message` as
// ZM_OutOfMemory and ZM_SpanUnknownError. Anything else is thrown on.
int RewriteFailure(const std::function<void(const EZipKit&)>& report_exception,
                   const std::function<void(int id, const std::string& extra)>& report_message);

// True when the two names are the same file on disk (hard links included).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace zipio
}  // namespace quarno
