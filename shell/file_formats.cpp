/*
 * Converts file lists between three in-memory data formats (paths, mapped names, shell identifier
 * lists) and the clipboard formats that carry them as bytes. TakeBytes and PutBytes handle the
 * bytes, with ByteSize giving the exact length PutBytes demands, while Assign and AssignTo copy
 * from and to a data format. Paths and identifier lists turn into each other through Filenames and
 * IDListsFromPaths, which share one layout: the parent folder's list first, then one relative list
 * per file.
 */
#include "shell/file_formats.hpp"

#include <cstring>

#include "platform/base/exceptions.hpp"
#include "platform/ole/clipboard_formats.hpp"
#include "platform/ole/file_name_map.hpp"
#include "platform/ole/mime_mapping.hpp"
#include "platform/shellns/shell_namespace.hpp"

namespace quarno {
namespace {

std::u16string ToWide(const std::string& text) { return ole::Utf8ToUtf16(text); }
std::string FromWide(const std::u16string& text) { return ole::Utf16ToUtf8(text); }

}  // namespace

// ---- data formats ------------------------------------------------------------------

void TFileDataFormat::SetFiles(std::vector<std::string> files) {
  NotifyChanging();
  files_ = std::move(files);
}

// Appends, unlike SetFiles, so names that are already in the list stay.
void TFileDataFormat::AddFile(std::string file) {
  NotifyChanging();
  files_.push_back(std::move(file));
}

void TFileDataFormat::Clear() {
  NotifyChanging();
  files_.clear();
}

void TFileMapDataFormat::SetMappedNames(std::vector<std::string> names) {
  NotifyChanging();
  names_ = std::move(names);
}

void TFileMapDataFormat::Clear() {
  NotifyChanging();
  names_.clear();
}

void TPIDLDataFormat::SetIDLists(std::vector<std::string> lists) {
  NotifyChanging();
  lists_ = std::move(lists);
}

void TPIDLDataFormat::Clear() {
  NotifyChanging();
  lists_.clear();
}

// ---- the file-name view of identifier lists --------------------------------------

int FilenameCount(const std::vector<std::string>& lists) {
  // Entry 0 is the parent and names no file: three lists give 2 filenames, and a parent alone
  // gives 0.
  return lists.size() < 2 ? 0 : static_cast<int>(lists.size()) - 1;
}

// Joins the parent with child index + 1 and asks the shell for the path. A bad index throws, but a
// malformed list or an item without a path gives an empty string.
std::string FilenameAt(const std::vector<std::string>& lists, int index) {
  if (index < 0 || index >= FilenameCount(lists)) throw Exception("Filename index out of range");
  const std::string& parent = lists[0];
  const std::string& child = lists[static_cast<size_t>(index) + 1];
  // Checked before ILFromBytes, which gets no length of its own to check against other than the
  // string's.
  if (!ILIsWellFormed(reinterpret_cast<const std::uint8_t*>(parent.data()), parent.size()) ||
      !ILIsWellFormed(reinterpret_cast<const std::uint8_t*>(child.data()), child.size())) {
    return {};
  }
  PidlPtr p(ILFromBytes(parent)), c(ILFromBytes(child));
  PidlPtr full(ILCombine(p.get(), c.get()));
  return PathFromIDList(full.get()).value_or(std::string());
}

// Items without a path stay in the result as empty strings, so position i still belongs to lists[i
// + 1].
std::vector<std::string> Filenames(const std::vector<std::string>& lists) {
  std::vector<std::string> names;
  for (int i = 0; i < FilenameCount(lists); ++i) names.push_back(FilenameAt(lists, i));
  return names;
}

// Parses each path to an absolute identifier list, then splits all of them after their shared
// leading items. Lists is cleared first, so it must not be the same vector as paths, and it stays
// empty on failure. An empty paths gives false without an error text.
bool IDListsFromPaths(const std::vector<std::string>& paths, std::vector<std::string>& lists, std::string* error) {
  lists.clear();
  std::shared_ptr<ShellFolder> desktop = ShellFolder::Desktop();
  if (!desktop) {
    if (error) *error = "Failed to get interface to Desktop";
    return false;
  }
  std::vector<std::string> absolute;
  for (const std::string& path : paths) {
    PidlPtr pidl;
    if (!desktop->ParseDisplayName(path, pidl) || !pidl) {
      if (error) *error = "Invalid filename: " + path;
      return false;
    }
    absolute.push_back(ILToBytes(pidl.get()));
  }
  if (absolute.empty()) return false;
  // The longest run of leading items that every list shares.
  auto item_size = [](const std::string& bytes, size_t at) -> size_t {
    // Reads the item's little-endian 16-bit size, which counts its own two bytes, so adding it to
    // the offset lands on the next item. Both the terminator and the end of the bytes give 0.
    if (at + 2 > bytes.size()) return 0;
    return static_cast<std::uint8_t>(bytes[at]) | (static_cast<std::uint8_t>(bytes[at + 1]) << 8);
  };
  size_t common = 0;  // bytes of the shared items
  // Compares whole items, so the split cannot fall inside one. Lists with items of 20, 30, 40 and
  // 20, 30, 50 bytes that share the first two stop at common = 50.
  for (;;) {
    size_t size = item_size(absolute[0], common);
    if (size == 0) break;
    bool shared = std::all_of(absolute.begin(), absolute.end(), [&](const std::string& a) {
      return item_size(a, common) == size && a.compare(common, size, absolute[0], common, size) == 0;
    });
    if (!shared) break;
    common += size;
  }
  // A single path keeps its own last item as the child.
  if (absolute.size() == 1 && common == absolute[0].size() - 2 && common > 0) {
    PidlPtr whole(ILFromBytes(absolute[0]));
    common -= ILItemSize(ILFindLastID(whole.get()));
  }
  // The cut prefix has lost its terminator, so two zero bytes are added; each child runs to the
  // end of its list and keeps its own.
  lists.push_back(absolute[0].substr(0, common) + std::string(2, '\0'));
  for (const std::string& a : absolute) lists.push_back(a.substr(common));
  return true;
}

// ---- clipboard formats --------------------------------------------------------------

bool TFileClipboardFormat::TakeBytes(const std::uint8_t* bytes, std::size_t size) {
  if (size < 21) return false;
  return ole::ParseFileDropBlock(bytes, size, Files) && !Files.empty();
}

// Must agree with the block MakeFileDropBlock builds, or PutBytes refuses. Each name takes one
// byte beyond its length: names of 10 and 12 bytes give 21 + 2 + 22 = 45.
std::size_t TFileClipboardFormat::ByteSize() const {
  std::size_t size = 21 + Files.size();
  for (const std::string& f : Files) size += f.size();
  return size;
}

bool TFileClipboardFormat::PutBytes(std::uint8_t* buffer, std::size_t size) const {
  ole::GlobalMemory block = ole::MakeFileDropBlock(Files);
  if (block.size() != size) return false;
  std::memcpy(buffer, block.data(), size);
  return true;
}

bool TFileClipboardFormat::Assign(TCustomDataFormat& from) {
  if (auto* files = dynamic_cast<TFileDataFormat*>(&from)) {
    Files = files->Files();
    return true;
  }
  if (auto* pidls = dynamic_cast<TPIDLDataFormat*>(&from)) {
    Files = Filenames(pidls->IDLists());
    return true;
  }
  return false;
}

bool TFileClipboardFormat::AssignTo(TCustomDataFormat& to) {
  if (auto* files = dynamic_cast<TFileDataFormat*>(&to)) {
    files->SetFiles(Files);
    return true;
  }
  if (auto* pidls = dynamic_cast<TPIDLDataFormat*>(&to)) {
    // Converted into a local first, so a path that fails to parse leaves the target format as it
    // was.
    std::vector<std::string> lists;
    if (!IDListsFromPaths(Files, lists)) return false;
    pidls->SetIDLists(std::move(lists));
    return true;
  }
  return false;
}

std::uint16_t TPIDLClipboardFormat::GetClipboardFormat() {
  return ole::RegisterClipboardFormat("Shell IDList Array");
}

bool TPIDLClipboardFormat::TakeBytes(const std::uint8_t* bytes, std::size_t size) {
  PidlPtr parent;
  std::vector<PidlPtr> children;
  if (!ParseIDListArray(bytes, size, parent, children) || children.empty()) return false;
  // Cleared after the parse succeeded, so a refused block keeps the old lists. The parent goes in
  // first, as FilenameAt expects.
  IDLists.clear();
  IDLists.push_back(ILToBytes(parent.get()));
  for (const PidlPtr& child : children) IDLists.push_back(ILToBytes(child.get()));
  return true;
}

std::size_t TPIDLClipboardFormat::ByteSize() const {
  if (IDLists.size() < 2) return 0;
  // A 4-byte count, a 4-byte offset for the parent and each child, then the lists themselves: a
  // parent of 22 bytes and one child of 32 give 4 + 8 + 54 = 66.
  std::size_t size = 4 + 4 * IDLists.size();
  for (const std::string& list : IDLists) size += list.size();
  return size;
}

bool TPIDLClipboardFormat::PutBytes(std::uint8_t* buffer, std::size_t size) const {
  if (IDLists.size() < 2) return false;
  std::vector<PidlPtr> owned;
  for (const std::string& list : IDLists) {
    if (!ILIsWellFormed(reinterpret_cast<const std::uint8_t*>(list.data()), list.size())) return false;
    owned.emplace_back(ILFromBytes(list));
  }
  // These are borrowed pointers, so owned has to stay alive until MakeIDListArray has built the
  // block.
  std::vector<PCItemIDList> children;
  for (size_t i = 1; i < owned.size(); ++i) children.push_back(owned[i].get());
  std::vector<std::uint8_t> block = MakeIDListArray(owned[0].get(), children);
  if (block.size() != size) return false;
  std::memcpy(buffer, block.data(), size);
  return true;
}

bool TPIDLClipboardFormat::Assign(TCustomDataFormat& from) {
  if (auto* pidls = dynamic_cast<TPIDLDataFormat*>(&from)) {
    IDLists = pidls->IDLists();
    return true;
  }
  // IDLists is the output here, so a failed conversion leaves it empty instead of keeping its
  // former lists.
  if (auto* files = dynamic_cast<TFileDataFormat*>(&from)) return IDListsFromPaths(files->Files(), IDLists);
  return false;
}

bool TPIDLClipboardFormat::AssignTo(TCustomDataFormat& to) {
  if (auto* pidls = dynamic_cast<TPIDLDataFormat*>(&to)) {
    pidls->SetIDLists(IDLists);
    return true;
  }
  if (auto* files = dynamic_cast<TFileDataFormat*>(&to)) {
    files->SetFiles(Filenames(IDLists));
    return true;
  }
  return false;
}

std::uint16_t TFilenameClipboardFormat::GetClipboardFormat() { return ole::RegisterClipboardFormat("FileName"); }

// Holds a single name: of several files the first is taken, and an empty list gives false.
bool TFilenameClipboardFormat::Assign(TCustomDataFormat& from) {
  auto* files = dynamic_cast<TFileDataFormat*>(&from);
  if (!files || files->Files().empty()) return false;
  Data = files->Files()[0];
  return true;
}

bool TFilenameClipboardFormat::AssignTo(TCustomDataFormat& to) {
  auto* files = dynamic_cast<TFileDataFormat*>(&to);
  if (!files || Data.empty()) return false;
  // Added to the files already there, not put in their place.
  files->AddFile(Data);
  return true;
}

std::uint16_t TFilenameWClipboardFormat::GetClipboardFormat() { return ole::RegisterClipboardFormat("FileNameW"); }

bool TFilenameWClipboardFormat::Assign(TCustomDataFormat& from) {
  auto* files = dynamic_cast<TFileDataFormat*>(&from);
  if (!files || files->Files().empty()) return false;
  Data = ToWide(files->Files()[0]);
  return true;
}

bool TFilenameWClipboardFormat::AssignTo(TCustomDataFormat& to) {
  auto* files = dynamic_cast<TFileDataFormat*>(&to);
  if (!files || Data.empty()) return false;
  files->AddFile(FromWide(Data));
  return true;
}

std::uint16_t TFilenameMapClipboardFormat::GetClipboardFormat() {
  return ole::RegisterClipboardFormat(wide_ ? "FileNameMapW" : "FileNameMap");
}

// Builds the whole map just to measure it. PutBytes uses the same builder with the same width, so
// the sizes agree as long as Names stays unchanged in between.
std::size_t TFilenameMapClipboardFormat::ByteSize() const {
  return Names.empty() ? 0 : ole::MakeFileNameMap(Names, wide_).size();
}

bool TFilenameMapClipboardFormat::PutBytes(std::uint8_t* buffer, std::size_t size) const {
  ole::GlobalMemory bytes = ole::MakeFileNameMap(Names, wide_);
  if (bytes.size() != size) return false;
  std::memcpy(buffer, bytes.data(), size);
  return true;
}

bool TFilenameMapClipboardFormat::TakeBytes(const std::uint8_t* bytes, std::size_t size) {
  return ole::ParseFileNameMap(bytes, size, wide_, Names);
}

bool TFilenameMapClipboardFormat::Assign(TCustomDataFormat& from) {
  auto* map = dynamic_cast<TFileMapDataFormat*>(&from);
  if (map) Names = map->MappedNames();
  return map != nullptr;
}

bool TFilenameMapClipboardFormat::AssignTo(TCustomDataFormat& to) {
  auto* map = dynamic_cast<TFileMapDataFormat*>(&to);
  if (map) map->SetMappedNames(Names);
  return map != nullptr;
}

// Pairs each data format with the clipboard formats that can fill it. Priority 0 goes to its
// direct format, 1 to the one converted between paths and identifier lists, and 2 to the
// single-name formats, which carry one file.
void RegisterFileFormats(TDataFormatMap& map) {
  const unsigned both = kUsageSource | kUsageTarget;
  auto file = [] { return std::make_unique<TFileClipboardFormat>(); };
  auto pidl = [] { return std::make_unique<TPIDLClipboardFormat>(); };
  map.Add("TPIDLDataFormat", "TPIDLClipboardFormat", pidl, 0, kDirGet, both);
  map.Add("TPIDLDataFormat", "TFileClipboardFormat", file, 1, kDirGet, both);
  map.Add("TFileDataFormat", "TFileClipboardFormat", file, 0, kDirGet, both);
  map.Add("TFileDataFormat", "TPIDLClipboardFormat", pidl, 1, kDirGet, both);
  // Equal priorities are tried newest first: wide before 8-bit.
  map.Add("TFileDataFormat", "TFilenameClipboardFormat", [] { return std::make_unique<TFilenameClipboardFormat>(); },
          2, kDirGet, both);
  map.Add("TFileDataFormat", "TFilenameWClipboardFormat",
          [] { return std::make_unique<TFilenameWClipboardFormat>(); }, 2, kDirGet, both);
  map.Add("TFileMapDataFormat", "TFilenameMapClipboardFormat",
          [] { return std::make_unique<TFilenameMapClipboardFormat>(false); }, 0, kDirGet, both);
  // Shares priority 0 with the 8-bit map and is added after it, so the wide names are tried first
  // here too.
  map.Add("TFileMapDataFormat", "TFilenameMapWClipboardFormat",
          [] { return std::make_unique<TFilenameMapClipboardFormat>(true); }, 0, kDirGet, both);
}

}  // namespace quarno
