#include "platform/libs/unzdll/zip_library_calls.hpp"

#include <dlfcn.h>

#include <mutex>

namespace quarno::ziplib {
namespace {

ZipLibraryCalls calls;
const ZipLibraryCalls* loaded = nullptr;
std::string load_problem;

template <typename Fn>
bool Bind(void* handle, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(handle, name));
  if (fn == nullptr) load_problem = std::string("the zip library lacks ") + name;
  return fn != nullptr;
}

void Load() {
  // Kept loaded: objects it made may outlive any one run, and the process loads it
  // once at most.
  void* handle = dlopen(QUARNO_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    load_problem = std::string("the zip library cannot be loaded: ") +
                   (why != nullptr ? why : QUARNO_LIBZIP_SONAME);
    return;
  }
  ZipLibraryCalls& c = calls;
  const bool bound =
      Bind(handle, "zip_compression_method_supported", c.compression_method_supported) &&
      Bind(handle, "zip_discard", c.discard) &&
      Bind(handle, "zip_encryption_method_supported", c.encryption_method_supported) &&
      Bind(handle, "zip_error_clear", c.error_clear) &&
      Bind(handle, "zip_error_code_zip", c.error_code_zip) &&
      Bind(handle, "zip_error_fini", c.error_fini) &&
      Bind(handle, "zip_error_init", c.error_init) &&
      Bind(handle, "zip_error_set", c.error_set) &&
      Bind(handle, "zip_error_strerror", c.error_strerror) &&
      Bind(handle, "zip_error_to_data", c.error_to_data) &&
      Bind(handle, "zip_fclose", c.fclose) &&
      Bind(handle, "zip_file_get_error", c.file_get_error) &&
      Bind(handle, "zip_file_strerror", c.file_strerror) &&
      Bind(handle, "zip_fopen_index", c.fopen_index) &&
      Bind(handle, "zip_fopen_index_encrypted", c.fopen_index_encrypted) &&
      Bind(handle, "zip_fread", c.fread) && Bind(handle, "zip_get_error", c.get_error) &&
      Bind(handle, "zip_get_num_entries", c.get_num_entries) &&
      Bind(handle, "zip_open_from_source", c.open_from_source) &&
      Bind(handle, "zip_source_free", c.source_free) &&
      Bind(handle, "zip_source_function_create", c.source_function_create) &&
      Bind(handle, "zip_source_make_command_bitmap", c.source_make_command_bitmap) &&
      Bind(handle, "zip_source_seek_compute_offset", c.source_seek_compute_offset) &&
      Bind(handle, "zip_stat_index", c.stat_index) && Bind(handle, "zip_stat_init", c.stat_init) &&
      Bind(handle, "zip_strerror", c.strerror);
  if (bound) loaded = &calls;
}

}  // namespace

const ZipLibraryCalls* LoadZipLibrary(std::string& problem) {
  static std::once_flag once;
  std::call_once(once, Load);
  if (loaded == nullptr) problem = load_problem;
  return loaded;
}

const ZipLibraryCalls& ZipLibrary() { return calls; }

}  // namespace quarno::ziplib
