// The three entry points by which the file manager loads a module: initialise
// (register our types with the module), list the types to instantiate, shut down.
// The file manager's header declares them without C linkage, so it is not
// included here.
#include <glib-object.h>

#include "shellext/filemanager/menu_provider.hpp"

#define QUARNO_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

QUARNO_MODULE_EXPORT void nautilus_module_initialize(GTypeModule* module) {
  quarno::filemanager::RegisterMenuProviderType(module);
}

QUARNO_MODULE_EXPORT void nautilus_module_shutdown(void) {}

QUARNO_MODULE_EXPORT void nautilus_module_list_types(const GType** types, int* num_types) {
  static GType list[1];
  list[0] = quarno::filemanager::MenuProviderType();
  *types = list;
  *num_types = 1;
}
