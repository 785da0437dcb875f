/*
 * Hands out entry addresses of archiver libraries, with one shared module per file name. Require
 * loads the library if needed, then Find answers from the kept addresses or asks the library. Free
 * drops both library and addresses, and the next Require loads afresh.
 */
#include "formats/archiver-libs/library_module.hpp"

#include <memory>
#include <mutex>

#include "formats/archiver-libs/archiver.hpp"

namespace quarno {

LibraryModule& LibraryModule::Shared(const std::string& file_name) {
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<LibraryModule>> modules;
  std::lock_guard<std::mutex> guard(lock);
  auto& module = modules[file_name];
  if (!module) module = std::make_unique<LibraryModule>(file_name);
  return *module;
}

bool LibraryModule::TryLoad() {
  if (library_.IsLoaded()) return true;
  library_ = DynamicLibrary::Load(file_name_);
  // A new load may place the entries elsewhere, so addresses from before it cannot stay.
  entries_.clear();
  return library_.IsLoaded();
}

void LibraryModule::Load(const std::string& failure_text) {
  if (!TryLoad()) throw EArchiver(failure_text);
}

void LibraryModule::Free() {
  library_.Unload();
  library_ = DynamicLibrary();
  entries_.clear();
}

void* LibraryModule::Find(const char* entry) {
  if (!library_.IsLoaded()) return nullptr;
  auto it = entries_.find(entry);
  if (it != entries_.end()) return it->second;
  void* address = library_.Symbol(entry);
  // A missing entry is not remembered, so the library is asked again next time.
  if (address) entries_[entry] = address;
  return address;
}

void* LibraryModule::Require(const char* entry, const std::string& failure_text) {
  Load(failure_text);
  void* address = Find(entry);
  if (!address) {
    throw EArchiver(std::string(entry) + " is not available in " + library_.Path());
  }
  return address;
}

}  // namespace quarno
