// The values and records of the data-object model: result codes, drop
// effects, key-state bits, data directions, format descriptors and storage
// media (a global-memory block or a stream).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quarno::ole {

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
inline constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003);
inline constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064);
inline constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069);
inline constexpr HRESULT DRAGDROP_S_DROP = 0x40100;
inline constexpr HRESULT DRAGDROP_S_CANCEL = 0x40101;
inline constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x40102;
constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }

// Drop effects.
inline constexpr std::uint32_t DROPEFFECT_NONE = 0;
inline constexpr std::uint32_t DROPEFFECT_COPY = 1;
inline constexpr std::uint32_t DROPEFFECT_MOVE = 2;
inline constexpr std::uint32_t DROPEFFECT_LINK = 4;
inline constexpr std::uint32_t DROPEFFECT_SCROLL = 0x80000000;

// Key-state bits of a drag.
inline constexpr std::uint32_t MK_LBUTTON = 1;
inline constexpr std::uint32_t MK_RBUTTON = 2;
inline constexpr std::uint32_t MK_SHIFT = 4;
inline constexpr std::uint32_t MK_CONTROL = 8;
inline constexpr std::uint32_t MK_MBUTTON = 16;
inline constexpr std::uint32_t MK_ALT = 32;

// Data directions, aspects and medium types.
inline constexpr std::uint32_t DATADIR_GET = 1;
inline constexpr std::uint32_t DATADIR_SET = 2;
inline constexpr std::uint32_t DVASPECT_CONTENT = 1;
inline constexpr std::uint32_t TYMED_NULL = 0;
inline constexpr std::uint32_t TYMED_HGLOBAL = 1;
inline constexpr std::uint32_t TYMED_FILE = 2;
inline constexpr std::uint32_t TYMED_ISTREAM = 4;
inline constexpr std::uint32_t TYMED_ISTORAGE = 8;

// Standard clipboard formats.
inline constexpr std::uint16_t CF_TEXT = 1;
inline constexpr std::uint16_t CF_HDROP = 15;

struct FORMATETC {
  std::uint16_t cfFormat = 0;
  void* ptd = nullptr;  // target device: never used here
  std::uint32_t dwAspect = DVASPECT_CONTENT;
  std::int32_t lindex = -1;
  std::uint32_t tymed = TYMED_HGLOBAL;
};

// A global-memory block: its bytes, with their size.
using GlobalMemory = std::vector<std::uint8_t>;

struct STATSTG {
  std::uint64_t cbSize = 0;
};

// A seekable byte stream.
class IStream {
 public:
  virtual ~IStream() = default;
  virtual HRESULT Read(void* buffer, std::uint32_t count, std::uint32_t* read) = 0;
  virtual HRESULT Write(const void* buffer, std::uint32_t count, std::uint32_t* written) = 0;
  // origin 0 start, 1 current, 2 end.
  virtual HRESULT Seek(std::int64_t move, int origin, std::uint64_t* position) = 0;
  virtual HRESULT Stat(STATSTG& stat) = 0;
  // Copies up to `count` bytes from the current position to `target`.
  HRESULT CopyTo(IStream& target, std::uint64_t count, std::uint64_t* read, std::uint64_t* written);
};

class MemoryStream : public IStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  HRESULT Read(void* buffer, std::uint32_t count, std::uint32_t* read) override;
  HRESULT Write(const void* buffer, std::uint32_t count, std::uint32_t* written) override;
  HRESULT Seek(std::int64_t move, int origin, std::uint64_t* position) override;
  HRESULT Stat(STATSTG& stat) override;
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

struct STGMEDIUM {
  std::uint32_t tymed = TYMED_NULL;
  std::shared_ptr<GlobalMemory> hGlobal;
  std::shared_ptr<IStream> pstm;
};

void ReleaseStgMedium(STGMEDIUM& medium);
// A medium of its own: the block is copied, a stream is shared.
HRESULT CopyStgMedium(const STGMEDIUM& from, STGMEDIUM& to);
STGMEDIUM GlobalMedium(GlobalMemory bytes);

}  // namespace quarno::ole
