// Whether a place lies on a removable drive (a USB stick, a card, a floppy):
// the design asks by drive letter; here a letter stands for the root "/" and any
// other text is taken as a path on the drive.
#pragma once

#include <string>

namespace quarno {

// True when the block device holding `drive` reports itself removable; false for
// fixed disks, places not on a block device and paths that do not exist.
bool IsRemovableDrive(const std::string& drive);

}  // namespace quarno
