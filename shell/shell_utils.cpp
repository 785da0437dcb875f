/*
 * Converts shell items between item lists, paths, names, icon indexes and text, and holds a few
 * file helpers. Validity, display name and icon lookups on an absolute list follow one path: the
 * empty list, which is the desktop, is handled first because it has no parent, then the parent is
 * bound as a folder and asked about the last item. Failed lookups give an empty string, -1, null
 * or false, while a bad drive letter, a too short path and a failed wipe raise exceptions.
 */
#include "shell/shell_utils.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <QLocale>

#include "platform/base/exceptions.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/special_folders.hpp"
#include "platform/base/strings.hpp"
#include "platform/shellns/change_bus.hpp"
#include "platform/shellns/file_info.hpp"
#include "platform/shellns/mount_table.hpp"

namespace quarno {

// A link to a directory counts, since stat follows it; any stat failure reads as absent.
bool ShellDirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string PIDLToString(PCItemIDList pidl) {
  std::optional<std::string> path = PathFromIDList(pidl);
  return path ? *path : std::string();
}

bool IsDesktopPIDL(PCItemIDList pidl) { return pidl && ILItemSize(pidl) == 0; }

bool IsDriveRoot(PCItemIDList pidl) {
  std::string path = PIDLToString(pidl);
  if (path.empty()) return false;
  for (const MountedVolume& volume : MountedVolumes()) {
    // The match is exact, so with a volume at /mnt/a the folder /mnt/a/b is no root.
    if (volume.mount_path == path) return true;
  }
  return false;
}

bool IsDriveReady(char letter) {
  char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter;
  if (upper < 'A' || upper > 'Z') throw EConvertError("Not a valid drive ID");
  return true;
}

bool isRecycleBin(PCItemIDList pidl) {
  PidlPtr bin(SpecialFolderLocation(kCsidlBitBucket));
  return pidl && ILIsEqual(pidl, bin.get());
}

bool isValidPIDL(PCItemIDList pidl) {
  if (!pidl) return false;
  if (IsDesktopPIDL(pidl)) return true;
  PidlPtr parent(ILCloneParent(pidl));
  ShellFolderPtr folder = ShellFolder::Bind(parent.get());
  if (!folder) return false;
  std::uint32_t mask = SFGAO_VALIDATE;
  return folder->GetAttributesOf({ILFindLastID(pidl)}, mask);
}

void FlushCache() {}

bool HasAttributes(std::uint32_t mask, const ShellFolderPtr& folder, PCItemIDList relative) {
  if (!folder || !relative) return false;
  std::uint32_t answer = mask;
  // One bit of the mask is enough: asked for two attributes, an item with either gives true.
  return folder->GetAttributesOf({relative}, answer) && (answer & mask) != 0;
}

bool GetItemIDFromPath(const ShellFolderPtr& folder, const std::string& path, PidlPtr& pidl) {
  return folder && folder->ParseDisplayName(path, pidl);
}

PItemIDList GetFilePIDLOnDesktop(const std::string& name) {
  ShellFolderPtr desktop = ShellFolder::Desktop();
  std::string desktop_path = desktop->ListedFolder();
  std::vector<PidlPtr> items;
  if (!desktop->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN,
                            items)) {
    return nullptr;
  }
  for (const PidlPtr& item : items) {
    std::optional<std::string> path = desktop->ItemPath(item.get());
    // Only entries of the desktop folder itself: Home and the like lie
    // elsewhere and have no name relative to it.
    if (!path || ExtractFileDir(*path) != desktop_path) continue;
    // The clone is the caller's to free; the list it copies dies with items on return.
    if (AnsiSameText(ExtractFileName(*path), name)) return ILClone(item.get());
  }
  return nullptr;
}

bool GetTrueDesktopFolderandPIDL(ShellFolderPtr& folder, PidlPtr& pidl) {
  // Going through the path turns the desktop's own list into one that leads down the file system,
  // so that it has a parent to bind.
  PidlPtr desktop(IDListFromPath(PIDLToString(PidlPtr(SpecialFolderLocation(0)).get())));
  if (!desktop) return false;
  PidlPtr parent(ILCloneParent(desktop.get()));
  folder = ShellFolder::Bind(parent.get());
  pidl.reset(ILCloneFirst(ILFindLastID(desktop.get())));
  return folder != nullptr;
}

bool GetSpecialFolderPath(int csidl, std::string& path) {
  PidlPtr pidl(SpecialFolderLocation(csidl));
  if (!pidl) return false;
  path = PIDLToString(pidl.get());
  return !path.empty();
}

std::string GetPIDLDisplayName(PCItemIDList pidl) {
  if (!pidl) return {};
  if (IsDesktopPIDL(pidl)) return ShellFolder::Desktop()->GetDisplayNameOf(pidl, SHGDN_NORMAL);
  PidlPtr parent(ILCloneParent(pidl));
  ShellFolderPtr folder = ShellFolder::Bind(parent.get());
  return folder ? folder->GetDisplayNameOf(ILFindLastID(pidl), SHGDN_NORMAL) : std::string();
}

int GetPIDLIconIndex(PCItemIDList pidl, bool open) {
  if (!pidl) return -1;
  if (IsDesktopPIDL(pidl)) return IconIndexOfPlace(PlaceIcon::kDesktop);
  PidlPtr parent(ILCloneParent(pidl));
  ShellFolderPtr folder = ShellFolder::Bind(parent.get());
  return GetShellIconIndex(folder, ILFindLastID(pidl), open);
}

int GetShellIconIndex(const ShellFolderPtr& folder, PCItemIDList relative, bool open) {
  if (!folder || ILIsEmpty(relative)) return -1;
  ItemTag tag;
  std::string_view data;
  if (!ReadItem(relative, tag, data)) return -1;
  // Volumes and the virtual folders get fixed icons before any path is asked for; an unlisted
  // virtual folder gives -1 and does not reach the path lookup.
  if (tag == ItemTag::kVolume) return IconIndexOfPlace(PlaceIcon::kVolume);
  if (tag == ItemTag::kVirtual && data.size() == 1) {
    switch (static_cast<VirtualFolder>(data[0])) {
      case VirtualFolder::kComputer:
        return IconIndexOfPlace(PlaceIcon::kComputer);
      case VirtualFolder::kHome:
        return IconIndexOfPlace(PlaceIcon::kHome);
      case VirtualFolder::kTrash:
        return IconIndexOfPlace(PlaceIcon::kTrash);
    }
    return -1;
  }
  std::optional<std::string> path = folder->ItemPath(relative);
  return path ? IconIndexOfPath(*path, open) : -1;
}

int GetIconIndexByAttributes(const std::string& name, std::uint32_t attributes) {
  return IconIndexByName(name, attributes & kFileAttributeDirectory);
}

int GetPathIconIndex(const std::string& path, bool open) { return IconIndexOfPath(path, open); }

std::string MakeRelativePath(const std::string& base, const std::string& full) {
  if (full.size() < base.size()) throw EConvertError("Paths are invalid");
  // With base /a and full /a/b/c the cut leaves /b/c, and dropping the slash gives b/c; equal
  // paths give an empty string.
  std::string rest = full.substr(base.size());
  if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  return rest;
}

std::string PIDLToBytes(PCItemIDList pidl) { return ILToBytes(pidl); }

std::string PIDLToText(PCItemIDList pidl) {
  // Null and the desktop share the empty text, so a null list put through here and StringToPIDL
  // comes back as the desktop.
  if (IsDesktopPIDL(pidl) || !pidl) return {};
  return ILToText(pidl);
}

PItemIDList StringToPIDL(const std::string& text) {
  if (text.empty()) return SpecialFolderLocation(kCsidlDesktop);
  return ILFromText(text);
}

std::string InsertThousandSeparators(const std::string& digits, char separator) {
  if (digits.size() < 4) return digits;
  std::string out;
  size_t lead = digits.size() % 3;
  for (size_t i = 0; i < digits.size(); ++i) {
    // For 1234567 lead is 1, so separators go before indexes 1 and 4: 1,234,567. The i >= lead
    // test matters because the subtraction is unsigned: for 12345 at i = 1 it wraps to a value
    // divisible by 3 and would split off the 1.
    if (i != 0 && (i - lead) % 3 == 0 && i >= lead) out += separator;
    out += digits[i];
  }
  return out;
}

std::string InsertThousandSeparators(const std::string& digits) {
  QString group = QLocale().groupSeparator();
  // One char can hold only a single ASCII separator; a no-break space, for one, falls back to a
  // comma.
  char separator = group.size() == 1 && group[0].unicode() < 0x80
                       ? static_cast<char>(group[0].unicode())
                       : ',';
  return InsertThousandSeparators(digits, separator);
}

void WipeFile(const std::string& file_name) {
  // There is no O_TRUNC, so the old bytes stay in place to be written over. O_NOFOLLOW makes a
  // link fail to open, and O_NONBLOCK keeps the open from waiting on a special file before the
  // type check rejects it.
  int fd = ::open(file_name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    throw EInOutError("Cannot open file \"" + ShowableName(file_name) +
                      "\". " + std::strerror(errno));
  }
  // Always throws, so no caller continues past it. The reason text is built from errno before
  // close can change it.
  auto fail = [&](const std::string& why) {
    ::close(fd);
    throw EInOutError("Cannot wipe file \"" + ShowableName(file_name) + "\". " + why);
  };
  struct stat st;
  if (::fstat(fd, &st) != 0) fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) fail("Only regular files can be wiped.");
  // An advisory lock, let go when the file is closed; a conflicting one makes the wipe fail at
  // once instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) fail(std::strerror(errno));
  std::vector<char> block(64 * 1024, 'X');
  std::int64_t left = st.st_size;
  while (left > 0) {
    // A file of 150000 bytes goes out as 65536, 65536 and 18928; a short write lowers left only by
    // what was written.
    size_t chunk = static_cast<size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
    ssize_t written = ::write(fd, block.data(), chunk);
    if (written < 0 && errno == EINTR) continue;
    // Zero counts as failure, since retrying it could loop forever.
    if (written <= 0) fail(written < 0 ? std::strerror(errno) : "Nothing could be written.");
    left -= written;
  }
  // Flushed before the delete: once the name is gone the system may drop unwritten pages, and the
  // X bytes might never reach the disk.
  if (::fsync(fd) != 0) fail(std::strerror(errno));
  ::close(fd);
  if (::unlink(file_name.c_str()) != 0) {
    throw EInOutError(Format("File %s could not be deleted.", {file_name}));
  }
  ShellChangeNotifyPath(SHCNE_DELETE, file_name);
}

std::string AddBackslash(const std::string& path) {
  if (path.empty() || path.back() == '/') return path;
  return path + "/";
}

}  // namespace quarno
