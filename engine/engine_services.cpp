/*
 * Keeps the single service table, whose functions start out empty.
 */
#include "engine/engine_services.hpp"

namespace quarno {

TEngineServices& EngineServices() {
  static TEngineServices services;
  return services;
}

}  // namespace quarno
