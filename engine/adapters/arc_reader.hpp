// The ARC reader (type _SArc): lists ARC archives from their member headers and
// extracts the selected members with the ARC decoders, each through the
// engine's target-path check and overwrite question.
#pragma once

#include "engine/adapter_registry.hpp"
#include "engine/adapters/package_readers.hpp"

namespace quarno {

// The members of the ARC archive in `file`, from its start. Position is the
// member's header; sizes, date and the CRC-16 (four hexadecimal digits) come
// from the header. Method 1 headers have no unpacked size (it equals the
// packed size). A member whose data leave the file ends the listing with a
// problem; so does a file without the end marker.
ReaderListing ReadArcListing(TStream& file);

class TArcReader : public TArchiveAdapter {
 public:
  bool Run(TArkDir& engine, OperationType operation) override;

 private:
  bool List(TArkDir& engine);
  bool Extract(TArkDir& engine);
};

}  // namespace quarno
