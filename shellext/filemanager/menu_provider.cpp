#include "shellext/filemanager/menu_provider.hpp"

#include <nautilus-extension.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "shellext/filemanager/handler_menu.hpp"
#include "shellext/filemanager/message_window.hpp"
#include "shellext/filemanager/registered_handlers.hpp"

namespace quarno::filemanager {
namespace {

struct MenuProvider {
  GObject parent;
};

struct MenuProviderClass {
  GObjectClass parent;
};

GType menu_provider_type = 0;

// What an item of the file manager's menu keeps: the handler's menu (shared by
// its items) and the item's number.
struct Pick {
  std::shared_ptr<HandlerMenu> menu;
  std::uint16_t verb;
};

void OnActivate(NautilusMenuItem* /*item*/, gpointer data) {
  const auto* pick = static_cast<const Pick*>(data);
  try {
    pick->menu->Invoke(pick->verb, MessageOwner());
  } catch (const std::exception& error) {
    ShowMessageWindow(error.what(), "Error", 0x10);
  }
}

void DeletePick(gpointer data, GClosure* /*closure*/) { delete static_cast<Pick*>(data); }

// The local paths of the selection, in its order; false when any file has none
// (a remote place the handlers could not reach).
bool LocalPaths(GList* files, std::vector<std::string>& paths, bool& has_files,
                bool& has_folders) {
  for (GList* at = files; at != nullptr; at = at->next) {
    auto* info = NAUTILUS_FILE_INFO(at->data);
    GFile* location = nautilus_file_info_get_location(info);
    if (location == nullptr) return false;
    char* path = g_file_get_path(location);
    g_object_unref(location);
    if (path == nullptr) return false;
    paths.emplace_back(path);
    g_free(path);
    if (nautilus_file_info_is_directory(info)) {
      has_folders = true;
    } else {
      has_files = true;
    }
  }
  return !paths.empty();
}

std::string ItemName(const HandlerMenu& menu, const HandlerMenu::Item& item) {
  char id[40];
  const CLSID& c = menu.Handler().class_id;
  std::snprintf(id, sizeof id, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned>(c.Data1), c.Data2, c.Data3, c.Data4[0], c.Data4[1],
                c.Data4[2], c.Data4[3], c.Data4[4], c.Data4[5], c.Data4[6], c.Data4[7]);
  return "Quarno::" + std::string(id) + "::" + std::to_string(item.verb);
}

// The file manager reads "_" in a label as the mark of the next letter's key:
// doubled, it is shown as it is ("my_file.txt" stays "my_file").
std::string MenuLabel(const std::string& text) {
  std::string label;
  for (char c : text) {
    label += c;
    if (c == '_') label += '_';
  }
  return label;
}

// The file manager shows only UTF-8: a caption that holds a name in other bytes
// ("caf\xE9.txt") is shown as GLib shows such a name. What the item runs keeps
// the name's own bytes: quarnocm holds the paths, not these texts.
std::string Readable(const std::string& text) {
  gchar* shown = g_filename_display_name(text.c_str());
  std::string readable = shown != nullptr ? shown : "";
  g_free(shown);
  return readable;
}

GList* FileItems(GList* files) {
  std::vector<std::string> paths;
  bool has_files = false;
  bool has_folders = false;
  if (!LocalPaths(files, paths, has_files, has_folders)) return nullptr;

  GList* items = nullptr;
  for (const RegisteredHandler& handler : RegisteredHandlers(has_files, has_folders)) {
    std::shared_ptr<HandlerMenu> menu = HandlerMenu::Build(handler, paths);
    if (!menu) continue;
    for (const HandlerMenu::Item& item : menu->Items()) {
      NautilusMenuItem* entry =
          nautilus_menu_item_new(ItemName(*menu, item).c_str(),
                                 MenuLabel(Readable(item.text)).c_str(),
                                 Readable(item.help).c_str(), nullptr);
      g_object_set(entry, "sensitive", item.enabled ? TRUE : FALSE, nullptr);
      g_signal_connect_data(entry, "activate", G_CALLBACK(OnActivate), new Pick{menu, item.verb},
                            DeletePick, GConnectFlags(0));
      items = g_list_prepend(items, entry);
    }
  }
  return g_list_reverse(items);
}

GList* GetFileItems(NautilusMenuProvider* /*provider*/, GList* files) {
  // Nothing thrown may reach the file manager.
  try {
    return FileItems(files);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quarno-filemanager-menu: %s\n", error.what());
  } catch (...) {
  }
  return nullptr;
}

// A right-click on the folder's background selects nothing: no handler menu.
GList* GetBackgroundItems(NautilusMenuProvider* /*provider*/, NautilusFileInfo* /*folder*/) {
  return nullptr;
}

void InitMenuProvider(gpointer iface, gpointer /*data*/) {
  auto* provider = static_cast<NautilusMenuProviderInterface*>(iface);
  provider->get_file_items = GetFileItems;
  provider->get_background_items = GetBackgroundItems;
}

void ClassInit(gpointer /*klass*/, gpointer /*data*/) {}
void InstanceInit(GTypeInstance* /*instance*/, gpointer /*klass*/) {}

}  // namespace

void RegisterMenuProviderType(GTypeModule* module) {
  const GTypeInfo info = {
      sizeof(MenuProviderClass),
      nullptr,  // base_init
      nullptr,  // base_finalize
      ClassInit,
      nullptr,  // class_finalize
      nullptr,  // class_data
      sizeof(MenuProvider),
      0,  // n_preallocs
      InstanceInit,
      nullptr,  // value_table
  };
  menu_provider_type =
      g_type_module_register_type(module, G_TYPE_OBJECT, "QuarnoMenuProvider", &info, GTypeFlags(0));
  const GInterfaceInfo menu_provider = {InitMenuProvider, nullptr, nullptr};
  g_type_module_add_interface(module, menu_provider_type, NAUTILUS_TYPE_MENU_PROVIDER,
                              &menu_provider);
}

GType MenuProviderType() { return menu_provider_type; }

}  // namespace quarno::filemanager
