// Feeds arbitrary bytes to the identifier-list readers: as a block, and as
// the "#"-number text form. A list that is accepted is walked end to end.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/shellns/item_id_list.hpp"

namespace {

void Walk(quarno::PCItemIDList pidl) {
  if (!pidl) return;
  std::size_t size = quarno::ILGetSize(pidl);
  for (quarno::PCItemIDList item = pidl; item; item = quarno::ILGetNext(item)) {
    quarno::ItemTag tag;
    std::string_view data;
    quarno::ReadItem(item, tag, data);
  }
  quarno::PidlPtr last(quarno::ILCloneFirst(quarno::ILFindLastID(pidl)));
  quarno::PidlPtr parent(quarno::ILCloneParent(pidl));
  quarno::PidlPtr both(quarno::ILCombine(parent.get(), last.get()));
  if (quarno::ILGetSize(both.get()) != size) __builtin_trap();
  (void)quarno::ILToText(pidl);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  quarno::PidlPtr block(quarno::ILFromBytes(bytes));
  Walk(block.get());
  quarno::PidlPtr text(quarno::ILFromText(bytes));
  Walk(text.get());
  quarno::PidlPtr parent;
  std::vector<quarno::PidlPtr> children;
  if (quarno::ParseIDListArray(data, size, parent, children)) {
    Walk(parent.get());
    for (const auto& child : children) Walk(child.get());
  }
  return 0;
}
