/*
 * Reads and writes the directory at the tail of an archive and derives display names and texts
 * from its records. Load takes the directory offset from the last four bytes, then reads records
 * forward through a buffered reader until the end tag. Store lays out the same fields from the
 * stream's current position, so whatever precedes the directory has to be written first. The
 * source of type names is one function shared by the whole process.
 */
#include "formats/blocksort/central_dir.hpp"

#include <algorithm>
#include <cstring>

#include "formats/blocksort/block_format.hpp"
#include "formats/blocksort/blocksort_errors.hpp"
#include "platform/base/date_time.hpp"

namespace quarno {
namespace {

// A function-local static is built on first use, so the source can be set even while other static
// objects are still being initialised.
std::function<std::string(const std::string&)>& TypeNameSource() {
  static std::function<std::string(const std::string&)> source;
  return source;
}

const char kWrongSignature[] = "Wrong Signature. Archive could be corrupted.";
// Longer stored names are taken for damage, not read.
constexpr size_t kMaxStoredName = 65535;

// Reads the directory area through a 64 KiB buffer; running past `end` is the
// archive's damage, not a stream error.
class DirReader {
 public:
  // The stream is positioned only here and each refill reads on from there, so nothing else may
  // move it while the reader is in use.
  DirReader(TStream& file, int64_t start, int64_t end) : file_(file), pos_(start), end_(end) {
    file_.Seek(start, soFromBeginning);
  }
  // A request may straddle refills: with 1 byte left in the buffer, a 4-byte read copies 1,
  // refills, then copies 3.
  void Read(uint8_t* out, size_t n) {
    while (n != 0) {
      if (at_ == filled_) Fill();
      const size_t take = std::min(n, filled_ - at_);
      std::memcpy(out, buffer_ + at_, take);
      at_ += take;
      out += take;
      n -= take;
    }
  }
  uint32_t Read32() {
    uint8_t b[4];
    Read(b, 4);
    return GetLE32(b);
  }

 private:
  void Fill() {
    const int64_t left = end_ - pos_;
    if (left <= 0) throw ESignatureWrong(kWrongSignature);
    // Never asks for more than the directory area holds: 70,000 bytes arrive as 65,536 and then
    // 4,464.
    const int64_t want = std::min<int64_t>(left, sizeof buffer_);
    file_.ReadBuffer(buffer_, want);
    pos_ += want;
    filled_ = static_cast<size_t>(want);
    at_ = 0;
  }

  TStream& file_;
  int64_t pos_;
  int64_t end_;
  uint8_t buffer_[65536];
  size_t filled_ = 0;
  size_t at_ = 0;
};

}  // namespace

void SetMemberTypeNameSource(std::function<std::string(const std::string&)> source) {
  TypeNameSource() = std::move(source);
}

std::string TCentralFileHeader::Folder() const {
  // The separator stays with the folder: "docs\a.txt" splits into "docs\" and "a.txt", and without
  // a separator the folder is empty.
  const size_t cut = FileName.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : FileName.substr(0, cut + 1);
}

std::string TCentralFileHeader::Name() const {
  const size_t cut = FileName.find_last_of("\\/:");
  return cut == std::string::npos ? FileName : FileName.substr(cut + 1);
}

bool TCentralFileHeader::IsWholeSourcePath() const {
  return FileName.empty() || FileName[0] == '\\' || FileName[0] == '/' ||
         (FileName.size() >= 2 && FileName[1] == ':');
}

std::string TCentralFileHeader::MemberName() const {
  return IsWholeSourcePath() ? Name() : FileName;
}

const std::string& TCentralFileHeader::TypeName() {
  // The "?" marks a text not yet worked out. An empty result replaces it too, so a missing source
  // or an undatable value is not tried again.
  if (type_name_ == "?") {
    const auto& source = TypeNameSource();
    type_name_ = source ? source(Name()) : std::string();
  }
  return type_name_;
}

const std::string& TCentralFileHeader::DateText() {
  if (date_text_ == "?") {
    TDateTime value = 0;
    date_text_ = TryFileDateToDateTime(DateTime, value) ? DateTimeToStr(value) : std::string();
  }
  return date_text_;
}

void TCentralDir::Clear() { Headers.clear(); }

void TCentralDir::Load(TStream& file, int64_t file_size) {
  Clear();
  // The smallest archive is 4 bytes of tag plus the 12-byte end record; this also keeps the seek
  // below from going negative.
  if (file_size < static_cast<int64_t>(kSignatureTag.size() + kCentralEndSize))
    throw ESignatureWrong(kWrongSignature);
  uint8_t last[4];
  file.Seek(file_size - 4, soFromBeginning);
  file.ReadBuffer(last, 4);
  // The cast through int32_t keeps the sign, so stored FF FF FF FF becomes -1 rather than
  // 4294967295.
  EndOffset = static_cast<int32_t>(GetLE32(last));
  // A negative offset leaves the directory empty, as it always has.
  if (EndOffset < 0) return;
  // The offset must leave room for the tag before it and an end record after it: in a 100-byte
  // file, 4 to 88 is accepted.
  if (EndOffset < static_cast<int64_t>(kSignatureTag.size()) ||
      EndOffset > file_size - static_cast<int64_t>(kCentralEndSize))
    throw ESignatureWrong(kWrongSignature);

  DirReader in(file, EndOffset, file_size);
  for (;;) {
    uint8_t tag[4];
    in.Read(tag, 4);
    if (TagIs(tag, kCentralEndTag)) {
      BlockSize = in.Read32();
      in.Read32();  // the offset, read above
      return;
    }
    if (!TagIs(tag, kCentralFileTag)) throw ESignatureWrong(kWrongSignature);
    auto header = std::make_unique<TCentralFileHeader>();
    header->PackedSize = in.Read32();
    header->UncompressedSize = in.Read32();
    header->Blocks = in.Read32();
    header->FirstBlockOffset = in.Read32();
    header->DateTime = in.Read32();
    header->Attributes = in.Read32();
    for (;;) {
      uint8_t c;
      in.Read(&c, 1);
      if (c == 0) break;
      // Tested before appending, so a name of exactly 65535 bytes still passes if its zero byte
      // comes next.
      if (header->FileName.size() == kMaxStoredName) throw ESignatureWrong(kWrongSignature);
      header->FileName.push_back(static_cast<char>(c));
    }
    Headers.push_back(std::move(header));
  }
}

void TCentralDir::Store(TStream& file) {
  // Taken before anything is written, because the end record has to point at the first header, not
  // at itself.
  const int64_t offset = file.Position();
  if (offset > kMaxArchiveOffset)
    throw EFormatLimit("The archive would grow past the 2 GB the format can address.");
  std::string out;
  for (const auto& h : Headers) {
    uint8_t fields[28];
    std::memcpy(fields, kCentralFileTag.data(), 4);
    PutLE32(fields + 4, h->PackedSize);
    PutLE32(fields + 8, h->UncompressedSize);
    PutLE32(fields + 12, h->Blocks);
    PutLE32(fields + 16, h->FirstBlockOffset);
    PutLE32(fields + 20, h->DateTime);
    PutLE32(fields + 24, h->Attributes);
    out.append(reinterpret_cast<const char*>(fields), sizeof fields);
    out.append(h->FileName);
    out.push_back('\0');
  }
  uint8_t end[kCentralEndSize];
  std::memcpy(end, kCentralEndTag.data(), 4);
  PutLE32(end + 4, kBlockSize);
  PutLE32(end + 8, static_cast<uint32_t>(offset));
  out.append(reinterpret_cast<const char*>(end), sizeof end);
  // Everything goes out in one write, and the fields below change only once it has succeeded.
  file.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
  EndOffset = offset;
  BlockSize = kBlockSize;
}

}  // namespace quarno
