// Turns the file patterns of an add into the list of files and folders to
// store, with the name each gets inside the archive.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/text_blocks.hpp"

namespace quarno::ziplib {

// The texts are the caller's (an add may name each of many files on its own line).
struct ZipAddPattern {
  std::string_view pattern;  // file, folder or mask ("*", "?"); relative to root
  std::string_view root;     // folder relative patterns are taken from; empty: current
  bool recurse = false;
  bool encrypt = false;
  std::string_view password;
  // Files named one by one, each ended by '\0'; when set, these are the line's
  // patterns and `pattern` is unused.
  std::string_view files;
};

struct ZipAddOptions {
  bool folder_names = true;     // store names with their folders
  bool folder_entries = false;  // store entries for the folders themselves
  bool hidden_files = false;    // take files whose names start with "." from masks
  std::vector<std::string> excludes;
  // The archive being written, never added to itself (0/0: no such file yet).
  dev_t archive_device = 0;
  ino_t archive_inode = 0;
};

// What an add uses of a file's stat; one is kept per file found, and a whole stat
// is six times the size.
struct ZipFileFacts {
  mode_t mode = 0;
  off_t size = 0;
  time_t mtime = 0;
};

// One file or folder to store, as the list hands it out: the stored name is the
// list's text.
struct ZipAddItem {
  std::string path;              // the file on disk
  std::string_view stored_name;  // the name in the archive; folders end with "/"
  std::string_view password;
  bool is_folder = false;
  bool encrypt = false;
  ZipFileFacts info;
};

// The files of an add in the order found. Kept compact, as an add may find millions:
// the texts in blocks that never move, a few fixed fields a file. A path that is
// the add's folder and the stored name keeps the name alone, and a name whose text
// outlives the list (the caller's) is not copied at all.
class ZipAddList {
 public:
  ZipAddList() = default;
  ZipAddList(ZipAddList&&) = default;
  ZipAddList& operator=(ZipAddList&&) = default;

  // `base`: the folder the names are taken from, without a final "/";
  // `name_lasts`: the text of `stored_name` outlives the list.
  void Add(std::string_view path, std::string_view stored_name, std::string_view base,
           bool name_lasts, bool is_folder, bool encrypt, std::string_view password,
           const ZipFileFacts& info);
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  ZipAddItem operator[](size_t index) const;
  std::string_view StoredName(size_t index) const;
  // Without making the item's path.
  bool Encrypted(size_t index) const { return items_[index].encrypt != 0; }
  bool HasOwnPassword(size_t index) const { return !passwords_[items_[index].password].empty(); }
  bool IsFolder(size_t index) const { return items_[index].is_folder != 0; }
  off_t Size(size_t index) const { return items_[index].size; }

 private:
  static constexpr uint16_t kOwnPath = (1 << 14) - 1;
  // Forty bytes.
  struct Packed {
    // The path, with the stored name after it unless it is the path's end; or,
    // under a base, the stored name alone.
    const char* text;
    uint32_t path_size;
    uint32_t name_size;
    off_t size;
    time_t mtime;
    mode_t mode;
    uint16_t password : 15;  // index in passwords_
    uint16_t encrypt : 1;
    uint16_t base : 14;      // index in bases_, or kOwnPath
    uint16_t name_follows : 1;
    uint16_t is_folder : 1;
  };
  TextBlocks text_;
  // In fixed blocks: a vector's doubling would leave up to as much again unused.
  std::deque<Packed> items_;
  std::vector<std::string> passwords_;  // each distinct one once (one a pattern at most)
  std::vector<std::string> bases_;      // each distinct one once (one a pattern at most)
};

struct ZipCollection {
  ZipAddList items;                     // each stored name once
  std::vector<std::string> unmatched;   // patterns that matched nothing
  std::vector<std::string> unreadable;  // files found that cannot be read
};

// The collection's stored names may be the lines' own texts: those outlive it.
ZipCollection CollectFiles(const std::vector<ZipAddPattern>& lines, const ZipAddOptions& options);

// The stored name for `path` taken relative to `base`: "." and ".." resolved, none
// left at the start, no leading "/", folders kept unless `folder_names` is false.
std::string StoredNameFor(const std::string& path, const std::string& base, bool folder_names);

}  // namespace quarno::ziplib
