// Folder trees for the script tests on real archives: each file's '/'-separated
// name below a root, with its bytes, written out and read back.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "tests/engine/fake_archive.hpp"

namespace quarno::testing {

using Tree = std::map<std::string, std::string>;

// The tree the scripts pack and convert: a file at the top, folders two deep, a
// binary file and one name in two folders.
inline const Tree& ScriptSourceTree() {
  static const Tree tree = {
      {"top.txt", "at the top"},
      {"docs/readme.txt", std::string(300, 'r')},
      {"docs/deep/data.bin", std::string("\x00\x01\x02\xff binary", 11)},
      {"other/readme.txt", "a second readme in another folder"},
  };
  return tree;
}

// Writes every file of `tree` below `root` (a folder name ending in "/"), making
// the folders it needs.
inline void WriteTree(const std::string& root, const Tree& tree) {
  for (const auto& [name, content] : tree) {
    ForceDirectories(ExtractFilePath(root + name));
    WriteFile(root + name, content);
  }
}

// The regular files below `root`; none when there is no such folder.
inline Tree ReadTree(const std::string& root) {
  Tree tree;
  if (!DirectoryExists(root)) return tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    tree[std::filesystem::relative(entry.path(), root).string()] = ReadFile(entry.path());
  }
  return tree;
}

}  // namespace quarno::testing
