/*
 * Writes and finds the settings block that stands between a stub and its zip data, and lists the
 * places where a stub may be. The builder and the finder share one layout: three letters, an
 * option byte, two fixed bytes, a 16-bit size and length-prefixed texts.
 */
#include "formats/zip/zip_sfx_stub.hpp"

#include "platform/base/paths.hpp"

namespace quarno {

int SfxSettingsBlockSize(const SfxSettings& s) {
  // 8 header bytes and 4 length bytes, rounded up to a multiple of 4: texts of 5 bytes in all give
  // 17, stored as 20.
  size_t size = 12 + s.Caption.size() + s.DefaultDir.size() + s.CommandLine.size() +
                s.Message.size();
  return static_cast<int>((size + 3) / 4 * 4);
}

std::string BuildSfxSettingsBlock(const SfxSettings& s) {
  const int size = SfxSettingsBlockSize(s);
  std::string block = "MPV";
  block += static_cast<char>(s.OptionBits);
  block += '\0';
  block += '\1';
  // Low byte first: 1032 (0x0408) is stored as 08 04.
  block += static_cast<char>(size & 0xFF);
  block += static_cast<char>((size >> 8) & 0xFF);
  for (const std::string* text : {&s.Caption, &s.DefaultDir, &s.CommandLine, &s.Message}) {
    // One byte holds the length, so callers must have limited each text to 255 bytes.
    block += static_cast<char>(text->size());
    block += *text;
  }
  block.resize(static_cast<size_t>(size), '\0');
  return block;
}

bool FindSfxSettingsBlock(const std::string& window, SfxSettings& settings, bool& is_mpu,
                          size_t* position) {
  // Unsigned, so that lengths from 128 up do not turn negative.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(window[i]); };
  for (size_t p = 0; p + 8 <= window.size(); ++p) {
    if (window[p] != 'M' || window[p + 1] != 'P' || (window[p + 2] != 'U' && window[p + 2] != 'V'))
      continue;
    const bool mpu = window[p + 2] == 'U';
    const size_t size = byte(p + 6) | (byte(p + 7) << 8);
    // The block's own size says where it ends; its texts must end inside it and
    // it must end inside the window.
    if (size < 8 || size > window.size() - p) continue;
    const size_t end = p + size;
    size_t at = p + 8;
    std::string texts[4];
    const int count = mpu ? 3 : 4;
    bool fits = true;
    for (int i = 0; i < count && fits; ++i) {
      if (at >= end) {
        fits = false;
        break;
      }
      const size_t length = byte(at);
      // `at` is below `end` here, so the subtraction cannot wrap. With at 10 and end 20, up to 9
      // bytes fit.
      if (length > end - at - 1) {
        fits = false;
        break;
      }
      texts[i] = window.substr(at + 1, length);
      at += 1 + length;
    }
    // The letters may occur by chance in program bytes, so the search goes on at the next byte.
    // The outputs are written only for a block that fits.
    if (!fits) continue;
    settings.OptionBits = byte(p + 3);
    settings.Caption = texts[0];
    settings.DefaultDir = texts[1];
    settings.CommandLine = texts[2];
    settings.Message = texts[3];
    is_mpu = mpu;
    if (position) *position = p;
    return true;
  }
  return false;
}

std::vector<std::string> SfxStubCandidates(const std::string& sfx_path,
                                           const std::vector<std::string>& folders) {
  std::vector<std::string> candidates;
  // An absolute path is tried first; a bare name is tried in each folder ahead of the default
  // names. A relative path with a separator adds no candidate.
  if (!sfx_path.empty() && sfx_path[0] == PathDelim) candidates.push_back(sfx_path);
  std::vector<std::string> names;
  if (!sfx_path.empty() && sfx_path.find(PathDelim) == std::string::npos)
    names.push_back(sfx_path);
  names.push_back("ZIPSFX.BIN");
  names.push_back("zipsfx.bin");
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    for (const std::string& name : names) candidates.push_back(JoinPath(folder, name));
  }
  return candidates;
}

}  // namespace quarno
