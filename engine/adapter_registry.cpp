/*
 * Keeps a process-wide table from archive type to adapter definition, filled by registration,
 * cleared by name and read by lookup, with one mutex around each access.
 */
#include "engine/adapter_registry.hpp"

#include <array>
#include <mutex>

namespace quarno {
namespace {

struct Registry {
  std::mutex mutex;
  // Every ordinal the enumeration can hold, so kinds added beside the built-in
  // ones find their adapters too.
  std::array<std::shared_ptr<const AdapterDefinition>, 256> by_type;
};

Registry& TheRegistry() {
  // Built on the first call, so static registrations in other source files can use it whatever
  // their initialization order.
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterAdapter(const std::string& name, std::initializer_list<SupportType> types,
                     AdapterFactory factory) {
  auto definition = std::make_shared<AdapterDefinition>();
  definition->Name = name;
  definition->Types.assign(types.begin(), types.end());
  definition->Create = std::move(factory);
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  for (SupportType type : types) registry.by_type[type] = definition;
}

void UnregisterAdapter(const std::string& name) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  for (auto& slot : registry.by_type) {
    // Slots that a newer adapter has taken over carry its name and stay.
    if (slot && slot->Name == name) slot.reset();
  }
}

std::shared_ptr<const AdapterDefinition> FindAdapter(SupportType type) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // The returned pointer keeps the definition alive even if it is unregistered afterwards.
  return registry.by_type[type];
}

}  // namespace quarno
