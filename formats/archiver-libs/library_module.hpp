// One archiver library as the wrappers share it: loaded once per process by its file
// name, its entries looked up by name on first use and kept.
#pragma once

#include <map>
#include <string>

#include "platform/base/dynamic_library.hpp"

namespace quarno {

class LibraryModule {
 public:
  explicit LibraryModule(std::string file_name) : file_name_(std::move(file_name)) {}
  LibraryModule(const LibraryModule&) = delete;
  LibraryModule& operator=(const LibraryModule&) = delete;

  // The process's one module of the file name, made on first use and kept: every
  // wrapper of a library shares its loaded copy and looked-up entries.
  static LibraryModule& Shared(const std::string& file_name);

  // Loads the library unless it is loaded; false when it cannot be.
  bool TryLoad();
  // As TryLoad, raising EArchiver with the text when the library cannot be loaded.
  void Load(const std::string& failure_text);
  bool Loaded() const { return library_.IsLoaded(); }
  // Unloads the library and forgets every entry.
  void Free();
  // The entry's address, or null when the library lacks it (or is not loaded).
  void* Find(const char* entry);
  // The entry's address; EArchiver "<entry> is not available in <path>" when the
  // loaded library lacks it, the failure text when the library cannot be loaded.
  void* Require(const char* entry, const std::string& failure_text);
  template <typename F>
  F Get(const char* entry, const std::string& failure_text) {
    return reinterpret_cast<F>(Require(entry, failure_text));
  }
  const std::string& FileName() const { return file_name_; }

 private:
  std::string file_name_;
  DynamicLibrary library_;
  std::map<std::string, void*> entries_;
};

}  // namespace quarno
