/*
 * Keeps one process-wide table of libzip function pointers and fills it by symbol name.
 * LoadZipLibrary loads and binds the table, or reports why it could not. ZipLibrary hands out the
 * same table but has no way to report a failure, so a successful LoadZipLibrary has to come first.
 */
#include "platform/libs/unzdll/zip_library_calls.hpp"

#include "platform/libs/unzdll/loaded_library.hpp"

namespace quarno::ziplib {
namespace {

using ZipLibraryFile = LoadedLibrary<ZipLibraryCalls>;

bool BindAll(ZipLibraryFile::Binder& bind, ZipLibraryCalls& c) {
  // The chain stops at the first name that fails to bind, so a single missing symbol fails the
  // whole table. A pointer added to ZipLibraryCalls needs its own bind here, or nothing in this
  // function fills it.
  return bind("zip_compression_method_supported", c.compression_method_supported) &&
      bind("zip_discard", c.discard) &&
      bind("zip_encryption_method_supported", c.encryption_method_supported) &&
      bind("zip_error_clear", c.error_clear) &&
      bind("zip_error_code_zip", c.error_code_zip) &&
      bind("zip_error_fini", c.error_fini) &&
      bind("zip_error_init", c.error_init) &&
      bind("zip_error_set", c.error_set) &&
      bind("zip_error_strerror", c.error_strerror) &&
      bind("zip_error_to_data", c.error_to_data) &&
      bind("zip_fclose", c.fclose) &&
      bind("zip_file_get_error", c.file_get_error) &&
      bind("zip_file_strerror", c.file_strerror) &&
      bind("zip_fopen_index", c.fopen_index) &&
      bind("zip_fopen_index_encrypted", c.fopen_index_encrypted) &&
      bind("zip_fread", c.fread) && bind("zip_get_error", c.get_error) &&
      bind("zip_get_num_entries", c.get_num_entries) &&
      bind("zip_open_from_source", c.open_from_source) &&
      bind("zip_source_free", c.source_free) &&
      bind("zip_source_function_create", c.source_function_create) &&
      bind("zip_source_make_command_bitmap", c.source_make_command_bitmap) &&
      bind("zip_source_seek_compute_offset", c.source_seek_compute_offset) &&
      bind("zip_stat_index", c.stat_index) && bind("zip_stat_init", c.stat_init) &&
      bind("zip_strerror", c.strerror);
}

ZipLibraryFile library(QUARNO_LIBZIP_SONAME, "the zip library", BindAll);

}  // namespace

const ZipLibraryCalls* LoadZipLibrary(std::string& problem) { return library.Load(problem); }

const ZipLibraryCalls& ZipLibrary() { return library.calls(); }

}  // namespace quarno::ziplib
