// The self-extractor's program part: finding the stub file and the settings block the
// stub reads at run time, which stands between the stub and the zip data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarno {

struct SfxSettings {
  uint8_t OptionBits = 0;  // as stored: see SfxOptionBits in zip_kit.cpp
  std::string Caption;
  std::string DefaultDir;
  std::string CommandLine;
  std::string Message;
};

// The block as written: "MPV", the option bits, 0, 1, its size (16-bit), then each
// text as a length byte and its characters, zero-filled to a multiple of 4. Texts
// must be at most 255 characters.
std::string BuildSfxSettingsBlock(const SfxSettings& settings);

// The block's size for these texts (12 + their lengths, rounded up to 4).
int SfxSettingsBlockSize(const SfxSettings& settings);

// Looks in `window` (the bytes in front of a self-extractor's zip data) for a
// settings block: from the start, the first "MPV" or "MPU" whose stored size and
// texts lie inside the window. `is_mpu` tells which kind (a "MPU" block has no
// message). False when there is none.
bool FindSfxSettingsBlock(const std::string& window, SfxSettings& settings, bool& is_mpu,
                          size_t* position = nullptr);

// The files a stub is looked for in, in order: `sfx_path` itself when it is an
// absolute name; then the stub's name (a bare `sfx_path`, else "ZIPSFX.BIN" and its
// lower-case form) in each of `folders`. Never the current folder.
std::vector<std::string> SfxStubCandidates(const std::string& sfx_path,
                                           const std::vector<std::string>& folders);

}  // namespace quarno
