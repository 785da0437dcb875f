/*
 * Keeps one process-wide provider factory behind a mutex.
 */
#include "engine/icon_provider.hpp"

#include <mutex>

namespace quarno {
namespace {

std::mutex factory_mutex;

IconProviderFactory& Factory() {
  static IconProviderFactory factory;
  return factory;
}

}  // namespace

void SetIconProviderFactory(IconProviderFactory factory) {
  std::lock_guard lock(factory_mutex);
  Factory() = std::move(factory);
}

std::shared_ptr<TIconProvider> CreateIconProvider() {
  std::lock_guard lock(factory_mutex);
  // The factory runs with the lock held, so it must not call either function here.
  return Factory() ? Factory()() : nullptr;
}

}  // namespace quarno
