// Arbitrary bytes as a self-extracting program: the settings block search, the icon
// slot walk, and the raw directory and local entries the rewrites copy. Only
// numbered EZipKit errors may come out, and whatever is found lies inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/zip/zip_messages.hpp"
#include "formats/zip/zip_rewrite_support.hpp"
#include "formats/zip/zip_sfx_make.hpp"
#include "formats/zip/zip_sfx_stub.hpp"
#include "platform/base/streams.hpp"

using namespace quarno;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  SfxSettings settings;
  bool is_mpu = false;
  size_t position = 0;
  if (FindSfxSettingsBlock(bytes, settings, is_mpu, &position)) {
    const size_t texts = settings.Caption.size() + settings.DefaultDir.size() +
                         settings.CommandLine.size() + settings.Message.size();
    if (position + 8 + texts > size) std::abort();
  }

  const int64_t slot = FindSfxIconSlot(bytes);
  if (slot >= 0 && static_cast<size_t>(slot) + 744 > size) std::abort();
  std::string icon;
  if (ExtractSfxIcon(bytes, icon) && icon.size() != 766) std::abort();
  std::string program = bytes;
  std::string new_icon(766, '\0');
  new_icon[2] = 1;
  new_icon[4] = 1;
  if (PlaceSfxIcon(program, new_icon) == 0 && program.size() != size) std::abort();

  TStringStream in(bytes);
  try {
    const zipio::RawZip raw = zipio::ReadRawZip(in);
    for (const zipio::RawCentralEntry& c : raw.Central) {
      const int64_t at = static_cast<int64_t>(c.LocalOffset()) + raw.Delta;
      const zipio::LocalSpan span = zipio::ReadLocalSpan(in, at, c);
      if (at + span.Total() > static_cast<int64_t>(size)) std::abort();
    }
  } catch (const EZipKit&) {
  }
  return 0;
}
