// The two ACE stand-in libraries, as the program loads them, on arbitrary
// bytes: the listing library walks every header (each name must come back
// ended inside its field), and the second library reads the archive's data,
// lists it through its callbacks, and tests and extracts it (without the
// unpacking program those end at once; with it, every file lands inside the
// target folder).
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/libs/unace/ace_library_abi.hpp"
#include "fuzz/support/resident_library.hpp"
#include "fuzz/support/scratch_folder.hpp"

namespace {

template <typename Fn>
Fn Entry(void* library, const char* name) {
  return library ? reinterpret_cast<Fn>(dlsym(library, name)) : nullptr;
}

// Already loaded (and kept) by the initialisation.
void* Library(const char* file_name) { return dlopen(file_name, RTLD_NOW | RTLD_NOLOAD); }

int Callback(AceCallbackRecord* record) {
  if (record->Password && record->PasswordSize > 0) record->Password[0] = '\0';
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quarno::fuzzing::KeepLibraryLoaded("unace.so");
  quarno::fuzzing::KeepLibraryLoaded("unacev2.so");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarno;
  static void* const listing = Library("unace.so");
  static void* const unpacking = Library("unacev2.so");
  if (!listing || !unpacking) std::abort();
  static const auto open = Entry<AceOpenArchiveFn>(listing, "ACEOpenArchive");
  static const auto close = Entry<AceCloseArchiveFn>(listing, "ACECloseArchive");
  static const auto read_header = Entry<AceReadHeaderFn>(listing, "ACEReadHeader");
  static const auto process = Entry<AceProcessFileFn>(listing, "ACEProcessFile");
  static const auto init = Entry<AceInitDllFn>(unpacking, "ACEInitDll");
  static const auto archive_data = Entry<AceReadArchiveDataFn>(unpacking, "ACEReadArchiveData");
  static const auto list = Entry<AceListFn>(unpacking, "ACEList");
  static const auto test = Entry<AceTestFn>(unpacking, "ACETest");
  static const auto extract = Entry<AceExtractFn>(unpacking, "ACEExtract");

  const std::string& base = fuzzing::ScratchFolder("ace-libraries-fuzz-");
  const std::string run = base + "run/";
  RemoveFolderTree(run, base);
  ForceDirectories(run + "out");
  const std::string archive = run + "in.ace";
  fuzzing::WriteInput(archive, data, size);

  AceOpenArchiveRecord record{};
  record.ArchiveName = archive.c_str();
  if (void* handle = open(&record)) {
    AceHeaderRecord header;
    for (int n = 0; n < 100000 && read_header(handle, &header) == 0; ++n) {
      if (std::memchr(header.FileName, '\0', sizeof header.FileName) == nullptr) std::abort();
      process(handle, 0, nullptr);
    }
    close(handle);
  }

  AceInitDllRecord setup{};
  setup.GlobalData.InfoCallbackProc = &Callback;
  setup.GlobalData.ErrorCallbackProc = &Callback;
  setup.GlobalData.RequestCallbackProc = &Callback;
  setup.GlobalData.StateCallbackProc = &Callback;
  init(&setup);
  AceArchiveDataRecord info{};
  archive_data(archive.c_str(), &info);
  AceFilesRecord files{};
  files.FileList = "*";
  list(archive.c_str(), &files);
  AceTestRecord testing{};
  testing.Files = files;
  test(archive.c_str(), &testing);
  const std::string out = run + "out/";
  AceExtractRecord extracting{};
  extracting.Files = files;
  extracting.DestinationDir = out.c_str();
  extract(archive.c_str(), &extracting);

  fuzzing::OnlyTheseIn(base, {"run"});
  fuzzing::OnlyTheseIn(run, {"out", "in.ace"});
  fuzzing::NoLinksBelow(out);
  return 0;
}
