/*
 * Holds the one shared state object, built when Engine() is first called.
 */
#include "engine/engine_globals.hpp"

namespace quarno {

EngineGlobals& Engine() {
  static EngineGlobals globals;
  return globals;
}

}  // namespace quarno
