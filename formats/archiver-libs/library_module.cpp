#include "formats/archiver-libs/library_module.hpp"

#include "formats/archiver-libs/archiver.hpp"

namespace quarno {

bool LibraryModule::TryLoad() {
  if (library_.IsLoaded()) return true;
  library_ = DynamicLibrary::Load(file_name_);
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
