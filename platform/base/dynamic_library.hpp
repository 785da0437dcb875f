// Libraries the program loads at run time by the file names it was designed
// with ("UNLHA32.DLL", "tar32.dll", "UnAceV2.Dll"). Each name maps to a shared
// object of ours: the name in lower case with ".dll" replaced by ".so"
// ("unlha32.so"). It is looked for in the library folder first, then along the
// system's library search path. A library that is not found is simply not
// installed: the loader says so and never fails harder than that.
//
// The library folder is, in this order: the folder given to
// SetLibraryFolder(), the environment variable QUARNO_LIBRARY_DIR, the
// program's own folder. Tests use the first two to point at their fixtures.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace quarno {

// "UNLHA32.DLL" -> "unlha32.so"; a name without extension gets ".so", as the
// platform added ".dll". A folder part, if any, is kept as given; only the
// file name is mapped.
std::string LibraryFileName(std::string_view design_name);

// Overrides the library folder for this process; an empty folder restores
// the default.
void SetLibraryFolder(std::string folder);
// The folder searched first, with a trailing '/'.
std::string LibraryFolder();

// The full path of the mapped library file in the library folder (or at the
// given path when the name has a folder part); empty when no such file.
std::string FindLibraryFile(std::string_view design_name);

// Whether the library is installed: its file is in the library folder, or a
// library of that name loads from the search path.
bool LibraryPresent(std::string_view design_name);

// A loaded library, unloaded when the object is destroyed. Move-only.
class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  ~DynamicLibrary();

  // Loads the library a design name stands for. When it is absent or cannot
  // be loaded (damaged file, missing dependency), the result is not loaded and
  // Error() says why.
  static DynamicLibrary Load(std::string_view design_name);

  bool IsLoaded() const { return handle_ != nullptr; }
  explicit operator bool() const { return IsLoaded(); }

  // The exported symbol's address, or nullptr when absent or not loaded.
  void* Symbol(const char* name) const;

  // The exported function as a typed pointer, or nullptr:
  //   auto get_version = library.Function<int (*)()>("UnlhaGetVersion");
  template <typename FunctionPointer>
  FunctionPointer Function(const char* name) const {
    static_assert(std::is_pointer_v<FunctionPointer> &&
                      std::is_function_v<std::remove_pointer_t<FunctionPointer>>,
                  "Function<> takes a function pointer type");
    return reinterpret_cast<FunctionPointer>(Symbol(name));
  }

  // The file that was loaded (a bare name when it came from the search path).
  const std::string& Path() const { return path_; }
  // Why the last Load() gave no library; empty after success.
  const std::string& Error() const { return error_; }

  // Unloads now; true when nothing was loaded or unloading succeeded.
  bool Unload();

 private:
  void* handle_ = nullptr;
  std::string path_;
  std::string error_;
};

}  // namespace quarno
