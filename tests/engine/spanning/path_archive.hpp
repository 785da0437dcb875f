// A fake back-end for the tests of whole-file operations and scripts: an
// "archive" is a text file with one line per member, "path\name=content" (the
// format of tests/engine/fake_archive). Unlike that fake it stores folders on
// add (relative to AddBaseDir when set), replaces members of the same name,
// records the password of the last add, gives every member the archive file's
// date, and can rename members in place.
//
// The registration puts back whatever served the types before, so tests that
// also use real back-ends are not disturbed.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/adapter_registry.hpp"
#include "engine/ark_dir.hpp"

namespace quarno::testing {

struct PathArchiveLog {
  int adds = 0;
  int deletes = 0;
  std::string last_password;
  bool last_encrypted = false;
  bool last_convert_flag = false;
  std::vector<std::string> last_add_files;
};
PathArchiveLog& PathLog();

class ScopedPathArchive {
 public:
  // Serves the types with the fake adapter and its member renamer.
  explicit ScopedPathArchive(std::initializer_list<SupportType> types);
  ~ScopedPathArchive();
  ScopedPathArchive(const ScopedPathArchive&) = delete;
  ScopedPathArchive& operator=(const ScopedPathArchive&) = delete;

 private:
  std::vector<SupportType> types_;
  std::vector<std::shared_ptr<const AdapterDefinition>> previous_;
};

// Members of a fake archive as "full name=content" texts, sorted.
std::vector<std::string> PathArchiveMembers(const std::string& archive);

}  // namespace quarno::testing
