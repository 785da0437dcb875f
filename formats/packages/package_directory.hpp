// The directory of a game package, in any of its five layouts, told apart by the
// file's first four bytes:
//   "PACK"          directory offset, length; entries of 64 bytes (name 56)
//   "SPAK"          directory offset, length; entries of 128 bytes (name 120)
//   "WAD2", "WAD3"  count, directory offset; entries of 32 bytes (name 16 last)
//   "IWAD", "PWAD"  count, directory offset; entries of 16 bytes (name 8 last)
//   else "PFF" at byte 4: count, record size, directory offset; records of at
//                   least 32 bytes (offset at 4, length at 8, name 16 at 16)
// Every number is little-endian and unsigned 32-bit. Nothing is trusted: the
// directory must lie inside the file, and so must each entry's data.
#pragma once

#include "formats/packages/directory_listing.hpp"

namespace quarno {

enum class PackageLayout { kUnknown, kPack, kSpak, kWad2, kIwad, kPff };

struct PackageDirectory {
  PackageLayout layout = PackageLayout::kUnknown;
  ReaderListing listing;  // position: the data offset; size: the data length
};

// Reads the directory of a package held in `file`. A file that is no package
// gives kUnknown with one problem; an entry whose data leave the file is left
// out with a problem of its own.
PackageDirectory ReadPackageDirectory(TStream& file);

}  // namespace quarno
