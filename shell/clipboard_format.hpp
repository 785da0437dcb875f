// Clipboard formats of the drag-and-drop components: one format descriptor
// together with the code that reads its content from a storage medium and
// writes it into one. Each knows the byte layout of exactly one format; the
// data formats (data_format.hpp) own them and convert between them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ole/ole_interfaces.hpp"

namespace quarno {

class TCustomDataFormat;

// Data directions of a clipboard format: offered to GetData callers, and
// taken through SetData.
inline constexpr unsigned kDirGet = 1;
inline constexpr unsigned kDirSet = 2;

class TClipboardFormat {
 public:
  virtual ~TClipboardFormat() = default;
  TClipboardFormat(const TClipboardFormat&) = delete;
  TClipboardFormat& operator=(const TClipboardFormat&) = delete;

  unsigned DataDirections = kDirGet;
  TCustomDataFormat* DataFormat = nullptr;

  // The descriptor, its number filled in on first use.
  const ole::FORMATETC& FormatEtc();
  virtual std::string ClassName() const = 0;

  virtual bool DecodeMedium(const ole::STGMEDIUM& medium) { (void)medium; return false; }
  virtual bool EncodeMedium(const ole::FORMATETC& request, ole::STGMEDIUM& medium) {
    (void)request;
    (void)medium;
    return false;
  }
  // The format number; raises "Internal error: %s.%s needs implementation"
  // for a class without one.
  virtual std::uint16_t GetClipboardFormat();
  void SetFormatNumber(std::uint16_t number) { format_etc_.cfFormat = number; }
  std::string GetFormatName();
  // Raises "%s.ClipboardFormat is read-only" for fixed formats.
  virtual void SetFormatName(const std::string& name);

  bool IsOffered(ole::IDataObject& data);
  // Same number, no target device, same aspect, and a medium in common.
  bool Matches(const ole::FORMATETC& request);
  virtual bool ReadFrom(ole::IDataObject& data);
  // Decodes a medium of a type this format reads; releases it either way.
  bool ReadMedium(ole::STGMEDIUM& medium);
  bool WriteMedium(const ole::FORMATETC& request, ole::STGMEDIUM& medium);
  // Writes the content into the data object through SetData.
  bool WriteTo(ole::IDataObject& data);

  // Fills this format from a data format / a data format from this one.
  virtual bool Assign(TCustomDataFormat& from) { (void)from; return false; }
  virtual bool AssignTo(TCustomDataFormat& to) { (void)to; return false; }
  virtual void Clear() = 0;
  virtual bool HasData() const { return true; }

 protected:
  explicit TClipboardFormat(std::uint32_t tymed);
  explicit TClipboardFormat(const ole::FORMATETC& description);

  ole::FORMATETC format_etc_;
};

// A format whose content is one block of bytes, in global memory or a
// stream.
class TCustomSimpleClipboardFormat : public TClipboardFormat {
 public:
  bool DecodeMedium(const ole::STGMEDIUM& medium) override;
  // A stream when the request takes one, else global memory.
  bool EncodeMedium(const ole::FORMATETC& request, ole::STGMEDIUM& medium) override;

 protected:
  TCustomSimpleClipboardFormat();
  virtual bool TakeBytes(const std::uint8_t* bytes, std::size_t size) = 0;
  // Fills `size` bytes (the ByteSize); false when the content does not fit.
  virtual bool PutBytes(std::uint8_t* buffer, std::size_t size) const = 0;
  virtual std::size_t ByteSize() const = 0;
};

// 8-bit text; with TrimZeroes the text ends at its first NUL.
class TCustomStringClipboardFormat : public TCustomSimpleClipboardFormat {
 public:
  std::string Data;
  void Clear() override { Data.clear(); }
  bool HasData() const override { return !Data.empty(); }

 protected:
  bool TrimZeroes = false;
  bool TakeBytes(const std::uint8_t* bytes, std::size_t size) override;
  bool PutBytes(std::uint8_t* buffer, std::size_t size) const override;
  std::size_t ByteSize() const override { return Data.size(); }
};

// Text written with a terminating NUL (unless it already ends in one).
class TCustomTextClipboardFormat : public TCustomStringClipboardFormat {
 protected:
  TCustomTextClipboardFormat() { TrimZeroes = true; }
  std::size_t ByteSize() const override;
};

// UTF-16 text, NUL-terminated on the way out.
class TCustomWideTextClipboardFormat : public TCustomSimpleClipboardFormat {
 public:
  std::u16string Data;
  void Clear() override { Data.clear(); }
  bool HasData() const override { return !Data.empty(); }

 protected:
  bool TakeBytes(const std::uint8_t* bytes, std::size_t size) override;
  bool PutBytes(std::uint8_t* buffer, std::size_t size) const override;
  std::size_t ByteSize() const override;
};

// One 32-bit value.
class TCustomDWORDClipboardFormat : public TCustomSimpleClipboardFormat {
 public:
  std::uint32_t Value = 0;
  void Clear() override { Value = 0; }

 protected:
  bool TakeBytes(const std::uint8_t* bytes, std::size_t size) override;
  bool PutBytes(std::uint8_t* buffer, std::size_t size) const override;
  std::size_t ByteSize() const override { return 4; }
};

// Any format number, holding the medium as it came: what a drop source
// keeps of formats a target sets that no data format knows.
class TRawClipboardFormat : public TClipboardFormat {
 public:
  explicit TRawClipboardFormat(const ole::FORMATETC& description) : TClipboardFormat(description) {}
  ~TRawClipboardFormat() override { ReleaseMedium(); }
  std::string ClassName() const override { return "TRawClipboardFormat"; }
  std::uint16_t GetClipboardFormat() override { return format_etc_.cfFormat; }
  void SetFormatName(const std::string& name) override;
  bool DecodeMedium(const ole::STGMEDIUM& medium) override;
  bool EncodeMedium(const ole::FORMATETC& request, ole::STGMEDIUM& medium) override;
  void Clear() override {}
  void ReleaseMedium();
  bool HasData() const override { return medium_.tymed != ole::TYMED_NULL; }
  bool Assign(TCustomDataFormat& from) override;
  bool AssignTo(TCustomDataFormat& to) override;

 private:
  ole::STGMEDIUM medium_;
};

}  // namespace quarno
