// Item-identifier lists: a run of items, each a 16-bit little-endian byte
// count (counting the two count bytes) and that many bytes less two of data,
// ended by a 16-bit zero. The empty list is the desktop. These helpers work on
// the layout alone; what the items mean is shell_namespace.hpp's business.
//
// Lists handed out here are allocated with ShellAlloc and belong to the
// caller, who frees them with ILFree (or holds them in a PidlPtr).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarno {

using PItemIDList = std::uint8_t*;
using PCItemIDList = const std::uint8_t*;

void* ShellAlloc(std::size_t size);
void ShellFree(void* block);

// Frees a list; null is ignored.
void ILFree(PItemIDList pidl);

struct PidlDeleter {
  void operator()(std::uint8_t* pidl) const { ILFree(pidl); }
};
using PidlPtr = std::unique_ptr<std::uint8_t, PidlDeleter>;

// The byte count of the first item (0 at the terminator).
std::uint16_t ILItemSize(PCItemIDList pidl);
// Bytes of the whole list, terminator included; 0 for null.
std::size_t ILGetSize(PCItemIDList pidl);
// Number of items.
std::size_t ILItemCount(PCItemIDList pidl);
// The item after the first; null at (or past) the terminator.
PCItemIDList ILGetNext(PCItemIDList pidl);
// The last item (the terminator itself for the empty list).
PCItemIDList ILFindLastID(PCItemIDList pidl);
// Cuts the last item off in place; false for the empty list.
bool ILRemoveLastID(PItemIDList pidl);
// True for the empty list (the desktop) and for null.
bool ILIsEmpty(PCItemIDList pidl);

PItemIDList ILClone(PCItemIDList pidl);
PItemIDList ILCloneFirst(PCItemIDList pidl);
// A copy without the last item.
PItemIDList ILCloneParent(PCItemIDList pidl);
// A new list: pidl1's items then pidl2's; either may be null.
PItemIDList ILCombine(PCItemIDList pidl1, PCItemIDList pidl2);
// Byte-wise equality of two lists.
bool ILIsSameBytes(PCItemIDList a, PCItemIDList b);

// A new list holding the bytes given (which must already be a valid list).
PItemIDList ILFromBytes(std::string_view bytes);
std::string ILToBytes(PCItemIDList pidl);
// True when every count of `bytes` ends inside it and the list ends at a
// terminator inside it. Blocks from outside are checked with this first.
bool ILIsWellFormed(const std::uint8_t* bytes, std::size_t size);

// The text form: "#" and the decimal value of each byte, terminator
// included. Reading gives null unless every number is a byte and the bytes
// are a well-formed list.
std::string ILToText(PCItemIDList pidl);
PItemIDList ILFromText(std::string_view text);

// The "Shell IDList Array" block of a drag: a 32-bit count N, N + 1 32-bit
// offsets from the block's start (the parent folder's list, then each item),
// then the lists themselves, the parent's right after the offsets.
std::vector<std::uint8_t> MakeIDListArray(PCItemIDList parent, const std::vector<PCItemIDList>& children);
// Reads such a block from anywhere: the count must fit the block, every
// offset must lie inside it and every list must be well formed inside it,
// else false and nothing read.
bool ParseIDListArray(const std::uint8_t* block, std::size_t size, PidlPtr& parent,
                      std::vector<PidlPtr>& children);

// ---- the items this namespace makes ----------------------------------------

enum class ItemTag : std::uint8_t {
  kVirtual = 0x1F,  // a virtual folder; the data is one VirtualFolder byte
  kVolume = 0x2F,   // a volume root; the data is its mount path
  kEntry = 0x31,    // a file-system entry; the data is its raw name bytes
};

enum class VirtualFolder : std::uint8_t { kComputer = 1, kHome = 2, kTrash = 3 };

// One-item lists.
PItemIDList MakeVirtualItem(VirtualFolder which);
PItemIDList MakeVolumeItem(std::string_view mount_path);
PItemIDList MakeEntryItem(std::string_view name);

// The tag and data of the first item; false when the list is empty or the
// item has no tag byte.
bool ReadItem(PCItemIDList item, ItemTag& tag, std::string_view& data);

}  // namespace quarno
