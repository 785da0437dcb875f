// The engine's own readers (game packages, ARC, ZOO, and the UU/XX/Base64
// files whose headers name their member) and the cabinet adapter extracting
// arbitrary bytes through the engine: the first byte picks the file's extension
// and whether stored folders are used, the rest is the archive. Whatever the
// member names say, every file lands inside the target folder; a cabinet member
// that is not written is named in what the engine says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/ark_dir.hpp"
#include "fuzz/support/scratch_folder.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/message_box.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quarno;
  if (size < 1) return 0;
  static ScriptedMessageBox boxes;
  static ScopedMessageBoxSeam seam(boxes);
  // Bits 0, 1 and 3 pick the kind; bit 2 asks for stored folders.
  static const char* const kExtensions[] = {".pak", ".wad", ".arc", ".zoo",
                                            ".uue", ".xxe", ".b64", ".cab"};
  const std::string& base = fuzzing::ScratchFolder("own-readers-fuzz-");
  const std::string run = base + "run/";
  RemoveFolderTree(run, base);
  ForceDirectories(run + "out");
  const std::string archive = run + "in" + kExtensions[(data[0] & 3) | ((data[0] >> 1) & 4)];
  fuzzing::WriteInput(archive, data + 1, size - 1);

  TArkDir engine;
  std::string said;
  engine.OnCMessage = [&said](TObject*, int, const std::string& text) { said += text + "\n"; };
  const bool use_paths = (data[0] & 4) != 0;
  bool extracted = false;
  try {
    engine.SetArchiveName(archive);
    engine.List(0, 0);
    engine.SelectAll();
    engine.SetExtractTo(run + "out/");
    engine.SetExtractUsepath(use_paths);
    engine.SetExtractOverwrite(true);
    engine.Extract();
    extracted = true;
  } catch (const Exception&) {
    // Reported through the engine; the checks below still hold.
  }
  fuzzing::OnlyTheseIn(base, {"run"});
  fuzzing::OnlyTheseIn(run, {"out", ExtractFileName(archive)});
  fuzzing::NoLinksBelow(run + "out");
  // The cabinet adapter tells every member it was asked for: written, or why not.
  if (extracted && ExtractFileExt(archive) == ".cab") {
    for (const ContentType& member : engine.Contents) {
      if (said.find(member.Name) == std::string::npos) std::abort();
    }
  }
  boxes.Clear();
  return 0;
}
