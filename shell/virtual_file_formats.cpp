/*
 * Carries files as data instead of paths: a descriptor block names them, and a separate request
 * per file index fetches the contents. Names are held as fixed-size 8-bit descriptors and
 * converted to or from the wide layout at the block. Contents move in two ways: one class reads
 * the files into memory during ReadFrom, the other only notes that contents are on offer, or hands
 * out a stream when asked for one. TVirtualFileStreamDataFormat joins names with on-demand
 * contents and has data only when both are there.
 */
#include "shell/virtual_file_formats.hpp"

#include <algorithm>
#include <cstring>

#include "platform/ole/clipboard_formats.hpp"
#include "platform/ole/file_name_map.hpp"
#include "shell/text_formats.hpp"

namespace quarno {
namespace {

constexpr const char* kTextScrapName = "Text scrap.txt";

// Low byte first: 02 01 00 00 gives 258. The top byte is cast before the shift because a value of
// 128 or more would run into the sign bit of int.
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::string DescriptorName(const TFileDescriptor& descriptor) {
  const char* name = reinterpret_cast<const char*>(descriptor.data() + kDescriptorNameOffset);
  // strnlen stops at the end of the field, so a name that fills it without a terminator is not
  // read past.
  return std::string(name, strnlen(name, kDescriptorNameLength));
}

TFileDescriptor DescriptorOfName(const std::string& name) {
  TFileDescriptor descriptor{};
  // One byte is held back so that the zero-filled array keeps a terminator; longer names are cut.
  const std::size_t length = std::min(name.size(), kDescriptorNameLength - 1);
  std::memcpy(descriptor.data() + kDescriptorNameOffset, name.data(), length);
  return descriptor;
}

// ---- file group descriptor -------------------------------------------------------

std::uint16_t TFileGroupDescriptorClipboardFormat::GetClipboardFormat() {
  return ole::RegisterClipboardFormat(wide_ ? "FileGroupDescriptorW" : "FileGroupDescriptor");
}

std::uint32_t TFileGroupDescriptorClipboardFormat::Count() const {
  return Block.size() < 4 ? 0 : Le32(Block.data());
}

std::vector<TFileDescriptor> TFileGroupDescriptorClipboardFormat::Descriptors() const {
  std::vector<TFileDescriptor> out;
  const std::uint32_t count = Count();
  for (std::uint32_t i = 0; i < count; ++i) {
    // The block is a 4-byte count followed by equal records, so record i starts at 4 + i *
    // RecordSize(). The loop relies on the count matching the block's length, as TakeBytes and
    // SetDescriptors leave it.
    const std::uint8_t* record = Block.data() + 4 + i * RecordSize();
    TFileDescriptor descriptor{};
    std::memcpy(descriptor.data(), record, kDescriptorNameOffset);
    if (wide_) {
      std::u16string name;
      for (std::size_t c = 0; c < kDescriptorNameLength; ++c) {
        const std::uint8_t* unit = record + kDescriptorNameOffset + 2 * c;
        const char16_t ch = static_cast<char16_t>(unit[0] | (unit[1] << 8));
        if (ch == 0) break;
        name += ch;
      }
      // UTF-8 may need more bytes than the name had units, so the copy is capped and leaves the
      // last byte zero.
      const std::string utf8 = ole::Utf16ToUtf8(name);
      std::memcpy(descriptor.data() + kDescriptorNameOffset, utf8.data(),
                  std::min(utf8.size(), kDescriptorNameLength - 1));
    } else {
      std::memcpy(descriptor.data() + kDescriptorNameOffset, record + kDescriptorNameOffset, kDescriptorNameLength);
    }
    out.push_back(descriptor);
  }
  return out;
}

void TFileGroupDescriptorClipboardFormat::SetDescriptors(const std::vector<TFileDescriptor>& descriptors) {
  const std::uint32_t count = static_cast<std::uint32_t>(descriptors.size());
  // The zero fill supplies the terminators and the unused part of each name.
  Block.assign(4 + count * RecordSize(), 0);
  for (int i = 0; i < 4; ++i) Block[i] = static_cast<std::uint8_t>(count >> (8 * i));
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t* record = Block.data() + 4 + i * RecordSize();
    std::memcpy(record, descriptors[i].data(), kDescriptorNameOffset);
    if (wide_) {
      std::u16string name = ole::Utf8ToUtf16(DescriptorName(descriptors[i]));
      if (name.size() > kDescriptorNameLength - 1) name.resize(kDescriptorNameLength - 1);
      for (std::size_t c = 0; c < name.size(); ++c) {
        // Low byte first, whatever the host's order: U+20AC is stored as AC 20.
        record[kDescriptorNameOffset + 2 * c] = static_cast<std::uint8_t>(name[c]);
        record[kDescriptorNameOffset + 2 * c + 1] = static_cast<std::uint8_t>(name[c] >> 8);
      }
    } else {
      std::memcpy(record + kDescriptorNameOffset, descriptors[i].data() + kDescriptorNameOffset,
                  kDescriptorNameLength);
    }
  }
}

bool TFileGroupDescriptorClipboardFormat::TakeBytes(const std::uint8_t* bytes, std::size_t size) {
  // The block may come from another program: its count must agree with its size.
  if (size < 4 || (size - 4) / RecordSize() != Le32(bytes)) return false;
  Block.assign(bytes, bytes + 4 + Le32(bytes) * RecordSize());
  return true;
}

bool TFileGroupDescriptorClipboardFormat::PutBytes(std::uint8_t* buffer, std::size_t size) const {
  // Spare room of less than one record is accepted and left unwritten.
  if (size < 4 || (size - 4) / RecordSize() != Count() || size < Block.size()) return false;
  std::memcpy(buffer, Block.data(), Block.size());
  return true;
}

bool TFileGroupDescriptorClipboardFormat::Assign(TCustomDataFormat& from) {
  if (dynamic_cast<TTextDataFormat*>(&from)) {
    SetDescriptors({DescriptorOfName(kTextScrapName)});
    return true;
  }
  if (auto* files = dynamic_cast<TVirtualFileStreamDataFormat*>(&from)) {
    if (files->Descriptors().empty()) return false;
    SetDescriptors(files->Descriptors());
    return true;
  }
  return false;
}

bool TFileGroupDescriptorClipboardFormat::AssignTo(TCustomDataFormat& to) {
  auto* files = dynamic_cast<TVirtualFileStreamDataFormat*>(&to);
  if (files) files->SetDescriptors(Descriptors());
  return files != nullptr;
}

// ---- file contents as streams ------------------------------------------------------

std::uint16_t TFileContentsStreamClipboardFormat::GetClipboardFormat() {
  return ole::RegisterClipboardFormat(kFileContentsFormat);
}

bool TFileContentsStreamClipboardFormat::ReadFrom(ole::IDataObject& data) {
  Clear();
  std::vector<TFileDescriptor> files;
  // The 8-bit names win when both are offered; the wide ones are asked for only if those are
  // missing or empty.
  for (bool wide : {false, true}) {
    TFileGroupDescriptorClipboardFormat descriptor(wide);
    if (descriptor.ReadFrom(data) && descriptor.HasData()) {
      files = descriptor.Descriptors();
      break;
    }
  }
  for (std::size_t index = 0; index < files.size(); ++index) {
    ole::FORMATETC request = FormatEtc();
    // lindex picks the file in descriptor order, which is what pairs a name with its contents.
    request.lindex = static_cast<std::int32_t>(index);
    ole::STGMEDIUM medium;
    // The first file that fails ends the loop, so Streams matches the leading names without gaps:
    // if the second of three fails, only the first is kept.
    if (data.GetData(request, medium) != ole::S_OK) break;
    std::vector<std::uint8_t> bytes;
    bool ok = false;
    if (medium.tymed == ole::TYMED_ISTREAM && medium.pstm && medium.pstm->Seek(0, 0, nullptr) == ole::S_OK) {
      ok = true;
      std::uint8_t chunk[65536];
      for (;;) {
        std::uint32_t got = 0;
        // Only negative results are failures; the end shows as a read of zero bytes. With full
        // reads, 70000 bytes arrive as 65536, 4464 and 0.
        if (medium.pstm->Read(chunk, sizeof chunk, &got) < 0) {
          ok = false;
          break;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
      }
    }
    // Released before ok is tested, so a failed read gives the medium back too.
    ole::ReleaseStgMedium(medium);
    if (!ok) break;
    Streams.push_back({DescriptorName(files[index]), std::make_shared<ole::MemoryStream>(std::move(bytes))});
  }
  // True tells that files were named, even when Streams holds fewer.
  return !files.empty();
}

bool TFileContentsStreamClipboardFormat::AssignTo(TCustomDataFormat& to) {
  auto* streams = dynamic_cast<TDataStreamDataFormat*>(&to);
  if (!streams) return false;
  streams->SetStreams(std::move(Streams));
  Streams.clear();
  return true;
}

std::uint16_t TFileContentsStreamOnDemandClipboardFormat::GetClipboardFormat() {
  return ole::RegisterClipboardFormat(kFileContentsFormat);
}

bool TFileContentsStreamOnDemandClipboardFormat::EncodeMedium(const ole::FORMATETC& request, ole::STGMEDIUM& medium) {
  // An index of -1 names no single file, so the provider could not tell which contents are wanted.
  if (!OnProvideStream || !(request.tymed & ole::TYMED_ISTREAM) || request.lindex == -1) return false;
  std::shared_ptr<ole::IStream> stream;
  OnProvideStream(request.lindex, stream);
  if (!stream) return false;
  // The provider may hand out a stream that was read before; the rewind lets the receiver start at
  // its beginning.
  stream->Seek(0, 0, nullptr);
  medium.tymed = ole::TYMED_ISTREAM;
  medium.pstm = std::move(stream);
  return true;
}

bool TFileContentsStreamOnDemandClipboardFormat::ReadFrom(ole::IDataObject& data) {
  Clear();
  // Only the offer is recorded; no contents are fetched.
  requested_ = IsOffered(data);
  return requested_;
}

bool TFileContentsStreamOnDemandClipboardFormat::Assign(TCustomDataFormat& from) {
  if (!dynamic_cast<TVirtualFileStreamDataFormat*>(&from)) return false;
  armed_ = true;
  return true;
}

bool TFileContentsStreamOnDemandClipboardFormat::AssignTo(TCustomDataFormat& to) {
  auto* files = dynamic_cast<TVirtualFileStreamDataFormat*>(&to);
  if (files) files->SetContentsOffered(HasData());
  return files != nullptr;
}

// ---- virtual files ----------------------------------------------------------------------

TVirtualFileStreamDataFormat::TVirtualFileStreamDataFormat(TDragDropComponent* owner)
    : TCustomDataFormat(owner, "TVirtualFileStreamDataFormat") {
  auto contents = std::make_unique<TFileContentsStreamOnDemandClipboardFormat>();
  // Taken before the move, since AddFormat receives the ownership; this pointer is borrowed to
  // reach OnProvideStream later.
  contents_ = contents.get();
  AddFormat(std::move(contents));
  AddFormat(std::make_unique<TFileGroupDescriptorClipboardFormat>(false));
}

void TVirtualFileStreamDataFormat::SetDescriptors(std::vector<TFileDescriptor> descriptors) {
  NotifyChanging();
  descriptors_ = std::move(descriptors);
}

std::vector<std::string> TVirtualFileStreamDataFormat::FileNames() const {
  std::vector<std::string> names;
  for (const TFileDescriptor& descriptor : descriptors_) names.push_back(DescriptorName(descriptor));
  return names;
}

void TVirtualFileStreamDataFormat::SetFileNames(const std::vector<std::string>& names) {
  std::vector<TFileDescriptor> descriptors;
  for (const std::string& name : names) descriptors.push_back(DescriptorOfName(name));
  SetDescriptors(std::move(descriptors));
}

void TVirtualFileStreamDataFormat::SetOnProvideStream(
    TFileContentsStreamOnDemandClipboardFormat::TProvideStream provide) {
  NotifyChanging();
  contents_->OnProvideStream = std::move(provide);
}

void TVirtualFileStreamDataFormat::Clear() {
  NotifyChanging();
  descriptors_.clear();
  // OnProvideStream stays set, so after Clear it is the empty descriptor list that makes HasData
  // false.
  contents_offered_ = false;
}

bool TVirtualFileStreamDataFormat::ContentsAvailable() const {
  return contents_offered_ || static_cast<bool>(contents_->OnProvideStream);
}

bool TVirtualFileStreamDataFormat::HasData() const { return !descriptors_.empty() && ContentsAvailable(); }

void RegisterVirtualFileFormats(TDataFormatMap& map) {
  // Only the stream reader is mapped here; the TVirtualFileStreamDataFormat constructor adds its
  // own formats directly.
  map.Add("TDataStreamDataFormat", "TFileContentsStreamClipboardFormat",
          [] { return std::make_unique<TFileContentsStreamClipboardFormat>(); }, 0, kDirGet,
          kUsageSource | kUsageTarget);
}

}  // namespace quarno
