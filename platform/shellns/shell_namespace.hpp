// The shell namespace over the POSIX file system. The desktop is the root;
// below it stand the virtual folders Computer (the mounted volumes), Home and
// Trash, and the entries of the desktop folder. Every path has one canonical
// identifier: Computer, the longest mounted volume that holds the path, then
// one item per name below it. Items of the file system compare by path, so an
// item reached through the desktop or through Home equals the same item
// reached through its volume.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shellns/item_id_list.hpp"

namespace quarno {

class ItemContextMenu;
namespace ole {
class IDataObject;
class IDropTarget;
}  // namespace ole

// Attribute bits of items.
inline constexpr std::uint32_t SFGAO_CANCOPY = 0x1;
inline constexpr std::uint32_t SFGAO_CANMOVE = 0x2;
inline constexpr std::uint32_t SFGAO_CANLINK = 0x4;
inline constexpr std::uint32_t SFGAO_CANRENAME = 0x10;
inline constexpr std::uint32_t SFGAO_CANDELETE = 0x20;
inline constexpr std::uint32_t SFGAO_HASPROPSHEET = 0x40;
inline constexpr std::uint32_t SFGAO_DROPTARGET = 0x100;
inline constexpr std::uint32_t SFGAO_LINK = 0x10000;
inline constexpr std::uint32_t SFGAO_SHARE = 0x20000;
inline constexpr std::uint32_t SFGAO_READONLY = 0x40000;
inline constexpr std::uint32_t SFGAO_GHOSTED = 0x80000;  // hidden items are drawn ghosted
inline constexpr std::uint32_t SFGAO_VALIDATE = 0x1000000;
inline constexpr std::uint32_t SFGAO_REMOVABLE = 0x2000000;
inline constexpr std::uint32_t SFGAO_COMPRESSED = 0x4000000;
inline constexpr std::uint32_t SFGAO_FILESYSANCESTOR = 0x10000000;
inline constexpr std::uint32_t SFGAO_FOLDER = 0x20000000;
inline constexpr std::uint32_t SFGAO_FILESYSTEM = 0x40000000;
inline constexpr std::uint32_t SFGAO_HASSUBFOLDER = 0x80000000;

// What an enumeration lists.
inline constexpr unsigned SHCONTF_FOLDERS = 32;
inline constexpr unsigned SHCONTF_NONFOLDERS = 64;
inline constexpr unsigned SHCONTF_INCLUDEHIDDEN = 128;

// Display-name forms.
inline constexpr unsigned SHGDN_NORMAL = 0;
inline constexpr unsigned SHGDN_INFOLDER = 1;
inline constexpr unsigned SHGDN_FORPARSING = 0x8000;

// Special folder numbers the namespace knows; others have no location.
inline constexpr int kCsidlDesktop = 0;
inline constexpr int kCsidlPersonal = 5;
inline constexpr int kCsidlBitBucket = 10;
inline constexpr int kCsidlDesktopDirectory = 16;
inline constexpr int kCsidlDrives = 17;

// The file-system path of an absolute list; nullopt for virtual items and for
// lists that are not well formed. The desktop's path is the desktop folder.
std::optional<std::string> PathFromIDList(PCItemIDList pidl);
// The canonical absolute list of an absolute path (which need not exist);
// null for a relative or empty path.
PItemIDList IDListFromPath(std::string_view path);
// The location of a special folder; null for numbers without one.
PItemIDList SpecialFolderLocation(int csidl);

// Equal items: the same path for file-system items, the same bytes otherwise.
bool ILIsEqual(PCItemIDList a, PCItemIDList b);
// `child` lies below `parent` (directly below it when `immediate`).
bool ILIsParent(PCItemIDList parent, PCItemIDList child, bool immediate);

// A raw name as shown: valid UTF-8 stays, any other byte becomes "\xNN".
std::string ShowableName(std::string_view raw_name);
// "" , ".", "..", or a name holding '/' or NUL cannot name an entry.
bool IsValidEntryName(std::string_view name);

// One column of a virtual folder's details.
struct ShellDetails {
  std::string text;
  int width_chars = 0;
  bool right_aligned = false;
};

class ShellFolder {
 public:
  // The root of the namespace.
  static std::shared_ptr<ShellFolder> Desktop();
  // The folder an absolute list names; null when it names no folder.
  static std::shared_ptr<ShellFolder> Bind(PCItemIDList absolute);

  PCItemIDList IDList() const { return pidl_.get(); }
  bool IsFileSystem() const { return kind_ == Kind::kFileSystem; }
  // The folder whose entries are listed ("" for Computer).
  const std::string& ListedFolder() const { return folder_; }

  // Lists the children as one-item relative lists. False, with the reason,
  // when the folder cannot be read.
  bool EnumObjects(unsigned flags, std::vector<PidlPtr>& items,
                   std::string* error = nullptr) const;
  std::shared_ptr<ShellFolder> BindToObject(PCItemIDList relative) const;
  // Clears from `mask` every bit that not all the items have. False when an
  // item does not exist (or is no item of this folder).
  bool GetAttributesOf(const std::vector<PCItemIDList>& items, std::uint32_t& mask) const;
  std::string GetDisplayNameOf(PCItemIDList relative, unsigned flags) const;
  // Renames an entry. Refuses invalid names and never replaces an existing
  // entry. On success `new_item` (when given) receives the renamed item.
  bool SetNameOf(PCItemIDList relative, std::string_view new_name, PidlPtr* new_item,
                 std::string* error = nullptr) const;
  // A name in this folder (or, in the desktop, an absolute path) to a list
  // relative to this folder; false when nothing of that name exists.
  bool ParseDisplayName(std::string_view name, PidlPtr& out, std::string* error = nullptr) const;
  // Three-way order of two items by a column: 0 name (folders first), 1 size,
  // 2 type, 3 modified.
  int CompareIDs(int column, PCItemIDList a, PCItemIDList b) const;
  // Columns of a virtual folder: the caption for a null item, else the
  // item's text. False past the last column and for file-system folders.
  bool GetDetailsOf(PCItemIDList relative, int column, ShellDetails& out) const;
  // The objects a view asks for its items: their context menu, the drop
  // target of a folder item (null for items that take no drops), and a data
  // object offering the items' files (null when none has a path).
  std::unique_ptr<ItemContextMenu> GetContextMenu(const std::vector<PCItemIDList>& items) const;
  std::shared_ptr<ole::IDropTarget> GetDropTarget(PCItemIDList relative) const;
  std::shared_ptr<ole::IDataObject> GetDataObject(const std::vector<PCItemIDList>& items) const;
  // The short text a view shows when the pointer rests on an item: its type,
  // size and time of change; "" for items without a path.
  std::string GetInfoTip(PCItemIDList relative) const;
  // The path of a child; nullopt for virtual children.
  std::optional<std::string> ItemPath(PCItemIDList relative) const;

 private:
  enum class Kind { kDesktop, kComputer, kTrash, kFileSystem };
  ShellFolder(Kind kind, PidlPtr pidl, std::string folder);

  Kind kind_;
  PidlPtr pidl_;
  std::string folder_;
};

// The raw name of an entry item (its data), or "" for other items.
std::string_view EntryName(PCItemIDList item);
// Byte-wise order of two items' names ignoring ASCII case, raw bytes breaking
// ties: the namespace's name order, without touching the disk.
int CompareItemNames(PCItemIDList a, PCItemIDList b);

}  // namespace quarno
