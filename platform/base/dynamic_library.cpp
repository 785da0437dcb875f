#include "platform/base/dynamic_library.hpp"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include "platform/base/special_folders.hpp"
#include "platform/base/strings.hpp"

namespace quarno {
namespace {

std::mutex folder_mutex;
std::string folder_override;

std::string WithTrailingSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string LastLoaderError() {
  const char* text = ::dlerror();
  return text != nullptr ? text : "unknown error";
}

// Whether a library of that file name loads from the system's search path.
// The answer is kept for the process: the search path is fixed when the process
// starts, and a job asks after the same optional libraries many times (each
// kind's readers and writers, each refusal), where a library that is not
// installed costs a walk through every folder of the path. The library folder
// is looked at afresh each time, so installing one there is seen at once.
bool LoadsFromSearchPath(const std::string& file_name) {
  static std::mutex answers_mutex;
  static std::map<std::string, bool> answers;
  {
    std::lock_guard lock(answers_mutex);
    if (const auto known = answers.find(file_name); known != answers.end()) return known->second;
  }
  // Only asks whether it is already loaded or loadable; nothing stays loaded.
  void* handle = ::dlopen(file_name.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle != nullptr) ::dlclose(handle);
  std::lock_guard lock(answers_mutex);
  answers.emplace(file_name, handle != nullptr);
  return handle != nullptr;
}

}  // namespace

std::string LibraryFileName(std::string_view design_name) {
  const size_t slash = design_name.find_last_of('/');
  const std::string_view folder =
      slash == std::string_view::npos ? std::string_view() : design_name.substr(0, slash + 1);
  std::string name = LowerCase(
      slash == std::string_view::npos ? design_name : design_name.substr(slash + 1));
  if (name.empty()) return std::string(folder);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) {
    name += ".so";
  } else if (name.compare(dot, std::string::npos, ".dll") == 0) {
    name.replace(dot, std::string::npos, ".so");
  } else if (dot + 1 == name.size()) {
    name.pop_back();  // a trailing dot meant "no extension" to the platform
    name += ".so";
  }
  return std::string(folder) + name;
}

void SetLibraryFolder(std::string folder) {
  std::lock_guard lock(folder_mutex);
  folder_override = std::move(folder);
}

std::string LibraryFolder() {
  {
    std::lock_guard lock(folder_mutex);
    if (!folder_override.empty()) return WithTrailingSlash(folder_override);
  }
  const char* from_environment = std::getenv("QUARNO_LIBRARY_DIR");
  if (from_environment != nullptr && *from_environment != '\0') {
    return WithTrailingSlash(from_environment);
  }
  return WithTrailingSlash(ProgramFolder());
}

std::string FindLibraryFile(std::string_view design_name) {
  const std::string file_name = LibraryFileName(design_name);
  if (file_name.empty() || file_name.back() == '/') return {};
  const std::string path =
      file_name.find('/') != std::string::npos ? file_name : LibraryFolder() + file_name;
  return IsRegularFile(path) ? path : std::string();
}

bool LibraryPresent(std::string_view design_name) {
  if (!FindLibraryFile(design_name).empty()) return true;
  const std::string file_name = LibraryFileName(design_name);
  if (file_name.empty() || file_name.find('/') != std::string::npos) return false;
  return LoadsFromSearchPath(file_name);
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      path_(std::move(other.path_)),
      error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    Unload();
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
    error_ = std::move(other.error_);
  }
  return *this;
}

DynamicLibrary::~DynamicLibrary() { Unload(); }

DynamicLibrary DynamicLibrary::Load(std::string_view design_name) {
  DynamicLibrary library;
  const std::string file_name = LibraryFileName(design_name);
  if (file_name.empty() || file_name.back() == '/') {
    library.error_ = "No library name given.";
    return library;
  }
  std::string path = FindLibraryFile(design_name);
  if (path.empty()) {
    if (file_name.find('/') != std::string::npos) {
      library.error_ = "Library \"" + file_name + "\" is not installed.";
      return library;
    }
    path = file_name;  // let the system's library search path find it
  }
  // Resolve every symbol now, so a missing dependency fails here rather than
  // at the first call.
  library.handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library.handle_ == nullptr) {
    library.error_ = path == file_name && path.find('/') == std::string::npos
                         ? "Library \"" + file_name + "\" is not installed (" +
                               LastLoaderError() + ")."
                         : "Cannot load library \"" + path + "\": " + LastLoaderError();
    return library;
  }
  library.path_ = std::move(path);
  return library;
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr || name == nullptr) return nullptr;
  return ::dlsym(handle_, name);
}

bool DynamicLibrary::Unload() {
  if (handle_ == nullptr) return true;
  const bool unloaded = ::dlclose(handle_) == 0;
  handle_ = nullptr;
  path_.clear();
  return unloaded;
}

}  // namespace quarno
