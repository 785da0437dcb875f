// The game-package adapter (type _Pak): lists and extracts the members of the
// game packages whose directories formats/packages/package_directory.hpp reads.
#pragma once

#include "engine/adapter_registry.hpp"
#include "engine/adapters/package_readers.hpp"
#include "formats/packages/package_directory.hpp"

namespace quarno {

class TPakReader : public TArchiveAdapter {
 public:
  bool Run(TArkDir& engine, OperationType operation) override;

 private:
  bool List(TArkDir& engine);
  bool Extract(TArkDir& engine);
};

}  // namespace quarno
