/*
 * Keeps one process-wide library handle with its entry points and wraps the test and extract
 * calls. LoadUnAceV2Dll comes first, then the owner initialises the library through the pointer
 * from UnAceV2InitDll, and the two wrappers follow. They take a null entry point as the sign that
 * nothing is loaded.
 */
#include "formats/ace/unace_v2.hpp"

#include "platform/base/dynamic_library.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

namespace {

// A default-made object, with its null pointers, stands for the unloaded state.
struct UnAceV2 {
  DynamicLibrary library;
  AceInitDllFn init = nullptr;
  AceReadArchiveDataFn read_archive_data = nullptr;
  AceListFn list = nullptr;
  AceTestFn test = nullptr;
  AceExtractFn extract = nullptr;
};

// Freed when the program ends.
UnAceV2& Library() {
  static UnAceV2 library;
  return library;
}

}  // namespace

bool LoadUnAceV2Dll(const std::string& folder) {
  UnAceV2& lib = Library();
  // Once a library is loaded the folder no longer matters: a call with another folder returns true
  // and keeps the first one.
  if (lib.library.IsLoaded()) return true;
  const std::string path =
      folder.empty() ? std::string("UnAceV2.Dll")
                     : IncludeTrailingPathDelimiter(folder) + "UnAceV2.Dll";
  lib.library = DynamicLibrary::Load(path);
  if (!lib.library.IsLoaded()) return false;
  lib.init = lib.library.Function<AceInitDllFn>("ACEInitDll");
  lib.read_archive_data = lib.library.Function<AceReadArchiveDataFn>("ACEReadArchiveData");
  lib.list = lib.library.Function<AceListFn>("ACEList");
  lib.test = lib.library.Function<AceTestFn>("ACETest");
  lib.extract = lib.library.Function<AceExtractFn>("ACEExtract");
  // It is all or nothing: one missing entry point unloads the library, so the wrappers need to
  // test just the pointer they use.
  if (!lib.init || !lib.read_archive_data || !lib.list || !lib.test || !lib.extract) {
    FreeUnAceV2Dll();
    return false;
  }
  return true;
}

void FreeUnAceV2Dll() {
  UnAceV2& lib = Library();
  lib.library.Unload();
  // Without this reset the old pointers would still pass the null tests and lead into an unloaded
  // library.
  lib = UnAceV2{};
}

bool UnAceV2Loaded() { return Library().library.IsLoaded(); }

AceInitDllFn UnAceV2InitDll() { return Library().init; }

int UnAceV2Test(const std::string& archive) {
  UnAceV2& lib = Library();
  if (!lib.test) return kUnAceOtherError;
  AceTestRecord test{};
  test.Files.SourceDir = "";
  test.Files.FileList = "";
  test.Files.ExcludeList = "";
  test.Files.FullMatch = 0;
  test.DecryptPassword = "";
  return lib.test(archive.c_str(), &test);
}

int UnAceV2Extract(const std::string& archive, const std::string& file_list,
                   const std::string& destination, bool exclude_path,
                   const std::string& password) {
  UnAceV2& lib = Library();
  if (!lib.extract) return kUnAceOtherError;
  // A text of 255 characters is passed on, one of 256 is refused before the library sees it.
  if (file_list.size() > kUnAceMaxText || destination.size() > kUnAceMaxText) {
    return kUnAceBadCommandLine;
  }
  AceExtractRecord extract{};
  extract.Files.SourceDir = "";
  // The record holds bare pointers into the caller's strings, which stay alive until the library
  // call returns.
  extract.Files.FileList = file_list.c_str();
  extract.Files.ExcludeList = "";
  extract.Files.FullMatch = 0;
  extract.DecryptPassword = password.c_str();
  extract.ExcludePath = exclude_path ? 1 : 0;
  extract.DestinationDir = destination.c_str();
  return lib.extract(archive.c_str(), &extract);
}

}  // namespace quarno
