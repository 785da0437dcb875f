/*
 * Walks its own list of descriptors with a cursor that Next and Skip move forward, stopping at the
 * end.
 */
#include "platform/ole/format_enumerator.hpp"

namespace quarno::ole {

HRESULT FormatEnumerator::Next(std::uint32_t count, FORMATETC* formats, std::uint32_t* fetched) {
  std::uint32_t copied = 0;
  while (copied < count && index_ < formats_.size()) formats[copied++] = formats_[index_++];
  if (fetched) *fetched = copied;
  return copied == count ? S_OK : S_FALSE;
}

HRESULT FormatEnumerator::Skip(std::uint32_t count) {
  // Comparing with what is left, not adding first, keeps a huge count from wrapping the index.
  std::uint32_t left = static_cast<std::uint32_t>(formats_.size()) - index_;
  if (count > left) {
    index_ = static_cast<std::uint32_t>(formats_.size());
    return S_FALSE;
  }
  index_ += count;
  return S_OK;
}

HRESULT FormatEnumerator::Reset() {
  index_ = 0;
  return S_OK;
}

// The copy starts at the current position and then moves independently.
HRESULT FormatEnumerator::Clone(std::shared_ptr<IEnumFORMATETC>& copy) {
  copy = std::make_shared<FormatEnumerator>(formats_, index_);
  return S_OK;
}

}  // namespace quarno::ole
