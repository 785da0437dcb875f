// The calls this library makes into libzip, bound when an entry first needs them.
// Most archives (stored and deflated entries, no encryption) never do, and loading
// libzip brings the cryptography library with it: loaded with this library, that
// was about a quarter of the time of testing a small archive.
#pragma once

#include <zip.h>

#include <string>

namespace quarno::ziplib {

struct ZipLibraryCalls {
  decltype(&::zip_compression_method_supported) compression_method_supported;
  decltype(&::zip_discard) discard;
  decltype(&::zip_encryption_method_supported) encryption_method_supported;
  decltype(&::zip_error_clear) error_clear;
  decltype(&::zip_error_code_zip) error_code_zip;
  decltype(&::zip_error_fini) error_fini;
  decltype(&::zip_error_init) error_init;
  decltype(&::zip_error_set) error_set;
  decltype(&::zip_error_strerror) error_strerror;
  decltype(&::zip_error_to_data) error_to_data;
  decltype(&::zip_fclose) fclose;
  decltype(&::zip_file_get_error) file_get_error;
  decltype(&::zip_file_strerror) file_strerror;
  decltype(&::zip_fopen_index) fopen_index;
  decltype(&::zip_fopen_index_encrypted) fopen_index_encrypted;
  decltype(&::zip_fread) fread;
  decltype(&::zip_get_error) get_error;
  decltype(&::zip_get_num_entries) get_num_entries;
  decltype(&::zip_open_from_source) open_from_source;
  decltype(&::zip_source_free) source_free;
  decltype(&::zip_source_function_create) source_function_create;
  decltype(&::zip_source_make_command_bitmap) source_make_command_bitmap;
  decltype(&::zip_source_seek_compute_offset) source_seek_compute_offset;
  decltype(&::zip_stat_index) stat_index;
  decltype(&::zip_stat_init) stat_init;
  decltype(&::zip_strerror) strerror;
};

// The calls, libzip loaded on the first request and kept for the process; nullptr
// when it cannot be loaded or lacks a call, with `problem` saying why.
const ZipLibraryCalls* LoadZipLibrary(std::string& problem);

// The calls once LoadZipLibrary has given them (for code that only runs on objects
// the library made).
const ZipLibraryCalls& ZipLibrary();

}  // namespace quarno::ziplib
