// Virtual files: files that exist only as data their source hands out. A file
// group descriptor ("FileGroupDescriptor" with 8-bit names, or
// "FileGroupDescriptorW") lists them; "FileContents", asked once per file by
// its index, delivers each one's bytes as a stream.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/data_format.hpp"

namespace quarno {

inline constexpr const char* kFileContentsFormat = "FileContents";

// One file descriptor, 8-bit layout: 72 bytes of flags, class id, sizes,
// attributes and times, then the name in 260 bytes.
inline constexpr std::size_t kFileDescriptorSize = 332;
inline constexpr std::size_t kFileDescriptorWSize = 592;
inline constexpr std::size_t kDescriptorNameOffset = 72;
inline constexpr std::size_t kDescriptorNameLength = 260;
using TFileDescriptor = std::array<std::uint8_t, kFileDescriptorSize>;

// The name of a descriptor, ending at its terminator (or at the field's end).
std::string DescriptorName(const TFileDescriptor& descriptor);
// A zeroed descriptor carrying the name, cut to fit its terminator.
TFileDescriptor DescriptorOfName(const std::string& name);

// A file group descriptor in either width: a 32-bit count, then that many
// records. The block is kept as it came.
class TFileGroupDescriptorClipboardFormat : public TCustomSimpleClipboardFormat {
 public:
  explicit TFileGroupDescriptorClipboardFormat(bool wide) : wide_(wide) {}
  std::string ClassName() const override {
    return wide_ ? "TFileGroupDescritorWClipboardFormat" : "TFileGroupDescritorClipboardFormat";
  }
  std::uint16_t GetClipboardFormat() override;
  std::size_t RecordSize() const { return wide_ ? kFileDescriptorWSize : kFileDescriptorSize; }

  std::vector<std::uint8_t> Block;
  std::uint32_t Count() const;
  // The records in the 8-bit layout (wide names converted).
  std::vector<TFileDescriptor> Descriptors() const;
  void SetDescriptors(const std::vector<TFileDescriptor>& descriptors);

  void Clear() override { Block.clear(); }
  bool HasData() const override { return Count() > 0; }
  // From a text: one descriptor "Text scrap.txt"; from virtual files: theirs.
  bool Assign(TCustomDataFormat& from) override;
  bool AssignTo(TCustomDataFormat& to) override;

 protected:
  // Only a block whose size matches its count is taken.
  bool TakeBytes(const std::uint8_t* bytes, std::size_t size) override;
  bool PutBytes(std::uint8_t* buffer, std::size_t size) const override;
  std::size_t ByteSize() const override { return Block.size(); }

 private:
  bool wide_;
};

// A named stream, as the contents of one virtual file arrive.
struct TNamedStream {
  std::string name;
  std::shared_ptr<ole::MemoryStream> stream;
};

// "FileContents" as streams, every file of the descriptor read in turn.
class TFileContentsStreamClipboardFormat : public TClipboardFormat {
 public:
  TFileContentsStreamClipboardFormat() : TClipboardFormat(ole::TYMED_ISTREAM) {}
  std::string ClassName() const override { return "TFileContentsStreamClipboardFormat"; }
  std::uint16_t GetClipboardFormat() override;

  std::vector<TNamedStream> Streams;
  // Reads the descriptor, then each file's contents until one fails; true
  // when there was any file to read.
  bool ReadFrom(ole::IDataObject& data) override;
  void Clear() override { Streams.clear(); }
  bool HasData() const override { return !Streams.empty(); }
  bool AssignTo(TCustomDataFormat& to) override;
};

// "FileContents" made when a receiver asks for one file: OnProvideStream
// gives the stream of the file at the index.
class TFileContentsStreamOnDemandClipboardFormat : public TClipboardFormat {
 public:
  using TProvideStream = std::function<void(int index, std::shared_ptr<ole::IStream>& stream)>;
  TFileContentsStreamOnDemandClipboardFormat() : TClipboardFormat(ole::TYMED_ISTREAM) {}
  std::string ClassName() const override { return "TFileContentsStreamOnDemandClipboardFormat"; }
  std::uint16_t GetClipboardFormat() override;

  TProvideStream OnProvideStream;
  bool EncodeMedium(const ole::FORMATETC& request, ole::STGMEDIUM& medium) override;
  // Only notes that the data offers contents; they are asked for one by one.
  bool ReadFrom(ole::IDataObject& data) override;
  void Clear() override { requested_ = armed_ = false; }
  bool HasData() const override { return requested_ || armed_; }
  bool Assign(TCustomDataFormat& from) override;
  bool AssignTo(TCustomDataFormat& to) override;

 private:
  bool requested_ = false;
  bool armed_ = false;
};

// The contents of virtual files a target took, one stream per file.
class TDataStreamDataFormat : public TCustomDataFormat {
 public:
  explicit TDataStreamDataFormat(TDragDropComponent* owner) : TCustomDataFormat(owner, "TDataStreamDataFormat") {}
  const std::vector<TNamedStream>& Streams() const { return streams_; }
  void SetStreams(std::vector<TNamedStream> streams) {
    NotifyChanging();
    streams_ = std::move(streams);
  }
  void Clear() override { SetStreams({}); }
  bool HasData() const override { return !streams_.empty(); }

 private:
  std::vector<TNamedStream> streams_;
};

// Virtual files a source offers: their descriptors, and their contents made
// on request. Its two formats are its own, not the map's.
class TVirtualFileStreamDataFormat : public TCustomDataFormat {
 public:
  explicit TVirtualFileStreamDataFormat(TDragDropComponent* owner);

  const std::vector<TFileDescriptor>& Descriptors() const { return descriptors_; }
  void SetDescriptors(std::vector<TFileDescriptor> descriptors);
  // The names of the descriptors; setting them replaces every descriptor by
  // a zeroed one carrying the name.
  std::vector<std::string> FileNames() const;
  void SetFileNames(const std::vector<std::string>& names);
  // Gives the contents of the file at an index when a receiver asks.
  void SetOnProvideStream(TFileContentsStreamOnDemandClipboardFormat::TProvideStream provide);
  // Set when the data read offers contents for the files.
  void SetContentsOffered(bool offered) { contents_offered_ = offered; }

  void Clear() override;
  bool HasData() const override;
  bool IsIncomplete() const override { return !HasData(); }

 private:
  bool ContentsAvailable() const;

  std::vector<TFileDescriptor> descriptors_;
  TFileContentsStreamOnDemandClipboardFormat* contents_;
  bool contents_offered_ = false;
};

void RegisterVirtualFileFormats(TDataFormatMap& map);

}  // namespace quarno
