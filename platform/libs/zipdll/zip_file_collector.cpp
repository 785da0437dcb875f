#include "platform/libs/zipdll/zip_file_collector.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>

#include "platform/base/file_masks.hpp"
#include "platform/base/files.hpp"
#include "platform/base/long_paths.hpp"
#include "platform/base/name_index_set.hpp"

namespace quarno::ziplib {
namespace {

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// Splits a path into its components with "." dropped and ".." resolved; a ".."
// above the top is dropped.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  return parts;
}

std::string JoinParts(const std::vector<std::string>& parts, size_t from) {
  std::string out;
  for (size_t i = from; i < parts.size(); ++i) {
    if (!out.empty()) out += '/';
    out += parts[i];
  }
  return out;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class Collector {
 public:
  explicit Collector(const ZipAddOptions& options)
      : options_(options), stored_(StoredNameAt{&result_.items}) {}

  void Add(const ZipAddPattern& line);
  ZipCollection Take() { return std::move(result_); }

 private:
  // Adds one file or folder found; `from_mask` marks those found by a mask or by
  // walking a folder (hidden files are left out of those).
  // `named`: the line's own text for the file, which the list may point into.
  bool Take(const ZipAddPattern& line, const std::string& path, const std::string& base,
            const struct stat& info, bool from_mask, std::string_view named = {});
  // One pattern of the line, taken from `base` (absolute, without a final "/").
  void AddPattern(const ZipAddPattern& line, std::string_view text, const std::string& base);
  void Walk(const ZipAddPattern& line, const std::string& folder, const std::string& base,
            const std::string& mask, bool folders_too, bool& matched, int depth);
  bool Excluded(const std::string& stored_name, const std::string& path) const;

  struct StoredNameAt {
    const ZipAddList* items;
    std::string_view operator()(uint32_t index) const { return items->StoredName(index); }
  };

  const ZipAddOptions& options_;
  ZipCollection result_;
  // The stored names taken so far, by their place in result_'s list.
  NameIndexSet<StoredNameAt> stored_;
};

bool Collector::Excluded(const std::string& stored_name, const std::string& path) const {
  const std::string name = BaseName(path);
  std::string plain = stored_name;
  if (!plain.empty() && plain.back() == '/') plain.pop_back();
  for (const auto& mask : options_.excludes)
    if (MatchesMask(plain, mask) || MatchesMask(name, mask) || MatchesMask(path, mask)) return true;
  return false;
}

bool Collector::Take(const ZipAddPattern& line, const std::string& path, const std::string& base,
                     const struct stat& info, bool from_mask, std::string_view named) {
  const bool folder = S_ISDIR(info.st_mode);
  if (from_mask && !options_.hidden_files && BaseName(path).starts_with(".")) return false;
  if (!folder && !S_ISREG(info.st_mode)) return false;  // devices, pipes, sockets
  if (info.st_dev == options_.archive_device && info.st_ino == options_.archive_inode &&
      options_.archive_inode != 0)
    return false;
  std::string stored = StoredNameFor(path, base, options_.folder_names);
  if (stored.empty()) return false;
  if (folder) {
    if (!options_.folder_entries || !options_.folder_names) return true;
    stored += '/';
  }
  if (Excluded(stored, path)) return true;
  if (stored_.Find(stored) != stored_.npos) return true;
  // The permission check alone: opening and closing every file here cost a third of
  // the calls of a small-file add. A file that still cannot be opened when its data
  // is read fails the whole add, so nothing unread is ever reported as stored.
  if (!folder && !MayRead(path, info.st_mode, info.st_uid)) {
    result_.unreadable.push_back(path);
    return true;
  }
  const bool lasts = !named.empty() && named == stored;
  result_.items.Add(path, lasts ? named : std::string_view(stored), base, lasts, folder,
                    line.encrypt && !folder, line.password,
                    {info.st_mode, info.st_size, info.st_mtime});
  stored_.Insert(uint32_t(result_.items.size() - 1));
  return true;
}

void Collector::Walk(const ZipAddPattern& line, const std::string& folder, const std::string& base,
                     const std::string& mask, bool folders_too, bool& matched, int depth) {
  // Deep enough for any real tree; a deeper one is a loop through bind mounts.
  if (depth > 256) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), &closedir);
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  dir.reset();
  std::sort(names.begin(), names.end());
  std::vector<std::string> subfolders;
  for (const auto& name : names) {
    const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
    struct stat link_info {};
    if (StatLongPath(path, link_info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    struct stat info = link_info;
    // Links to files are followed; links to folders are not walked (loops).
    if (S_ISLNK(link_info.st_mode) && (StatLongPath(path, info) != 0 || S_ISDIR(info.st_mode)))
      continue;
    if (S_ISDIR(info.st_mode)) {
      if (!line.recurse) continue;
      if (!options_.hidden_files && name.starts_with(".")) continue;
      subfolders.push_back(path);
      continue;
    }
    if (MatchesMask(name, mask) && Take(line, path, base, info, true)) matched = true;
  }
  for (const auto& sub : subfolders) {
    struct stat info {};
    if (StatLongPath(sub, info) != 0) continue;
    if (folders_too && Take(line, sub, base, info, true)) matched = true;
    Walk(line, sub, base, mask, folders_too, matched, depth + 1);
  }
}

void Collector::Add(const ZipAddPattern& line) {
  std::string base = line.root.empty() ? CurrentFolder() : std::string(line.root);
  while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) base.pop_back();
  if (!base.starts_with("/")) base = CurrentFolder() + "/" + base;
  if (line.files.empty()) return AddPattern(line, line.pattern, base);
  for (size_t start = 0; start < line.files.size();) {
    size_t end = line.files.find('\0', start);
    if (end == std::string_view::npos) end = line.files.size();
    if (end > start) AddPattern(line, line.files.substr(start, end - start), base);
    start = end + 1;
  }
}

void Collector::AddPattern(const ZipAddPattern& line, std::string_view text,
                           const std::string& base) {
  std::string pattern(text);
  while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
  const std::string full = pattern.starts_with("/") ? pattern : base + "/" + pattern;
  bool matched = false;

  const size_t slash = full.rfind('/');
  const std::string folder = slash == 0 ? "/" : full.substr(0, slash);
  const std::string last = full.substr(slash + 1);
  // "*" and "*.*" take the folders too, so a tree comes with its empty folders.
  const bool everything = last == "*" || last == "*.*";
  // A name that is a file ("q?.txt" itself) is that file, never a mask; "*" and
  // "*.*" take every file, one of that name too.
  struct stat named {};
  if (HasWildcard(last) &&
      (everything || StatLongPath(full, named, AT_SYMLINK_NOFOLLOW) != 0)) {
    Walk(line, folder, base, last, everything, matched, 0);
  } else {
    struct stat info {};
    if (StatLongPath(full, info) == 0) {
      matched = Take(line, full, base, info, false, text);
      if (S_ISDIR(info.st_mode) && line.recurse) Walk(line, full, base, "*", true, matched, 0);
    }
  }
  if (!matched) result_.unmatched.emplace_back(text);
}

}  // namespace

void ZipAddList::Add(std::string_view path, std::string_view stored_name, std::string_view base,
                     bool name_lasts, bool is_folder, bool encrypt, std::string_view password,
                     const ZipFileFacts& info) {
  Packed item{};
  item.name_size = uint32_t(stored_name.size());
  // Mostly the path is the add's folder and the stored name.
  size_t base_index = kOwnPath;
  if (path.size() == base.size() + 1 + stored_name.size() && path.starts_with(base) &&
      path[base.size()] == '/' && path.ends_with(stored_name)) {
    if (bases_.empty() || bases_.back() != base) {
      if (bases_.size() < kOwnPath) bases_.emplace_back(base);
    }
    if (!bases_.empty() && bases_.back() == base) base_index = bases_.size() - 1;
  }
  item.base = uint16_t(base_index);
  if (base_index != kOwnPath) {
    item.text = name_lasts ? stored_name.data() : text_.Keep(stored_name);
  } else {
    // Else mostly the stored name is the end of the path.
    item.name_follows = !path.ends_with(stored_name);
    item.text = text_.Keep(path, item.name_follows ? stored_name : std::string_view());
    item.path_size = uint32_t(path.size());
  }
  size_t index = 0;
  while (index < passwords_.size() && passwords_[index] != password) ++index;
  if (index == passwords_.size()) {
    // A password is given a line: no add has this many lines of their own.
    if (index >= (1 << 15)) throw std::length_error("too many passwords");
    passwords_.emplace_back(password);
  }
  item.password = uint16_t(index);
  item.is_folder = is_folder;
  item.encrypt = encrypt;
  item.size = info.size;
  item.mtime = info.mtime;
  item.mode = info.mode;
  items_.push_back(item);
}

std::string_view ZipAddList::StoredName(size_t index) const {
  const Packed& item = items_[index];
  if (item.base != kOwnPath) return std::string_view(item.text, item.name_size);
  const char* name = item.name_follows ? item.text + item.path_size
                                       : item.text + item.path_size - item.name_size;
  return std::string_view(name, item.name_size);
}

ZipAddItem ZipAddList::operator[](size_t index) const {
  const Packed& item = items_[index];
  const std::string_view name = StoredName(index);
  std::string path;
  if (item.base != kOwnPath) {
    const std::string& base = bases_[item.base];
    path.reserve(base.size() + 1 + name.size());
    path.append(base).append(1, '/').append(name);
  } else {
    path.assign(item.text, item.path_size);
  }
  return {std::move(path), name, passwords_[item.password], item.is_folder != 0,
          item.encrypt != 0, {item.mode, item.size, item.mtime}};
}

std::string StoredNameFor(const std::string& path, const std::string& base, bool folder_names) {
  const auto parts = Components(path);
  if (!folder_names) return parts.empty() ? std::string() : parts.back();
  // A path given relative to the base keeps its own words, less any climb above the
  // base ("../other/f" is stored as "other/f").
  if (!base.empty() && base != "/" && path.size() > base.size() + 1 &&
      path.compare(0, base.size(), base) == 0 && path[base.size()] == '/')
    return JoinParts(Components(path.substr(base.size() + 1)), 0);
  const auto base_parts = Components(base);
  const bool inside = parts.size() > base_parts.size() &&
                      std::equal(base_parts.begin(), base_parts.end(), parts.begin());
  return JoinParts(parts, inside ? base_parts.size() : 0);
}

ZipCollection CollectFiles(const std::vector<ZipAddPattern>& lines, const ZipAddOptions& options) {
  Collector collector(options);
  for (const auto& line : lines) collector.Add(line);
  return collector.Take();
}

}  // namespace quarno::ziplib
