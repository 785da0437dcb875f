// The file manager's menu provider: for a right-click on files it asks every
// registered context-menu handler for its menu and offers the items, in the
// handlers' own order, as the file manager's menu items; picking one tells the
// handler that built it.
#pragma once

#include <glib-object.h>

namespace quarno::filemanager {

// Registers the provider's type with the module the file manager loaded us as.
void RegisterMenuProviderType(GTypeModule* module);
// The registered type (0 before registration).
GType MenuProviderType();

}  // namespace quarno::filemanager
