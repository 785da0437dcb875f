// The shell's side of the component-object layer: the data object that carries a
// selection of files (the file-drop format), the menu handle a context menu is
// built into, and the two interfaces a context-menu handler implements. The file
// manager (or a test playing it) owns the data object and the menu; the handler
// only calls them through what is declared here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shellext/com_types.hpp"

namespace quarno {

// ---- data objects and the file-drop format ---------------------------------

inline constexpr IID IID_IDataObject = {
    0x0000010E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

inline constexpr std::uint16_t CF_HDROP = 15;
inline constexpr std::uint32_t DVASPECT_CONTENT = 1;
inline constexpr std::uint32_t TYMED_NULL = 0;
inline constexpr std::uint32_t TYMED_HGLOBAL = 1;

struct FORMATETC {
  std::uint16_t cfFormat;
  const void* ptd;  // target device; always null here
  std::uint32_t dwAspect;
  std::int32_t lindex;
  std::uint32_t tymed;
};

// A storage medium handed out by GetData. With TYMED_HGLOBAL, hGlobal is a block
// from std::malloc that the receiver gives back through ReleaseStgMedium.
struct STGMEDIUM {
  std::uint32_t tymed;
  void* hGlobal;
  IUnknown* pUnkForRelease;  // when set, releasing the medium releases this instead
};

inline void ReleaseStgMedium(STGMEDIUM* medium) {
  if (medium == nullptr) return;
  if (medium->pUnkForRelease != nullptr) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL) {
    std::free(medium->hGlobal);
  }
  medium->tymed = TYMED_NULL;
  medium->hGlobal = nullptr;
  medium->pUnkForRelease = nullptr;
}

class IDataObject : public IUnknown {
 public:
  virtual HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) = 0;

 protected:
  ~IDataObject() = default;
};

// The file-drop block: this header, then the names (UTF-8), each ended by a zero
// byte, the list ended by one more zero byte. `size` counts the whole block.
struct DROPFILES {
  std::uint32_t pFiles;  // offset of the first name from the start of the block
  std::uint32_t size;
};
using HDROP = const DROPFILES*;

inline constexpr std::uint32_t kDropQueryCount = 0xFFFFFFFFu;

// Calls visit(name, length) for each name of the block in order until it returns
// false. The block's own offsets are checked against its size: a damaged block
// yields the names that lie wholly inside it.
template <typename Visit>
void ForEachDropName(HDROP drop, Visit visit) {
  if (drop == nullptr || drop->size < sizeof(DROPFILES) || drop->pFiles < sizeof(DROPFILES) ||
      drop->pFiles > drop->size) {
    return;
  }
  const char* block = reinterpret_cast<const char*>(drop);
  std::uint32_t offset = drop->pFiles;
  while (offset < drop->size && block[offset] != '\0') {
    const void* end = std::memchr(block + offset, '\0', drop->size - offset);
    if (end == nullptr) return;  // a name that runs past the block is not a name
    const auto length =
        static_cast<std::uint32_t>(static_cast<const char*>(end) - (block + offset));
    if (!visit(block + offset, length)) return;
    offset += length + 1;
  }
}

// The shell's DragQueryFile: with index kDropQueryCount the number of names; with
// no buffer the length of name `index` (without its zero); otherwise copies at
// most size - 1 bytes of it and a zero and returns the bytes copied. 0 for an
// index past the end.
inline std::uint32_t DragQueryFile(HDROP drop, std::uint32_t index, char* buffer,
                                   std::uint32_t size) {
  std::uint32_t count = 0;
  std::uint32_t result = 0;
  ForEachDropName(drop, [&](const char* name, std::uint32_t length) {
    if (count++ != index) return true;
    if (buffer == nullptr) {
      result = length;
    } else if (size > 0) {
      result = length < size - 1 ? length : size - 1;
      std::memcpy(buffer, name, result);
      buffer[result] = '\0';
    }
    return false;
  });
  return index == kDropQueryCount ? count : result;
}

// Every name of the block in one pass (DragQueryFile walks the block anew for
// each index, which a selection of many thousand files makes slow).
inline std::vector<std::string> DragQueryFiles(HDROP drop) {
  std::vector<std::string> names;
  ForEachDropName(drop, [&](const char* name, std::uint32_t length) {
    names.emplace_back(name, length);
    return true;
  });
  return names;
}

// For hosts: a file-drop block holding `paths`, from std::malloc (null when out
// of memory or when a path holds a zero byte).
inline DROPFILES* NewDropFiles(const std::vector<std::string>& paths) {
  std::size_t total = sizeof(DROPFILES) + 1;
  for (const std::string& path : paths) {
    if (path.empty() || path.find('\0') != std::string::npos) return nullptr;
    total += path.size() + 1;
  }
  if (total > 0xFFFFFFFFu) return nullptr;
  auto* drop = static_cast<DROPFILES*>(std::calloc(1, total));
  if (drop == nullptr) return nullptr;
  drop->pFiles = sizeof(DROPFILES);
  drop->size = static_cast<std::uint32_t>(total);
  char* at = reinterpret_cast<char*>(drop) + sizeof(DROPFILES);
  for (const std::string& path : paths) {
    std::memcpy(at, path.data(), path.size());
    at += path.size() + 1;
  }
  return drop;
}

// ---- menus ------------------------------------------------------------------

inline constexpr std::uint32_t MF_STRING = 0x0000;
inline constexpr std::uint32_t MF_BYCOMMAND = 0x0000;
inline constexpr std::uint32_t MF_GRAYED = 0x0001;
inline constexpr std::uint32_t MF_DISABLED = 0x0002;
inline constexpr std::uint32_t MF_BYPOSITION = 0x0400;
inline constexpr std::uint32_t MF_SEPARATOR = 0x0800;

// A menu the host owns. Positions count from 0 at the top.
class MenuHandle {
 public:
  // Inserts an item before the one at `position` (MF_BYPOSITION; a position past
  // the end appends) or before the item with identifier `position`
  // (MF_BYCOMMAND). False when that item does not exist.
  virtual bool InsertItem(std::uint32_t position, std::uint32_t flags, std::uint32_t id,
                          const char* text) = 0;
  virtual int ItemCount() const = 0;
  // The identifier of the item at `position`; 0xFFFFFFFF when there is none.
  virtual std::uint32_t ItemId(int position) const = 0;
  // Copies the item's text like DragQueryFile copies a name; the full length
  // when `buffer` is null; 0 for no item.
  virtual int ItemText(int position, char* buffer, int size) const = 0;
  // The MF_GRAYED / MF_DISABLED / MF_SEPARATOR flags of the item.
  virtual std::uint32_t ItemFlags(int position) const = 0;

 protected:
  ~MenuHandle() = default;
};
using HMENU = MenuHandle*;

inline bool InsertMenu(HMENU menu, std::uint32_t position, std::uint32_t flags,
                       std::uint32_t id, const char* text) {
  return menu != nullptr && menu->InsertItem(position, flags, id, text);
}

inline int GetMenuItemCount(HMENU menu) { return menu == nullptr ? -1 : menu->ItemCount(); }

// A ready-made menu for hosts: items kept in memory.
class PopupMenu final : public MenuHandle {
 public:
  struct Item {
    std::uint32_t id = 0;
    std::uint32_t flags = 0;
    std::string text;
  };

  bool InsertItem(std::uint32_t position, std::uint32_t flags, std::uint32_t id,
                  const char* text) override {
    std::size_t at = items_.size();
    if (flags & MF_BYPOSITION) {
      if (position < items_.size()) at = position;
    } else {
      at = items_.size() + 1;
      for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].id == position) at = i;
      }
      if (at > items_.size()) return false;
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at),
                  Item{id, flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR),
                       text == nullptr ? std::string() : std::string(text)});
    return true;
  }
  int ItemCount() const override { return static_cast<int>(items_.size()); }
  std::uint32_t ItemId(int position) const override {
    return Valid(position) ? items_[position].id : 0xFFFFFFFFu;
  }
  int ItemText(int position, char* buffer, int size) const override {
    if (!Valid(position)) return 0;
    const std::string& text = items_[position].text;
    if (buffer == nullptr) return static_cast<int>(text.size());
    if (size <= 0) return 0;
    const int copied = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(copied));
    buffer[copied] = '\0';
    return copied;
  }
  std::uint32_t ItemFlags(int position) const override {
    return Valid(position) ? items_[position].flags : 0;
  }

  const std::vector<Item>& Items() const { return items_; }

 private:
  bool Valid(int position) const {
    return position >= 0 && static_cast<std::size_t>(position) < items_.size();
  }
  std::vector<Item> items_;
};

// ---- the context-menu handler's interfaces -----------------------------------

inline constexpr IID IID_IShellExtInit = {
    0x000214E8, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IContextMenu = {
    0x000214E4, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A window of the host; a handler only passes it on as the owner of its messages.
// Our hosts have no system windows to hand: one that can show messages hands a
// HostWindow (or null), and the handler's message boxes go through it.
using HWND = void*;

struct HostWindow {
  std::uint32_t size;  // sizeof(HostWindow), for later additions
  // Shows `text` under `caption` in a window of the host; `style` holds the
  // message-box flags. Returns the button taken (1 for OK).
  int (*show_message)(const HostWindow* window, const char* text, const char* caption,
                      std::uint32_t style);
  void* context;  // the host's own
};

class IShellExtInit : public IUnknown {
 public:
  // `folder` is the folder's item-identifier list and `program_key` the class key
  // of the selection; either may be null.
  virtual HRESULT Initialize(const void* folder, IDataObject* data,
                             std::uintptr_t program_key) = 0;

 protected:
  ~IShellExtInit() = default;
};

// Flags of QueryContextMenu.
inline constexpr std::uint32_t CMF_NORMAL = 0x0;
inline constexpr std::uint32_t CMF_DEFAULTONLY = 0x1;
inline constexpr std::uint32_t CMF_VERBSONLY = 0x2;
inline constexpr std::uint32_t CMF_EXPLORE = 0x4;
inline constexpr std::uint32_t CMF_NOVERBS = 0x8;

// Kinds of GetCommandString.
inline constexpr std::uint32_t GCS_VERBA = 0x0;
inline constexpr std::uint32_t GCS_HELPTEXTA = 0x1;
inline constexpr std::uint32_t GCS_VALIDATEA = 0x2;

// Show states of the started program.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;

struct CMINVOKECOMMANDINFO {
  std::uint32_t cbSize;
  std::uint32_t fMask;
  HWND hwnd;             // owner of any message the handler shows
  const char* lpVerb;    // an item number in the low word (MakeIntVerb) or a verb text
  const char* lpParameters;
  const char* lpDirectory;
  int nShow;
  std::uint32_t dwHotKey;
  void* hIcon;
};

// The verb that names item `number` of the handler's menu.
inline const char* MakeIntVerb(std::uint16_t number) {
  return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(number));
}
// Whether the verb is an item number rather than a text.
inline bool IsIntVerb(const char* verb) {
  return (reinterpret_cast<std::uintptr_t>(verb) >> 16) == 0;
}

class IContextMenu : public IUnknown {
 public:
  // Inserts the handler's items with identifiers from `first_id` on; returns the
  // number of items inserted as a success code.
  virtual HRESULT QueryContextMenu(HMENU menu, std::uint32_t index, std::uint32_t first_id,
                                   std::uint32_t last_id, std::uint32_t flags) = 0;
  virtual HRESULT InvokeCommand(const CMINVOKECOMMANDINFO* info) = 0;
  virtual HRESULT GetCommandString(std::uintptr_t command, std::uint32_t kind,
                                   std::uint32_t* reserved, char* buffer,
                                   std::uint32_t size) = 0;

 protected:
  ~IContextMenu() = default;
};

}  // namespace quarno
