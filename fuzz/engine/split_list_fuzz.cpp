// The list file of a cut file, as arbitrary bytes, joined beside three pieces:
// whatever it names, the joining writes nothing outside the list's own folder,
// changes no file but the one it names as the joined file (never the list),
// and leaves no partial file behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/ark_dir.hpp"
#include "engine/spanning.hpp"
#include "fuzz/support/scratch_folder.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/string_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quarno;
  const std::string& base = fuzzing::ScratchFolder("split-list-fuzz-");
  const std::string folder = base + "set/";
  RemoveFolderTree(folder, base);
  ForceDirectories(folder);
  const std::set<std::string> pieces = {"p.1", "p.2", "p.3"};
  for (const std::string& piece : pieces) {
    const std::string text = "piece " + piece;
    fuzzing::WriteInput(folder + piece, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  fuzzing::WriteInput(folder + "p.x", data, size);

  TArkDir engine;
  try {
    ReadDiskSpan(engine, folder + "p.x");
  } catch (const Exception&) {
    // Read errors of the pieces are raised to the caller.
  }
  fuzzing::OnlyTheseIn(base, {"set"});
  // Only the pieces, the list, and at most the one joined file they name.
  std::set<std::string> allowed = pieces;
  allowed.insert("p.x");
  TStringList lines;
  lines.LoadFromFile(folder + "p.x");
  std::string joined;
  if (lines.Count() > 0) joined = lines[0];
  allowed.insert(joined);
  fuzzing::OnlyTheseIn(folder, allowed);
  // A piece changes only when the list names it as the joined file.
  for (const std::string& piece : pieces) {
    if (piece != joined && FileSize(folder + piece) != static_cast<int64_t>(("piece " + piece).size()))
      std::abort();
  }
  return 0;
}
