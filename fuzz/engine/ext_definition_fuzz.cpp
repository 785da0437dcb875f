// An external-archiver definition and an archiver's output, as arbitrary text:
// the INI (up to the first NUL byte) is read for its features and every
// command template is expanded; the rest is read as the listing. Expansion
// must stay within its length bound and every listed member must have a name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ark_ext.hpp"
#include "fuzz/support/scratch_folder.hpp"
#include "platform/base/message_box.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quarno;
  static ScriptedMessageBox boxes;
  static ScopedMessageBoxSeam seam(boxes);
  const std::string& folder = fuzzing::ScratchFolder("ext-fuzz-");
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t cut = text.find('\0');
  const std::string ini = text.substr(0, cut);
  const std::string listing = cut == std::string::npos ? std::string() : text.substr(cut + 1);
  const std::string script = folder + "ZIP.INI";
  fuzzing::WriteInput(script, reinterpret_cast<const uint8_t*>(ini.data()), ini.size());

  TArkExt ext;
  ext.ScriptDirectory = folder;
  ext.ExtractToPath = "/target/";
  ext.ExtractFiles = "*.*";
  ext.AddFileName = "/source/file.txt";
  ext.DeleteFiles = "old.txt";
  ext.LoadDefinitions();
  if (ext.ScriptFileFor(".zip") != script) std::abort();
  for (int operation = 1; operation <= 6; ++operation) ext.CanDo("zip", operation);
  for (const char* key : {"LIST", "EXTRACT", "TEST", "ADD", "DELETE", "SFX"}) {
    const std::string command = ReadIniString(script, "Commands", key, "");
    std::string program, error;
    std::vector<std::string> arguments;
    if (!ext.BuildCommand(script, command, "/d/a.zip", program, arguments, error)) continue;
    // Each runtime value is short; what the templates add is bounded.
    size_t total = 0;
    for (const std::string& argument : arguments) total += argument.size();
    if (total > 64 * 1024 * 32) std::abort();
  }
  ext.Output.SetText(listing);
  ext.ParseListing(script, "/d/a.zip", ext.Output.Count());
  if (ext.ListCount != static_cast<int>(ext.ListEntries.size())) std::abort();
  for (const TExtListEntry& entry : ext.ListEntries) {
    if (entry.Name.empty() || entry.Size < 0 || entry.PackedSize < 0 || entry.Ratio < 0)
      std::abort();
  }
  boxes.Clear();
  return 0;
}
