// The choice of archiver library by a file's content, on arbitrary bytes: every
// library's probe opens the file (the tar library also names its compression),
// and the answer must be one of the kinds, the same for the content alone and
// for a self-extractor's name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/archiver-libs/archiver.hpp"
#include "fuzz/support/resident_library.hpp"
#include "fuzz/support/scratch_folder.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const char* library :
       {"tar32.so", "unlha32.so", "unarj32j.so", "cab32.so", "unrar32.so", "unzdll.so", "zipdll.so"})
    quarno::fuzzing::KeepLibraryLoaded(library);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarno;
  const std::string& folder = fuzzing::ScratchFolder("library-choice-fuzz-");
  const std::string file = folder + "in.exe";
  fuzzing::WriteInput(file, data, size);
  const TArchiverType by_content = ArchiverTypeByName(file, false);
  if (by_content < AtLha || by_content > AtNone) std::abort();
  if (ArchiverTypeByName(file, true) != by_content) std::abort();
  fuzzing::OnlyTheseIn(folder, {"in.exe"});
  return 0;
}
