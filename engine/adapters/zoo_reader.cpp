#include "engine/adapters/zoo_reader.hpp"

#include <algorithm>

#include "engine/ark_dir.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/paths.hpp"

namespace quarno {

bool TZooReader::Run(TArkDir& engine, OperationType operation) {
  if (operation != _List) {
    engine.Message("ZOO archives can only be listed.");
    return false;
  }
  return ListWithReader(engine, [](TStream& file, const std::string&) {
    return ReadZooListing(file);
  });
}

namespace {
const AdapterRegistration kRegistration("zoo-reader", {_Zoo}, [](TArkDir&) {
  return std::make_unique<TZooReader>();
});
}  // namespace

}  // namespace quarno
