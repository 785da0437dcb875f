/*
 * Maps item-identifier lists to file-system paths and back, and builds the folder operations on
 * that mapping. Resolve is the core: it walks an absolute list item by item into a Place, on which
 * PathFromIDList, Bind and the list comparisons rest. A ShellFolder holds its own absolute list
 * and its directory path, and ItemPath turns a relative item into a path from these two. File data
 * is read from disk at each call, so an item may have vanished since it was listed.
 */
#include "platform/shellns/shell_namespace.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/special_folders.hpp"
#include "platform/base/trash.hpp"
#include "platform/shellns/change_bus.hpp"
#include "platform/ole/ole_types.hpp"
#include "platform/shellns/file_info.hpp"
#include "platform/shellns/file_list_data_object.hpp"
#include "platform/shellns/folder_drop_target.hpp"
#include "platform/shellns/item_context_menu.hpp"
#include "platform/shellns/mount_table.hpp"

namespace quarno {
namespace {

std::string NoTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string DesktopPath() { return NoTrailingSlash(DesktopFolder()); }
std::string HomePath() { return NoTrailingSlash(HomeFolder()); }
std::string TrashFilesPath() { return HomeTrashFolder() + "/files"; }

// The root already ends in a slash; joining it plainly would give //etc and break the path
// comparisons in ILIsEqual and ILIsParent.
std::string Join(const std::string& folder, std::string_view name) {
  if (folder == "/") return "/" + std::string(name);
  return folder + "/" + std::string(name);
}

// Where a list leads: the path of the item itself (when it has one) and the
// folder its children live in.
struct Place {
  bool ok = true;
  // False for Computer and the trash. The trash still fills path, so that entries below it resolve
  // to real files.
  bool has_path = true;
  bool computer = false;  // inside Computer, before a volume
  std::string path;
};

// Starts at the desktop folder and applies the items in turn. A virtual or volume item replaces
// the place reached so far, while an entry extends it: Computer, volume /mnt/a, entry b goes from
// no path to /mnt/a and then /mnt/a/b. One bad item fails the whole list.
Place Resolve(PCItemIDList pidl) {
  Place place;
  if (!pidl) return {false, false, false, {}};
  place.path = DesktopPath();
  for (PCItemIDList item = pidl; ILItemSize(item) != 0; item += ILItemSize(item)) {
    ItemTag tag;
    std::string_view data;
    if (!ReadItem(item, tag, data)) return {false, false, false, {}};
    switch (tag) {
      case ItemTag::kVirtual:
        if (data.size() != 1) return {false, false, false, {}};
        switch (static_cast<VirtualFolder>(data[0])) {
          case VirtualFolder::kComputer:
            place = {true, false, true, {}};
            break;
          case VirtualFolder::kHome:
            place = {true, true, false, HomePath()};
            break;
          case VirtualFolder::kTrash:
            place = {true, false, false, TrashFilesPath()};
            break;
          default:
            return {false, false, false, {}};
        }
        break;
      case ItemTag::kVolume:
        if (data.empty() || data[0] != '/' || data.find('\0') != std::string_view::npos) {
          return {false, false, false, {}};
        }
        place = {true, true, false, NoTrailingSlash(std::string(data))};
        break;
      case ItemTag::kEntry:
        // Computer holds volumes only, and IsValidEntryName refuses a slash or .. that would lead
        // out of the folder.
        if (place.computer || !IsValidEntryName(data)) return {false, false, false, {}};
        place.path = Join(place.path, data);
        place.has_path = true;
        break;
      default:
        return {false, false, false, {}};
    }
  }
  return place;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasSubFolder(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (entry->d_type == DT_DIR ||
        ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) &&
         IsDirectory(Join(path, name)))) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// The attributes of the item at `path`, computing only what `wanted` asks.
bool PathAttributes(const std::string& path, std::string_view name, std::uint32_t wanted,
                    std::uint32_t& attributes) {
  struct stat link_st;
  // lstat lets a dangling link exist as an item; stat would report it missing.
  if (::lstat(path.c_str(), &link_st) != 0) return false;
  bool link = S_ISLNK(link_st.st_mode);
  struct stat st = link_st;
  if (link && ::stat(path.c_str(), &st) != 0) st = link_st;  // dangling or looping
  bool folder = S_ISDIR(st.st_mode);
  attributes = SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK |
               SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_HASPROPSHEET;
  if (folder) attributes |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_DROPTARGET;
  if (link) attributes |= SFGAO_LINK;
  if (!name.empty() && name[0] == '.') attributes |= SFGAO_GHOSTED;
  // This bit and the sub-folder bit cost extra disk calls, so they are set only when asked for;
  // without asking, their absence tells nothing.
  if ((wanted & SFGAO_READONLY) && ::access(path.c_str(), W_OK) != 0) {
    attributes |= SFGAO_READONLY;
  }
  if (folder && (wanted & SFGAO_HASSUBFOLDER) && HasSubFolder(path)) {
    attributes |= SFGAO_HASSUBFOLDER;
  }
  return true;
}

// The equals sign must follow the key directly, so Path does not match a line starting PathX=. A
// missing record and a missing key both give an empty string.
std::string TrashInfoValue(const std::string& name, std::string_view key) {
  std::ifstream in(HomeTrashFolder() + "/info/" + name + ".trashinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
        line[key.size()] == '=') {
      return line.substr(key.size() + 1);
    }
  }
  return {};
}

// Undoes %XX escapes: %41 becomes 4*16 + 1 = 65, the letter A. A percent sign without two hex
// digits after it is copied unchanged.
std::string PercentDecode(std::string_view text) {
  std::string out;
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

template <typename T>
int ThreeWay(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

std::optional<std::string> PathFromIDList(PCItemIDList pidl) {
  Place place = Resolve(pidl);
  if (!place.ok || !place.has_path) return std::nullopt;
  return place.path;
}

// Builds Computer, the volume, then one entry per path component: with /mnt/a mounted, /mnt/a/b/c
// becomes Computer, volume /mnt/a, b, c. Existence is not checked. Lists for one path can differ
// as mounts change, but ILIsEqual compares paths and still finds them equal.
PItemIDList IDListFromPath(std::string_view path) {
  if (path.empty() || path[0] != '/') return nullptr;
  std::string full = NoTrailingSlash(ExpandFileName(path));
  std::string volume = VolumeOfPath(full, MountedVolumes());
  PidlPtr list(ILCombine(PidlPtr(MakeVirtualItem(VirtualFolder::kComputer)).get(),
                         PidlPtr(MakeVolumeItem(volume)).get()));
  std::string_view rest = std::string_view(full).substr(volume == "/" ? 1 : volume.size());
  while (!rest.empty()) {
    if (rest[0] == '/') {
      rest.remove_prefix(1);
      continue;
    }
    size_t end = rest.find('/');
    std::string_view name = rest.substr(0, end);
    PidlPtr item(MakeEntryItem(name));
    if (!item) return nullptr;
    list.reset(ILCombine(list.get(), item.get()));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  return list.release();
}

PItemIDList SpecialFolderLocation(int csidl) {
  switch (csidl) {
    case kCsidlDesktop:
      return ILClone(reinterpret_cast<PCItemIDList>("\0\0"));
    case kCsidlPersonal:
      return IDListFromPath(NoTrailingSlash(DocumentsFolder()));
    case kCsidlBitBucket:
      return MakeVirtualItem(VirtualFolder::kTrash);
    case kCsidlDesktopDirectory:
      return IDListFromPath(DesktopPath());
    case kCsidlDrives:
      return MakeVirtualItem(VirtualFolder::kComputer);
    default:
      return nullptr;
  }
}

// Lists with paths are equal when their paths are, whatever items lead there: Home equals the
// Computer and volume form of the same folder. Bytes decide when either has no path, as with the
// trash.
bool ILIsEqual(PCItemIDList a, PCItemIDList b) {
  // Tested before ILIsEmpty, which is true for null and would make null equal to the desktop.
  if (!a || !b) return a == b;
  if (ILIsEmpty(a) || ILIsEmpty(b)) return ILIsEmpty(a) && ILIsEmpty(b);
  Place pa = Resolve(a), pb = Resolve(b);
  if (pa.ok && pb.ok && pa.has_path && pb.has_path) return pa.path == pb.path;
  return ILIsSameBytes(a, b);
}

bool ILIsParent(PCItemIDList parent, PCItemIDList child, bool immediate) {
  if (!parent || !child || ILIsEmpty(child)) return false;
  if (!ILIsEmpty(parent)) {
    Place pp = Resolve(parent), pc = Resolve(child);
    if (pp.ok && pc.ok && pp.has_path && pc.has_path) {
      // The closing slash keeps /a from being the parent of /ab. For parent /a the prefix is /a/,
      // 3 characters; child /a/b/c has another slash at index 4, so it is below but not immediate.
      std::string prefix = pp.path == "/" ? "/" : pp.path + "/";
      if (pc.path.size() <= prefix.size() || pc.path.compare(0, prefix.size(), prefix) != 0) {
        return false;
      }
      return !immediate || pc.path.find('/', prefix.size()) == std::string::npos;
    }
  }
  // Without the terminator's two bytes, the parent's items must open the child's list. Counts are
  // compared along with data, so a match ends on an item boundary. The desktop leaves zero bytes,
  // so every non-empty list is below it.
  std::size_t parent_bytes = ILGetSize(parent) - 2;
  if (ILGetSize(child) - 2 <= parent_bytes ||
      std::memcmp(parent, child, parent_bytes) != 0) {
    return false;
  }
  return !immediate || ILItemCount(child) == ILItemCount(parent) + 1;
}

// Copies well-formed UTF-8 and writes every other byte as \x and two hex digits: a lone byte 255
// shows as \xFF. An escaped name no longer leads to the file, so use it for display only.
std::string ShowableName(std::string_view raw) {
  std::string out;
  static const char* digits = "0123456789ABCDEF";
  size_t i = 0;
  while (i < raw.size()) {
    auto c = static_cast<unsigned char>(raw[i]);
    // The lead byte's high bits give the length: 110 for two bytes, 1110 for three, 11110 for
    // four. A continuation byte in lead position gets 0 and is escaped.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool valid = length != 0 && i + length <= raw.size();
    for (size_t k = 1; valid && k < length; ++k) {
      valid = (static_cast<unsigned char>(raw[i + k]) & 0xC0) == 0x80;
    }
    if (valid && length > 1) {
      // Overlong forms and surrogates are not text either.
      char32_t cp = c & (0x7F >> length);
      // The lead byte keeps 5, 4 or 3 payload bits for lengths 2, 3 and 4. Bytes C0 80 give 0,
      // below the minimum 0x80, and are refused as overlong.
      for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (raw[i + k] & 0x3F);
      static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      valid = cp >= kMin[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    }
    if (valid) {
      out.append(raw.substr(i, length));
      i += length;
    } else {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
      ++i;
    }
  }
  return out;
}

// Resolve, ItemPath, SetNameOf and ParseDisplayName rely on this before they pass a name to Join.
// Bytes that are not UTF-8 are allowed.
bool IsValidEntryName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string_view EntryName(PCItemIDList item) {
  ItemTag tag;
  std::string_view data;
  if (!ReadItem(item, tag, data) || tag != ItemTag::kEntry) return {};
  return data;
}

// Orders by tag first, so virtual folders (0x1F) come before volumes (0x2F) and entries (0x31),
// then by name ignoring ASCII case. Unreadable items come before readable ones.
int CompareItemNames(PCItemIDList a, PCItemIDList b) {
  ItemTag ta, tb;
  std::string_view da, db;
  bool ra = ReadItem(a, ta, da), rb = ReadItem(b, tb, db);
  if (!ra || !rb) return ThreeWay(ra, rb);
  if (ta != tb) return ThreeWay(static_cast<int>(ta), static_cast<int>(tb));
  size_t n = std::min(da.size(), db.size());
  for (size_t i = 0; i < n; ++i) {
    int ca = static_cast<unsigned char>(da[i]), cb = static_cast<unsigned char>(db[i]);
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cb >= 'A' && cb <= 'Z') cb += 32;
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When the folded text agrees, the shorter name comes first, then the raw bytes decide: README
  // precedes readme, and among readable items only identical ones give 0.
  if (da.size() != db.size()) return ThreeWay(da.size(), db.size());
  return ThreeWay(da, db);
}

// ---- folders ----------------------------------------------------------------

ShellFolder::ShellFolder(Kind kind, PidlPtr pidl, std::string folder)
    : kind_(kind), pidl_(std::move(pidl)), folder_(std::move(folder)) {}

std::shared_ptr<ShellFolder> ShellFolder::Desktop() {
  return std::shared_ptr<ShellFolder>(
      new ShellFolder(Kind::kDesktop, PidlPtr(SpecialFolderLocation(kCsidlDesktop)),
                      DesktopPath()));
}

// Gives null when the list is bad or leads to something that is no directory. Computer and the
// trash are not checked on disk: a trash folder that does not exist yet still binds, and
// EnumObjects lists it as empty.
std::shared_ptr<ShellFolder> ShellFolder::Bind(PCItemIDList absolute) {
  if (!absolute) return nullptr;
  if (ILIsEmpty(absolute)) return Desktop();
  Place place = Resolve(absolute);
  if (!place.ok) return nullptr;
  PCItemIDList last = ILFindLastID(absolute);
  ItemTag tag;
  std::string_view data;
  // The result can go unchecked and data[0] be read, as Resolve has already read this item and
  // required one data byte of a virtual one.
  ReadItem(last, tag, data);
  Kind kind = Kind::kFileSystem;
  if (tag == ItemTag::kVirtual && data[0] == static_cast<char>(VirtualFolder::kComputer)) {
    kind = Kind::kComputer;
  } else if (tag == ItemTag::kVirtual && data[0] == static_cast<char>(VirtualFolder::kTrash)) {
    kind = Kind::kTrash;
  } else if (!IsDirectory(place.path)) {
    return nullptr;
  }
  return std::shared_ptr<ShellFolder>(
      new ShellFolder(kind, PidlPtr(ILClone(absolute)), place.path));
}

// Looks at the first item of relative only. An entry is joined to this folder's directory; a
// volume or virtual item starts a place of its own, so the combined list goes through
// PathFromIDList.
std::optional<std::string> ShellFolder::ItemPath(PCItemIDList relative) const {
  ItemTag tag;
  std::string_view data;
  if (!ReadItem(relative, tag, data)) return std::nullopt;
  if (tag == ItemTag::kEntry) {
    if (kind_ == Kind::kComputer || !IsValidEntryName(data)) return std::nullopt;
    return Join(folder_, data);
  }
  PidlPtr absolute(ILCombine(pidl_.get(), PidlPtr(ILCloneFirst(relative)).get()));
  return PathFromIDList(absolute.get());
}

// Replaces what items held and keeps the directory's own order, unsorted. False comes only from a
// file-system folder that cannot be opened.
bool ShellFolder::EnumObjects(unsigned flags, std::vector<PidlPtr>& items,
                              std::string* error) const {
  items.clear();
  bool folders = flags & SHCONTF_FOLDERS, others = flags & SHCONTF_NONFOLDERS;
  bool hidden = flags & SHCONTF_INCLUDEHIDDEN;
  if (kind_ == Kind::kComputer) {
    if (folders) {
      std::vector<MountedVolume> volumes = MountedVolumes();
      // MountedVolumes puts the longest path first and the root last; walking backwards lists the
      // root first.
      for (auto it = volumes.rbegin(); it != volumes.rend(); ++it) {
        items.emplace_back(MakeVolumeItem(it->mount_path));
      }
    }
    return true;
  }
  if (kind_ == Kind::kDesktop && folders) {
    for (VirtualFolder v : {VirtualFolder::kComputer, VirtualFolder::kHome, VirtualFolder::kTrash}) {
      items.emplace_back(MakeVirtualItem(v));
    }
  }
  DIR* dir = ::opendir(folder_.c_str());
  if (!dir) {
    // An absent desktop or trash folder is merely empty.
    if (kind_ != Kind::kFileSystem && errno == ENOENT) return true;
    if (error) *error = folder_ + ": " + std::strerror(errno);
    // The desktop and the trash succeed even though error has been filled in, so the return value,
    // not the text, tells failure.
    return kind_ != Kind::kFileSystem;
  }
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name[0] == '.' && !hidden) continue;
    bool is_folder = entry->d_type == DT_DIR;
    // stat follows the link, so a link to a folder is listed with the folders and a dangling link
    // with the other entries.
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      is_folder = IsDirectory(Join(folder_, name));
    }
    if (is_folder ? !folders : !others) continue;
    items.emplace_back(MakeEntryItem(name));
  }
  ::closedir(dir);
  return true;
}

std::shared_ptr<ShellFolder> ShellFolder::BindToObject(PCItemIDList relative) const {
  if (ILIsEmpty(relative)) return nullptr;
  PidlPtr absolute(ILCombine(pidl_.get(), relative));
  return Bind(absolute.get());
}

// On entry mask holds the bits asked about; on success, those that all the items share. For a
// folder and a plain file, SFGAO_FOLDER | SFGAO_CANCOPY comes back as SFGAO_CANCOPY. One bad item
// fails the call, with mask perhaps partly narrowed.
bool ShellFolder::GetAttributesOf(const std::vector<PCItemIDList>& items,
                                  std::uint32_t& mask) const {
  std::uint32_t wanted = mask;
  for (PCItemIDList item : items) {
    ItemTag tag;
    std::string_view data;
    if (!ReadItem(item, tag, data)) return false;
    std::uint32_t attributes = 0;
    if (tag == ItemTag::kEntry) {
      std::optional<std::string> path = ItemPath(item);
      if (!path || !PathAttributes(*path, data, wanted, attributes)) return false;
      // Things in the trash can be moved, copied or deleted, but not renamed, linked or dropped
      // on; SetNameOf refuses the rename too.
      if (kind_ == Kind::kTrash) attributes &= ~(SFGAO_CANRENAME | SFGAO_CANLINK | SFGAO_DROPTARGET);
    } else if (tag == ItemTag::kVolume) {
      std::string path = NoTrailingSlash(std::string(data));
      if (!IsDirectory(path)) return false;
      attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_DROPTARGET |
                   SFGAO_CANLINK | SFGAO_HASPROPSHEET;
      if ((wanted & SFGAO_HASSUBFOLDER) && HasSubFolder(path)) attributes |= SFGAO_HASSUBFOLDER;
      if ((wanted & SFGAO_READONLY) && ::access(path.c_str(), W_OK) != 0) {
        attributes |= SFGAO_READONLY;
      }
    } else if (tag == ItemTag::kVirtual && data.size() == 1) {
      switch (static_cast<VirtualFolder>(data[0])) {
        case VirtualFolder::kComputer:
          attributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR;
          break;
        case VirtualFolder::kHome:
          attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR |
                       SFGAO_DROPTARGET | SFGAO_CANLINK | SFGAO_HASPROPSHEET;
          if ((wanted & SFGAO_HASSUBFOLDER) && HasSubFolder(HomePath())) {
            attributes |= SFGAO_HASSUBFOLDER;
          }
          break;
        case VirtualFolder::kTrash:
          attributes = SFGAO_FOLDER | SFGAO_DROPTARGET;
          break;
        default:
          return false;
      }
    } else {
      return false;
    }
    mask &= attributes | SFGAO_VALIDATE;
  }
  // SFGAO_VALIDATE is a request, not an attribute, so it is not reported back. Entries and volumes
  // are looked up on disk whether or not it was given.
  mask &= ~SFGAO_VALIDATE;
  return true;
}

// For an entry a in /d, parsing gives /d/a, parsing with SHGDN_INFOLDER gives the raw name, and no
// parsing gives the ShowableName form. An empty list asks for the folder's own name, which only
// the desktop answers.
std::string ShellFolder::GetDisplayNameOf(PCItemIDList relative, unsigned flags) const {
  if (ILIsEmpty(relative)) {
    if (kind_ == Kind::kDesktop) return (flags & SHGDN_FORPARSING) ? folder_ : "Desktop";
    return {};
  }
  ItemTag tag;
  std::string_view data;
  if (!ReadItem(relative, tag, data)) return {};
  bool parsing = flags & SHGDN_FORPARSING;
  switch (tag) {
    case ItemTag::kEntry: {
      if (!parsing) return ShowableName(data);
      if (flags & SHGDN_INFOLDER) return std::string(data);
      std::optional<std::string> path = ItemPath(relative);
      return path ? *path : std::string();
    }
    case ItemTag::kVolume:
      return std::string(data);
    case ItemTag::kVirtual:
      if (data.size() != 1) return {};
      switch (static_cast<VirtualFolder>(data[0])) {
        case VirtualFolder::kComputer:
          return "Computer";
        case VirtualFolder::kHome:
          return parsing ? HomePath() : "Home";
        case VirtualFolder::kTrash:
          return "Trash";
      }
  }
  return {};
}

// Both error and new_item may be null. Giving the old name again succeeds without a rename or a
// notification, and still fills new_item.
bool ShellFolder::SetNameOf(PCItemIDList relative, std::string_view new_name,
                            PidlPtr* new_item, std::string* error) const {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  std::string_view old_name = EntryName(relative);
  if (old_name.empty() || kind_ == Kind::kComputer || kind_ == Kind::kTrash) {
    return fail("This item cannot be renamed.");
  }
  if (!IsValidEntryName(new_name)) {
    return fail("A name cannot be empty, \".\" or \"..\", nor hold \"/\".");
  }
  std::string from = Join(folder_, old_name), to = Join(folder_, new_name);
  if (old_name != new_name) {
    // Asked before the rename, as afterwards nothing is left at the old path to ask about.
    bool folder = IsDirectory(from);
    // RENAME_NOREPLACE makes the kernel refuse an existing target in the same step. EINVAL can
    // mean that the file system lacks the flag, and ENOSYS that the kernel lacks the call; other
    // errors are final.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno != EINVAL && errno != ENOSYS) {
        return fail(errno == EEXIST ? "\"" + ShowableName(new_name) + "\" already exists."
                                    : std::string(std::strerror(errno)));
      }
      // The file system cannot refuse a replacement itself: check first.
      struct stat st;
      if (::lstat(to.c_str(), &st) == 0) {
        return fail("\"" + ShowableName(new_name) + "\" already exists.");
      }
      if (::rename(from.c_str(), to.c_str()) != 0) return fail(std::strerror(errno));
    }
    ShellChangeNotifyPath(folder ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM, from, to);
  }
  if (new_item) new_item->reset(MakeEntryItem(new_name));
  return true;
}

// Only the desktop takes an absolute path, and it gives an absolute list; a relative name may hold
// several parts and gives a list relative to this folder. Virtual names are not known here:
// Computer is sought as a file.
bool ShellFolder::ParseDisplayName(std::string_view name, PidlPtr& out,
                                   std::string* error) const {
  auto exists = [](const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  };
  if (!name.empty() && name[0] == '/') {
    if (kind_ != Kind::kDesktop) {
      if (error) *error = "An absolute path is parsed from the desktop.";
      return false;
    }
    std::string path = ExpandFileName(name);
    if (!exists(path)) {
      if (error) *error = ShowableName(path) + ": " + std::strerror(ENOENT);
      return false;
    }
    out.reset(IDListFromPath(path));
    return out != nullptr;
  }
  if (kind_ == Kind::kComputer || name.empty()) {
    if (error) *error = "Nothing of that name here.";
    return false;
  }
  PidlPtr list(ILClone(reinterpret_cast<PCItemIDList>("\0\0")));
  std::string path = folder_;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    std::string_view part = name.substr(start, end == std::string_view::npos ? name.npos : end - start);
    // Empty parts are skipped, so a//b and a/b/ both parse as a, b. A part of . or .. fails.
    if (!part.empty()) {
      if (!IsValidEntryName(part)) {
        if (error) *error = "\"" + ShowableName(name) + "\" is no name in this folder.";
        return false;
      }
      path = Join(path, part);
      list.reset(ILCombine(list.get(), PidlPtr(MakeEntryItem(part)).get()));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (ILIsEmpty(list.get()) || !exists(path)) {
    if (error) *error = ShowableName(path) + ": " + std::strerror(ENOENT);
    return false;
  }
  out = std::move(list);
  return true;
}

// Ties fall to CompareItemNames, so entries with different names never compare equal. Each call
// reads both files' data from disk again, which adds up when a long list is sorted.
int ShellFolder::CompareIDs(int column, PCItemIDList a, PCItemIDList b) const {
  std::optional<std::string> pa = ItemPath(a), pb = ItemPath(b);
  FindData fa, fb;
  if (pa) FindFileData(*pa, fa);
  if (pb) FindFileData(*pb, fb);
  bool da = fa.found && (fa.attributes & kFileAttributeDirectory);
  bool db = fb.found && (fb.attributes & kFileAttributeDirectory);
  int order = 0;
  switch (column) {
    case 1:
      order = ThreeWay(fa.size, fb.size);
      break;
    case 2:
      order = ThreeWay(pa ? TypeNameOfPath(*pa, da) : std::string(),
                       pb ? TypeNameOfPath(*pb, db) : std::string());
      break;
    case 3:
      order = ThreeWay(fa.modified, fb.modified);
      break;
    default:
      if (da != db) return da ? -1 : 1;
      break;
  }
  return order != 0 ? order : CompareItemNames(a, b);
}

// A null relative asks for the column's caption. A file-system folder has no columns here and
// gives false, as does a column out of range. An item whose data cannot be read succeeds with
// empty text.
bool ShellFolder::GetDetailsOf(PCItemIDList relative, int column, ShellDetails& out) const {
  struct Column {
    const char* caption;
    int width;
    bool right;
  };
  static const Column kComputer[] = {{"Name", 20, false}, {"Type", 16, false},
                                     {"Total Size", 12, true}, {"Free Space", 12, true}};
  static const Column kTrash[] = {{"Name", 25, false}, {"Original Location", 30, false},
                                  {"Date Deleted", 20, false}};
  static const Column kDesktop[] = {{"Name", 25, false}, {"Size", 10, true},
                                    {"Type", 20, false}, {"Modified", 20, false}};
  const Column* columns = nullptr;
  int count = 0;
  switch (kind_) {
    case Kind::kComputer:
      columns = kComputer, count = 4;
      break;
    case Kind::kTrash:
      columns = kTrash, count = 3;
      break;
    case Kind::kDesktop:
      columns = kDesktop, count = 4;
      break;
    case Kind::kFileSystem:
      return false;
  }
  if (column < 0 || column >= count) return false;
  out.width_chars = columns[column].width;
  out.right_aligned = columns[column].right;
  if (!relative) {
    out.text = columns[column].caption;
    return true;
  }
  out.text.clear();
  if (column == 0) {
    out.text = GetDisplayNameOf(relative, SHGDN_NORMAL);
    return true;
  }
  std::optional<std::string> path = ItemPath(relative);
  if (kind_ == Kind::kComputer) {
    if (!path) return true;
    if (column == 1) out.text = "Volume";
    if (column == 2) out.text = std::to_string(DiskSize(*path));
    if (column == 3) out.text = std::to_string(DiskFree(*path));
  } else if (kind_ == Kind::kTrash) {
    std::string name(EntryName(relative));
    // The record keeps the path percent-escaped. It is decoded before the folder part is taken,
    // and made showable last, since the decoded bytes need not be UTF-8.
    if (column == 1) out.text = ShowableName(ExtractFileDir(PercentDecode(TrashInfoValue(name, "Path"))));
    if (column == 2) out.text = TrashInfoValue(name, "DeletionDate");
  } else if (path) {
    FindData data;
    if (!FindFileData(*path, data)) return true;
    bool folder = data.attributes & kFileAttributeDirectory;
    if (column == 1 && !folder) out.text = std::to_string(data.size);
    if (column == 2) out.text = TypeNameOfPath(*path, folder);
    if (column == 3) out.text = FormatFileTime(data.modified);
  }
  return true;
}

std::string ShellFolder::GetInfoTip(PCItemIDList relative) const {
  std::optional<std::string> path = ItemPath(relative);
  FindData data;
  if (!path || !FindFileData(*path, data)) return {};
  bool folder = data.attributes & kFileAttributeDirectory;
  std::string type = TypeNameOfPath(*path, folder);
  std::string tip = "Type: " + (type.empty() ? std::string("File") : type);
  if (!folder) tip += "\nSize: " + std::to_string(data.size) + " bytes";
  tip += "\nDate Modified: " + FormatFileTime(data.modified);
  return tip;
}

// Items without a path, such as Computer, are dropped silently; with none left the menu is still
// made for this folder.
std::unique_ptr<ItemContextMenu> ShellFolder::GetContextMenu(const std::vector<PCItemIDList>& items) const {
  std::vector<std::string> paths;
  for (PCItemIDList item : items) {
    std::optional<std::string> path = ItemPath(item);
    if (path) paths.push_back(*path);
  }
  return std::make_unique<ItemContextMenu>(folder_, std::move(paths));
}

std::shared_ptr<ole::IDropTarget> ShellFolder::GetDropTarget(PCItemIDList relative) const {
  // Both bits must survive GetAttributesOf: the trash is a drop target without being file system,
  // and a plain file is the reverse, so both give null.
  std::uint32_t mask = SFGAO_DROPTARGET | SFGAO_FILESYSTEM;
  if (!GetAttributesOf({relative}, mask) || mask != (SFGAO_DROPTARGET | SFGAO_FILESYSTEM)) return nullptr;
  std::optional<std::string> path = ItemPath(relative);
  return path ? std::make_shared<FolderDropTarget>(*path) : nullptr;
}

// Items without a path are left out, and null is returned when that leaves nothing to drag.
std::shared_ptr<ole::IDataObject> ShellFolder::GetDataObject(const std::vector<PCItemIDList>& items) const {
  std::vector<std::string> paths;
  for (PCItemIDList item : items) {
    std::optional<std::string> path = ItemPath(item);
    if (path) paths.push_back(*path);
  }
  if (paths.empty()) return nullptr;
  return std::make_shared<FileListDataObject>(std::move(paths), ole::DROPEFFECT_COPY);
}

}  // namespace quarno
