// Self-extractor making and undoing (TZipKit::MakeSfx and TZipKit::SfxToZip live in
// zip_sfx_make.cpp): the icon slot of a stub program and its result codes.
#pragma once

#include <cstdint>
#include <string>

namespace quarno {

// Results of TZipKit::MakeSfx and TZipKit::SfxToZip besides 0.
enum SfxResult : int {
  sfxOutputNotCreated = -1,
  sfxWriteFailed = -2,
  sfxStubNotOpened = -3,
  sfxSizeCheckFailed = -9,
  sfxNoIconSlot = -10,
  sfxIconNotWritten = -11,
  sfxIconNotSingle = -12,
};

// The icon slot: a 32 x 32, 16-colour icon image of 744 bytes under resource type 3
// (icon), name 1, in the ".rsrc" section of a program in the platform's program
// format ("MZ" ... "PE"). Its offset in `program`, or -1 when there is none. Every
// offset and count read from the program is checked against its size.
int64_t FindSfxIconSlot(const std::string& program);

// Puts the image of `icon_file` (the bytes of an icon file holding one 744-byte
// image: 766 bytes in all) into the slot of `program`. 0, sfxIconNotSingle or
// sfxNoIconSlot.
int PlaceSfxIcon(std::string& program, const std::string& icon_file);

// The slot's image as an icon file of 766 bytes; false when the program has none.
bool ExtractSfxIcon(const std::string& program, std::string& icon_file);

}  // namespace quarno
