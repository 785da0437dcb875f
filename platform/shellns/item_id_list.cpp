/*
 * Builds, walks, copies and serializes item ID lists: packed bytes in which each item starts with
 * a 16-bit little-endian size that includes those two bytes, and a size of zero ends the list. The
 * walking functions are given no length and rely on these sizes, so outside bytes must first pass
 * ILIsWellFormed, as ILFromBytes, ILFromText and ParseIDListArray see to. Functions returning a
 * PItemIDList hand over a new block to be released with ILFree, while ILGetNext and ILFindLastID
 * point into the list they were given.
 */
#include "platform/shellns/item_id_list.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

namespace quarno {

// The block is zeroed, and the builders here count on that: they copy the items and leave the two
// terminator bytes unwritten. A size of 0 becomes 1, so that null from calloc can only mean
// failure, which throws.
void* ShellAlloc(std::size_t size) {
  void* block = std::calloc(1, size == 0 ? 1 : size);
  if (!block) throw std::bad_alloc();
  return block;
}

void ShellFree(void* block) { std::free(block); }

void ILFree(PItemIDList pidl) { ShellFree(pidl); }

std::uint16_t ILItemSize(PCItemIDList pidl) {
  if (!pidl) return 0;
  // The low byte comes first: 5, 0 gives 5 and 2, 1 gives 258.
  return static_cast<std::uint16_t>(pidl[0] | (pidl[1] << 8));
}

std::size_t ILGetSize(PCItemIDList pidl) {
  if (!pidl) return 0;
  std::size_t size = 0;
  while (std::uint16_t item = ILItemSize(pidl + size)) size += item;
  // The 2 is the terminator: items of 5 and 4 bytes give 11, an empty list gives 2, and only null
  // gives 0.
  return size + 2;
}

std::size_t ILItemCount(PCItemIDList pidl) {
  std::size_t count = 0;
  for (PCItemIDList p = pidl; p && ILItemSize(p) != 0; p += ILItemSize(p)) ++count;
  return count;
}

PCItemIDList ILGetNext(PCItemIDList pidl) {
  if (!pidl || ILItemSize(pidl) == 0) return nullptr;
  PCItemIDList next = pidl + ILItemSize(pidl);
  // The terminator is never handed out, so a loop over the items ends on null.
  return ILItemSize(next) == 0 ? nullptr : next;
}

PCItemIDList ILFindLastID(PCItemIDList pidl) {
  if (!pidl) return nullptr;
  PCItemIDList last = pidl;
  // last stays one item behind p; for an empty list it remains at the terminator.
  for (PCItemIDList p = pidl; ILItemSize(p) != 0; p += ILItemSize(p)) last = p;
  return last;
}

bool ILRemoveLastID(PItemIDList pidl) {
  if (ILIsEmpty(pidl)) return false;
  auto* last = const_cast<std::uint8_t*>(ILFindLastID(pidl));
  // A zero size turns the last item into the new terminator, and the block is not shrunk. Items of
  // 5 and 4 bytes become a list of 7 bytes.
  last[0] = 0;
  last[1] = 0;
  return true;
}

bool ILIsEmpty(PCItemIDList pidl) { return !pidl || ILItemSize(pidl) == 0; }

static PItemIDList CopyBytes(PCItemIDList from, std::size_t item_bytes) {
  auto* copy = static_cast<std::uint8_t*>(ShellAlloc(item_bytes + 2));
  if (item_bytes) std::memcpy(copy, from, item_bytes);
  return copy;  // the terminator is already zero
}

PItemIDList ILClone(PCItemIDList pidl) {
  if (!pidl) return nullptr;
  // A list that is not null measures at least 2, so the subtraction cannot wrap.
  return CopyBytes(pidl, ILGetSize(pidl) - 2);
}

PItemIDList ILCloneFirst(PCItemIDList pidl) {
  if (!pidl) return nullptr;
  return CopyBytes(pidl, ILItemSize(pidl));
}

PItemIDList ILCloneParent(PCItemIDList pidl) {
  if (!pidl) return nullptr;
  // The distance to the last item is the size of all items before it, so a one-item list gives an
  // empty list, not null.
  return CopyBytes(pidl, static_cast<std::size_t>(ILFindLastID(pidl) - pidl));
}

PItemIDList ILCombine(PCItemIDList pidl1, PCItemIDList pidl2) {
  // Null counts as an empty list. Both terminators are left out and one is added for the result,
  // so two nulls still give a valid empty list.
  std::size_t first = pidl1 ? ILGetSize(pidl1) - 2 : 0;
  std::size_t second = pidl2 ? ILGetSize(pidl2) - 2 : 0;
  auto* out = static_cast<std::uint8_t*>(ShellAlloc(first + second + 2));
  if (first) std::memcpy(out, pidl1, first);
  if (second) std::memcpy(out + first, pidl2, second);
  return out;
}

bool ILIsSameBytes(PCItemIDList a, PCItemIDList b) {
  std::size_t size = ILGetSize(a);
  // Equal sizes keep memcmp inside both lists. Two nulls are the same, but null and an empty list
  // are not, since they measure 0 and 2.
  return size == ILGetSize(b) && (size == 0 || std::memcmp(a, b, size) == 0);
}

PItemIDList ILFromBytes(std::string_view bytes) {
  if (!ILIsWellFormed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
    return nullptr;
  }
  // All the input is copied, so bytes behind the terminator stay in the block, though the walking
  // functions do not reach them.
  auto* out = static_cast<std::uint8_t*>(ShellAlloc(bytes.size()));
  std::memcpy(out, bytes.data(), bytes.size());
  return out;
}

std::string ILToBytes(PCItemIDList pidl) {
  if (!pidl) return {};
  return std::string(reinterpret_cast<const char*>(pidl), ILGetSize(pidl));
}

bool ILIsWellFormed(const std::uint8_t* bytes, std::size_t size) {
  if (!bytes) return false;
  std::size_t at = 0;
  for (;;) {
    // Each step was checked against what remained, so at never passes size and the subtraction
    // cannot wrap.
    if (size - at < 2) return false;
    std::size_t item = bytes[at] | (bytes[at + 1] << 8);
    if (item == 0) return true;
    // A size of 1 would not cover its own two bytes. An item that ends exactly at size passes here
    // and fails in the next round for want of a terminator.
    if (item < 2 || item > size - at) return false;
    at += item;
  }
}

// Writes each byte in decimal behind a #, terminator included: an empty list gives #0#0, and null
// gives no text.
std::string ILToText(PCItemIDList pidl) {
  std::string text;
  for (char byte : ILToBytes(pidl)) {
    text += '#';
    text += std::to_string(static_cast<unsigned char>(byte));
  }
  return text;
}

PItemIDList ILFromText(std::string_view text) {
  std::string bytes;
  // Anything before the first # is skipped; text without one yields no bytes and so null.
  size_t at = text.find('#');
  while (at != std::string_view::npos) {
    size_t next = text.find('#', at + 1);
    std::string_view digits = text.substr(at + 1, next == std::string_view::npos ? text.npos : next - at - 1);
    // At most three digits keep value below 1000, so it cannot overflow before the range check.
    if (digits.empty() || digits.size() > 3) return nullptr;
    int value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return nullptr;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return nullptr;
    bytes += static_cast<char>(value);
    at = next;
  }
  return ILFromBytes(bytes);
}

std::vector<std::uint8_t> MakeIDListArray(PCItemIDList parent,
                                          const std::vector<PCItemIDList>& children) {
  auto put32 = [](std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  std::size_t count = children.size();
  // The count comes first, then an offset for the parent and each child, then the lists. With one
  // child the table takes (1 + 2) * 4 = 12 bytes, so the parent lies at 12; if it is null it takes
  // 2 bytes and the child lies at 14.
  std::vector<std::uint8_t> block((count + 2) * 4, 0);
  put32(block, 0, static_cast<std::uint32_t>(count));
  auto append = [&](PCItemIDList pidl, std::size_t slot) {
    // The offset must be stored before the insert, while the block's size is still the place where
    // this list will start.
    put32(block, 4 + slot * 4, static_cast<std::uint32_t>(block.size()));
    std::string bytes = pidl ? ILToBytes(pidl) : std::string(2, '\0');
    block.insert(block.end(), bytes.begin(), bytes.end());
  };
  append(parent, 0);
  for (std::size_t i = 0; i < count; ++i) append(children[i], i + 1);
  return block;
}

bool ParseIDListArray(const std::uint8_t* block, std::size_t size, PidlPtr& parent,
                      std::vector<PidlPtr>& children) {
  parent.reset();
  children.clear();
  auto get32 = [block](std::size_t at) {
    return static_cast<std::uint32_t>(block[at] | (block[at + 1] << 8) | (block[at + 2] << 16) |
                                      (static_cast<std::uint32_t>(block[at + 3]) << 24));
  };
  if (!block || size < 8) return false;
  std::uint64_t count = get32(0);
  // The table needs (count + 2) * 4 bytes. Dividing size avoids an overflow, and the check for 8
  // bytes keeps the subtraction from wrapping: 16 bytes allow a count of 2 at most.
  if (count > size / 4 - 2) return false;
  // The lists are gathered here first, so a bad one leaves parent and children empty rather than
  // half filled.
  std::vector<PidlPtr> lists;
  for (std::uint64_t i = 0; i <= count; ++i) {
    std::uint32_t offset = get32(4 + static_cast<std::size_t>(i) * 4);
    if (offset >= size || !ILIsWellFormed(block + offset, size - offset)) return false;
    // Only the items are measured and copied; the zeroed block supplies the terminator.
    std::size_t bytes = 0;
    while (std::uint16_t item = ILItemSize(block + offset + bytes)) bytes += item;
    lists.emplace_back(static_cast<std::uint8_t*>(ShellAlloc(bytes + 2)));
    std::memcpy(lists.back().get(), block + offset, bytes);
  }
  parent = std::move(lists.front());
  children.assign(std::make_move_iterator(lists.begin() + 1), std::make_move_iterator(lists.end()));
  return true;
}

static PItemIDList MakeItem(ItemTag tag, std::string_view data) {
  // A count is 16 bits: longer data cannot be one item.
  if (data.size() > 0xFFFF - 3) return nullptr;
  // Two size bytes and the tag make 3: the data "ab" gives an item of 5 in a block of 7, with the
  // terminator already in place.
  std::size_t item = data.size() + 3;
  auto* out = static_cast<std::uint8_t*>(ShellAlloc(item + 2));
  out[0] = static_cast<std::uint8_t>(item & 0xFF);
  out[1] = static_cast<std::uint8_t>(item >> 8);
  out[2] = static_cast<std::uint8_t>(tag);
  if (!data.empty()) std::memcpy(out + 3, data.data(), data.size());
  return out;
}

PItemIDList MakeVirtualItem(VirtualFolder which) {
  char byte = static_cast<char>(which);
  // The view points at a local byte, which MakeItem copies before it returns.
  return MakeItem(ItemTag::kVirtual, std::string_view(&byte, 1));
}

PItemIDList MakeVolumeItem(std::string_view mount_path) {
  return MakeItem(ItemTag::kVolume, mount_path);
}

PItemIDList MakeEntryItem(std::string_view name) { return MakeItem(ItemTag::kEntry, name); }

bool ReadItem(PCItemIDList item, ItemTag& tag, std::string_view& data) {
  std::uint16_t size = ILItemSize(item);
  // This also turns away null and the terminator, whose size is 0, before the tag is read.
  if (size < 3) return false;
  tag = static_cast<ItemTag>(item[2]);
  // The view points into the item and holds only as long as the list does.
  data = std::string_view(reinterpret_cast<const char*>(item + 3), size - 3u);
  return true;
}

}  // namespace quarno
