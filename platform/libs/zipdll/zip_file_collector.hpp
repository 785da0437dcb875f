// Turns the file patterns of an add into the list of files and folders to
// store, with the name each gets inside the archive.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace quarno::ziplib {

struct ZipAddPattern {
  std::string pattern;  // file, folder or mask ("*", "?"); relative to root
  std::string root;     // folder relative patterns are taken from; empty: current
  bool recurse = false;
  bool encrypt = false;
  std::string password;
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

struct ZipAddItem {
  std::string path;         // the file on disk
  std::string stored_name;  // the name in the archive; folders end with "/"
  bool is_folder = false;
  bool encrypt = false;
  std::string password;
  ZipFileFacts info;
};

struct ZipCollection {
  std::vector<ZipAddItem> items;        // in the order found, each stored name once
  std::vector<std::string> unmatched;   // patterns that matched nothing
  std::vector<std::string> unreadable;  // files found that cannot be read
};

ZipCollection CollectFiles(const std::vector<ZipAddPattern>& lines, const ZipAddOptions& options);

// The stored name for `path` taken relative to `base`: "." and ".." resolved, none
// left at the start, no leading "/", folders kept unless `folder_names` is false.
std::string StoredNameFor(const std::string& path, const std::string& base, bool folder_names);

}  // namespace quarno::ziplib
