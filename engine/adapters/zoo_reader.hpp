// The ZOO adapter (type _Zoo): lists ZOO archives through the directory reader
// of formats/packages/zoo_listing.hpp. ZOO archives are listed only.
#pragma once

#include "engine/adapter_registry.hpp"
#include "engine/adapters/package_readers.hpp"
#include "formats/packages/zoo_listing.hpp"

namespace quarno {

class TZooReader : public TArchiveAdapter {
 public:
  bool Run(TArkDir& engine, OperationType operation) override;
};

}  // namespace quarno
