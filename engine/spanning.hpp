// Cutting a file into numbered pieces (with a list file and a shell script that
// joins them again) and joining such pieces back into the file.
//
// Pieces of target "/x/data" are "/x/data.1", "/x/data.2", ...; the list file
// "/x/data.x" holds the source's file name on its first line and then the
// pieces' file names, one per line; the joining script is "/x/data.sh".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quarno {

class TArkDir;

// The piece size the script command SPAN uses when it is given no number.
inline constexpr std::int64_t kDefaultPieceSize = 1024000;

// Cuts `source` into pieces of `piece_size` bytes (the last one takes the
// rest) named target + "." + n, writes the list file target + ".x" and, with
// make_script, the joining script target + ".sh". A piece size of 0 or less is
// refused with a message (false). Files that cannot be opened or created raise
// EFOpenError / EFCreateError.
bool WriteDiskSpan(TArkDir& engine, const std::string& source, const std::string& target,
                   bool make_script, std::int64_t piece_size);

// Joins the pieces a list file names into the file of its first line. Every
// name must be a bare file name: the pieces and the joined file all lie in the
// list file's own folder. False with a message for a bad or missing name (the
// joined file is then left as it was); read errors raise.
bool ReadDiskSpan(TArkDir& engine, const std::string& list_file);

// The text of the joining script for the source's file name and the pieces'
// file names, in order. Run with "/auto" it joins without asking or waiting.
std::string JoiningScriptText(const std::string& source_name,
                              const std::vector<std::string>& piece_names);

// ---- zip spanning and self-extractor undoing ---------------------------------------
//
// These run the zip component, which the engine does not link: the zip back-end
// installs the three calls here. Each makes a fresh component, reports through
// the engine's message event and tells whether it succeeded.
struct TZipSpanServices {
  // Writes the zip `source` onto spanned volumes named after `target`, with the
  // component's maximum volume size, minimum free volume size and bytes to keep
  // free on the first disk.
  std::function<bool(TArkDir& engine, const std::string& source, const std::string& target,
                     std::int64_t max_volume_size, std::int64_t min_free_volume_size,
                     std::int64_t keep_free_on_disk1)>
      WriteSpan;
  // Joins the set whose last volume is `source`; the joined file's name comes
  // back in `target` (which may name the file, a folder, or be empty).
  std::function<bool(TArkDir& engine, const std::string& source, std::string& target)> ReadSpan;
  // Turns the self-extractor into a plain zip (its name gets ".zip").
  std::function<bool(TArkDir& engine, const std::string& sfx_file)> SfxToZip;
};
TZipSpanServices& ZipSpanServices();

// Spans a zip over volumes through the zip component.
bool WriteZipSpan(TArkDir& engine, const std::string& source, const std::string& target,
                  std::int64_t max_volume_size, std::int64_t min_free_volume_size,
                  std::int64_t keep_free_on_disk1);
// Joins a spanned set; the joined file's name comes back in target.
bool ReadZipSpan(TArkDir& engine, const std::string& source, std::string& target);
// Turns a self-extracting zip into a plain one. A copy of the self-extractor
// is kept while the component works and takes its name back when the
// conversion removed it; a copy that could not be made stops the conversion.
bool SfxToZip(TArkDir& engine, const std::string& sfx_file);

}  // namespace quarno
