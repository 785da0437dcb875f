// An enumerator over a fixed list of format descriptors.
#pragma once

#include <memory>
#include <vector>

#include "platform/ole/ole_interfaces.hpp"

namespace quarno::ole {

class FormatEnumerator : public IEnumFORMATETC {
 public:
  explicit FormatEnumerator(std::vector<FORMATETC> formats, std::uint32_t index = 0)
      : formats_(std::move(formats)), index_(index) {}

  // Copies up to `count` descriptors and moves on; S_FALSE when fewer came.
  HRESULT Next(std::uint32_t count, FORMATETC* formats, std::uint32_t* fetched) override;
  // Moves on, or to the end with S_FALSE when fewer than `count` remain.
  HRESULT Skip(std::uint32_t count) override;
  HRESULT Reset() override;
  HRESULT Clone(std::shared_ptr<IEnumFORMATETC>& copy) override;

 private:
  std::vector<FORMATETC> formats_;
  std::uint32_t index_;
};

}  // namespace quarno::ole
