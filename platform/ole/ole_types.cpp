/*
 * Implements the stream copy loop, a stream held in memory, and the helpers that make, copy and
 * clear storage media. The memory stream keeps one position that reading, writing and seeking
 * share. Media hold their block or stream by shared pointer, so clearing one frees the contents
 * only when no other holder remains.
 */
#include "platform/ole/ole_types.hpp"

#include <algorithm>
#include <cstring>

namespace quarno::ole {

// Works in pieces of up to 64 KB. A short read counts as success, and the loop ends at `count` or
// when a read brings nothing. The totals are reported only on success.
HRESULT IStream::CopyTo(IStream& target, std::uint64_t count, std::uint64_t* read,
                        std::uint64_t* written) {
  std::uint64_t total_read = 0, total_written = 0;
  std::uint8_t buffer[65536];
  while (total_read < count) {
    std::uint32_t want = static_cast<std::uint32_t>(std::min<std::uint64_t>(sizeof buffer, count - total_read));
    std::uint32_t got = 0;
    HRESULT hr = Read(buffer, want, &got);
    if (!Succeeded(hr)) return hr;
    if (got == 0) break;
    total_read += got;
    std::uint32_t put = 0;
    hr = target.Write(buffer, got, &put);
    total_written += put;
    if (!Succeeded(hr)) return hr;
  }
  if (read) *read = total_read;
  if (written) *written = total_written;
  return S_OK;
}

HRESULT MemoryStream::Read(void* buffer, std::uint32_t count, std::uint32_t* read) {
  // Seek may leave the position past the end; that reads as nothing left instead of wrapping.
  std::uint64_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, left));
  if (n) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  if (read) *read = n;
  return n == count ? S_OK : S_FALSE;
}

HRESULT MemoryStream::Write(const void* buffer, std::uint32_t count, std::uint32_t* written) {
  // Writing past the end fills the gap with zeros: position 10 in a 4-byte stream zeroes bytes 4
  // to 9.
  if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
  if (count) std::memcpy(bytes_.data() + position_, buffer, count);
  position_ += count;
  if (written) *written = count;
  return S_OK;
}

HRESULT MemoryStream::Seek(std::int64_t move, int origin, std::uint64_t* position) {
  std::int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<std::int64_t>(position_)
                                                    : static_cast<std::int64_t>(bytes_.size());
  // A refused move leaves the position as it was; there is no upper limit.
  if (origin < 0 || origin > 2 || base + move < 0) return E_INVALIDARG;
  position_ = static_cast<std::uint64_t>(base + move);
  if (position) *position = position_;
  return S_OK;
}

HRESULT MemoryStream::Stat(STATSTG& stat) {
  stat.cbSize = bytes_.size();
  return S_OK;
}

void ReleaseStgMedium(STGMEDIUM& medium) { medium = STGMEDIUM(); }

HRESULT CopyStgMedium(const STGMEDIUM& from, STGMEDIUM& to) {
  // `to` is cleared before `from` is read, so they must be different objects.
  to = STGMEDIUM();
  to.tymed = from.tymed;
  if (from.tymed == TYMED_HGLOBAL) {
    if (!from.hGlobal) return E_INVALIDARG;
    to.hGlobal = std::make_shared<GlobalMemory>(*from.hGlobal);
  } else if (from.tymed == TYMED_ISTREAM) {
    // Both media then share one stream, position included.
    to.pstm = from.pstm;
  } else if (from.tymed != TYMED_NULL) {
    return DV_E_TYMED;
  }
  return S_OK;
}

STGMEDIUM GlobalMedium(GlobalMemory bytes) {
  STGMEDIUM medium;
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = std::make_shared<GlobalMemory>(std::move(bytes));
  return medium;
}

}  // namespace quarno::ole
