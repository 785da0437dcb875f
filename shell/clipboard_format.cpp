/*
 * Carries content between storage media and the fields of the clipboard formats. The base class
 * checks the descriptor and settles who releases a medium, and leaves the layout to DecodeMedium
 * and EncodeMedium. Block formats reduce global memory and streams to plain bytes: TakeBytes
 * receives them, while on the way out ByteSize sets the buffer that PutBytes fills. Raw formats
 * skip the bytes and keep a copy of the medium itself.
 */
#include "shell/clipboard_format.hpp"

#include <cstring>
#include <vector>

#include "platform/base/exceptions.hpp"
#include "platform/ole/clipboard_formats.hpp"
#include "shell/data_format.hpp"

namespace quarno {

TClipboardFormat::TClipboardFormat(std::uint32_t tymed) {
  format_etc_.cfFormat = 0;  // asked of GetClipboardFormat on first use
  format_etc_.ptd = nullptr;
  format_etc_.dwAspect = ole::DVASPECT_CONTENT;
  format_etc_.lindex = -1;
  format_etc_.tymed = tymed;
}

TClipboardFormat::TClipboardFormat(const ole::FORMATETC& description) : format_etc_(description) {}

// The number comes from a virtual call, which the base constructor could not direct to the derived
// class, so it waits until here. Zero means not yet known.
const ole::FORMATETC& TClipboardFormat::FormatEtc() {
  if (format_etc_.cfFormat == 0) format_etc_.cfFormat = GetClipboardFormat();
  return format_etc_;
}

// Reached only while the number is still zero, so a class without an override can be given one
// through SetFormatNumber first.
std::uint16_t TClipboardFormat::GetClipboardFormat() {
  throw Exception("Internal error: " + ClassName() + ".GetClipboardFormat needs implementation");
}

std::string TClipboardFormat::GetFormatName() { return ole::GetClipboardFormatName(FormatEtc().cfFormat); }

void TClipboardFormat::SetFormatName(const std::string&) {
  throw Exception(ClassName() + ".ClipboardFormat is read-only");
}

bool TClipboardFormat::IsOffered(ole::IDataObject& data) { return data.QueryGetData(FormatEtc()) == ole::S_OK; }

// The medium types are bit masks and one shared bit is enough: a request for 5 (global memory 1 or
// stream 4) meets a format that has only 1.
bool TClipboardFormat::Matches(const ole::FORMATETC& request) {
  const ole::FORMATETC& own = FormatEtc();
  return request.cfFormat == own.cfFormat && request.ptd == nullptr && request.dwAspect == own.dwAspect &&
         (request.tymed & own.tymed) != 0;
}

bool TClipboardFormat::ReadFrom(ole::IDataObject& data) {
  Clear();
  ole::STGMEDIUM medium;
  if (data.GetData(FormatEtc(), medium) != ole::S_OK) return false;
  // ReadMedium takes over the medium and releases it, so nothing is released here.
  return ReadMedium(medium);
}

bool TClipboardFormat::ReadMedium(ole::STGMEDIUM& medium) {
  Clear();
  // The medium is released right after decoding, whatever the outcome, so a DecodeMedium must copy
  // what it wants to keep.
  bool ok = (medium.tymed & FormatEtc().tymed) != 0 && DecodeMedium(medium);
  ole::ReleaseStgMedium(medium);
  return ok;
}

bool TClipboardFormat::WriteMedium(const ole::FORMATETC& request, ole::STGMEDIUM& medium) {
  // Reset first, so that a refused request hands back an empty medium.
  medium = ole::STGMEDIUM();
  const ole::FORMATETC& own = FormatEtc();
  if (request.cfFormat != own.cfFormat || request.dwAspect != own.dwAspect || !(request.tymed & own.tymed)) {
    return false;
  }
  return EncodeMedium(request, medium);
}

bool TClipboardFormat::WriteTo(ole::IDataObject& data) {
  ole::STGMEDIUM medium;
  // The format's own descriptor serves as the request. A block format names both media in it and
  // therefore goes out as a stream.
  if (!WriteMedium(FormatEtc(), medium)) return false;
  // The last argument gives the medium to the data object on success; after a failure it still
  // belongs to this method, which releases it.
  bool ok = data.SetData(FormatEtc(), medium, true) == ole::S_OK;
  if (!ok) ole::ReleaseStgMedium(medium);
  return ok;
}

// ---- one block of bytes --------------------------------------------------------

TCustomSimpleClipboardFormat::TCustomSimpleClipboardFormat()
    : TClipboardFormat(ole::TYMED_HGLOBAL | ole::TYMED_ISTREAM) {}

bool TCustomSimpleClipboardFormat::DecodeMedium(const ole::STGMEDIUM& medium) {
  if (medium.tymed == ole::TYMED_HGLOBAL && medium.hGlobal) {
    if (medium.hGlobal->empty()) return false;
    return TakeBytes(medium.hGlobal->data(), medium.hGlobal->size());
  }
  if (medium.tymed == ole::TYMED_ISTREAM && medium.pstm) {
    ole::STATSTG stat;
    if (medium.pstm->Stat(stat) != ole::S_OK || stat.cbSize == 0) return false;
    // A stream may claim any size: read what is really there, in pieces.
    if (medium.pstm->Seek(0, 0, nullptr) != ole::S_OK) return false;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    // The claimed size is only an upper limit. With 200000 claimed and 70000 present, full reads
    // bring 65536 and 4464 bytes, the next brings none, and the 70000 are taken.
    while (bytes.size() < stat.cbSize) {
      std::uint32_t want = static_cast<std::uint32_t>(std::min<std::uint64_t>(sizeof chunk, stat.cbSize - bytes.size()));
      std::uint32_t got = 0;
      if (medium.pstm->Read(chunk, want, &got) < 0 || got == 0) break;
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return !bytes.empty() && TakeBytes(bytes.data(), bytes.size());
  }
  return false;
}

bool TCustomSimpleClipboardFormat::EncodeMedium(const ole::FORMATETC& request, ole::STGMEDIUM& medium) {
  std::size_t size = ByteSize();
  if (size < 1) return false;
  // Zero-filled because the text formats copy only their characters and leave the terminator to
  // these zeros.
  std::vector<std::uint8_t> bytes(size, 0);
  if (!PutBytes(bytes.data(), size)) return false;
  if (request.tymed & ole::TYMED_ISTREAM) {
    medium.tymed = ole::TYMED_ISTREAM;
    medium.pstm = std::make_shared<ole::MemoryStream>(std::move(bytes));
    return true;
  }
  if (request.tymed & ole::TYMED_HGLOBAL) {
    medium = ole::GlobalMedium(std::move(bytes));
    return true;
  }
  return false;
}

// When trimming, the bytes "abc", NUL, "xyz" become "abc"; otherwise NULs stay in the text.
bool TCustomStringClipboardFormat::TakeBytes(const std::uint8_t* bytes, std::size_t size) {
  Data.assign(reinterpret_cast<const char*>(bytes), size);
  if (TrimZeroes) {
    std::size_t nul = Data.find('\0');
    if (nul != std::string::npos) Data.resize(nul);
  }
  return true;
}

bool TCustomStringClipboardFormat::PutBytes(std::uint8_t* buffer, std::size_t size) const {
  // One byte more than the text is allowed, for the terminator, which is not written here but
  // expected to be zero in the buffer already.
  if (size > Data.size() + 1) return false;
  std::memcpy(buffer, Data.data(), std::min(size, Data.size()));
  return true;
}

// "abc" needs 4 bytes, and so does "abc" with its own NUL at the end. Empty text still gives 1, so
// it can be encoded.
std::size_t TCustomTextClipboardFormat::ByteSize() const {
  return Data.size() + (!Data.empty() && Data.back() == '\0' ? 0 : 1);
}

bool TCustomWideTextClipboardFormat::TakeBytes(const std::uint8_t* bytes, std::size_t size) {
  // Halving drops an odd last byte: 7 bytes give 3 units. Copying, rather than casting the
  // pointer, puts no alignment demand on the source.
  Data.resize(size / 2);
  std::memcpy(Data.data(), bytes, Data.size() * 2);
  std::size_t nul = Data.find(u'\0');
  if (nul != std::u16string::npos) Data.resize(nul);
  return true;
}

bool TCustomWideTextClipboardFormat::PutBytes(std::uint8_t* buffer, std::size_t size) const {
  if (size > (Data.size() + 1) * 2) return false;
  std::memcpy(buffer, Data.data(), std::min(size, Data.size() * 2));
  return true;
}

// In bytes, not units: "ab" gives 6, empty text 2.
std::size_t TCustomWideTextClipboardFormat::ByteSize() const {
  return Data.size() * 2 + (!Data.empty() && Data.back() == u'\0' ? 0 : 2);
}

bool TCustomDWORDClipboardFormat::TakeBytes(const std::uint8_t* bytes, std::size_t size) {
  if (size < 4) return false;
  // Low byte first on every host: 78 56 34 12 (hex) gives 0x12345678. The cast keeps a top byte of
  // 0x80 or more from being shifted into the sign bit of an int. Bytes after the fourth are
  // ignored.
  Value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  return true;
}

bool TCustomDWORDClipboardFormat::PutBytes(std::uint8_t* buffer, std::size_t size) const {
  if (size != 4) return false;
  for (int i = 0; i < 4; ++i) buffer[i] = static_cast<std::uint8_t>(Value >> (8 * i));
  return true;
}

// ---- raw ---------------------------------------------------------------------------

void TRawClipboardFormat::SetFormatName(const std::string& name) {
  format_etc_.cfFormat = ole::RegisterClipboardFormat(name);
}

bool TRawClipboardFormat::DecodeMedium(const ole::STGMEDIUM& medium) {
  // Clear does nothing in this class, so an earlier medium may still be held and has to go before
  // the copy overwrites it.
  ReleaseMedium();
  return ole::CopyStgMedium(medium, medium_) == ole::S_OK;
}

bool TRawClipboardFormat::EncodeMedium(const ole::FORMATETC&, ole::STGMEDIUM& medium) {
  // Hands out a copy, so the held medium can serve any number of requests.
  return HasData() && ole::CopyStgMedium(medium_, medium) == ole::S_OK;
}

void TRawClipboardFormat::ReleaseMedium() {
  ole::ReleaseStgMedium(medium_);
  medium_ = ole::STGMEDIUM();
}

// Nothing is moved in either direction: the content stays in this format's medium, and the answer
// only says whether the other side is a raw data format.
bool TRawClipboardFormat::Assign(TCustomDataFormat& from) { return dynamic_cast<TRawDataFormat*>(&from); }
bool TRawClipboardFormat::AssignTo(TCustomDataFormat& to) { return dynamic_cast<TRawDataFormat*>(&to); }

}  // namespace quarno
