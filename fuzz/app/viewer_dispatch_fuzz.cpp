// Input: one byte picks the file's extension from the tables (or none, or a
// made-up one), the rest is the file's content.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "app/viewer_dispatch.hpp"
#include "fuzz/support/scratch_folder.hpp"

// Writes the input to a scratch file under the chosen extension, asks ChooseViewPage for a page,
// and traps if highlighting comes with any page but text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarno;
  if (size == 0) return 0;
  static const std::string folder = fuzzing::ScratchFolder("dispatch-fuzz");
  std::string ext;
  const unsigned pick = data[0];
  const auto web = WebPageExtensions(), picture = PictureExtensions(), text = TextExtensions();
  // The tables lie end to end, so each earlier test keeps the unsigned subtraction from wrapping:
  // with 3 web entries, 4 gives picture[1]. Past them, remainder 2 leaves no extension.
  if (pick < web.size()) ext = web[pick];
  else if (pick - web.size() < picture.size()) ext = picture[pick - web.size()];
  else if (pick - web.size() - picture.size() < text.size()) ext = text[pick - web.size() - picture.size()];
  else if (pick % 3 == 0) ext = ".doc";
  else if (pick % 3 == 1) ext = ".BIN";
  const std::string file = folder + "input" + ext;
  // The temporary stream closes at this statement's end, so the bytes are written out before
  // ChooseViewPage runs.
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  const TViewChoice choice = ChooseViewPage(file);
  if (choice.highlight && choice.page != TViewPage::kText) __builtin_trap();
  return 0;
}
