// The encrypted-zip handler on arbitrary bytes: the first six are the three
// keys, the rest is the wrapper. It is deciphered into a working zip, listed
// and extracted through the zip back-end. Whatever the bytes, every file lands
// inside the target folder and the wrapper is left as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/ark_dir.hpp"
#include "fuzz/support/scratch_folder.hpp"
#include "fuzz/support/resident_library.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/message_box.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quarno::fuzzing::KeepLibraryLoaded("unzdll.so");
  quarno::fuzzing::KeepLibraryLoaded("zipdll.so");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quarno;
  if (size < 6) return 0;
  static ScriptedMessageBox boxes;
  static ScopedMessageBoxSeam seam(boxes);
  const std::string& base = fuzzing::ScratchFolder("czip-fuzz-");
  const std::string run = base + "run/";
  RemoveFolderTree(run, base);
  ForceDirectories(run + "out");
  const std::string wrapper = run + "in.czip";
  fuzzing::WriteInput(wrapper, data + 6, size - 6);
  const int keys[3] = {data[0] | (data[1] << 8), data[2] | (data[3] << 8), data[4] | (data[5] << 8)};

  TArkDir engine;
  engine.OnCCrytoEvent = [&keys](TObject*, int& key1, int& key2, int& key3) {
    key1 = keys[0];
    key2 = keys[1];
    key3 = keys[2];
  };
  try {
    engine.SetArchiveName(wrapper);
    engine.List(0, 0);
    engine.SelectAll();
    engine.SetExtractTo(run + "out/");
    engine.SetExtractUsepath(true);
    engine.SetExtractOverwrite(true);
    engine.Extract();
  } catch (const Exception&) {
    // Reported through the engine; the checks below still hold.
  }
  fuzzing::OnlyTheseIn(base, {"run"});
  fuzzing::OnlyTheseIn(run, {"out", "in.czip"});
  fuzzing::NoLinksBelow(run + "out");
  if (FileSize(wrapper) != static_cast<int64_t>(size - 6)) std::abort();
  boxes.Clear();
  return 0;
}
