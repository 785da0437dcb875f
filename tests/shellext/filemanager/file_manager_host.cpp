/*
 * Loads the menu module with dlopen, initialises it through a GTypeModule and hands selections to
 * the menu provider it lists. The first MenuItems starts the whole chain: MenuProvider asks
 * ModuleTypes, which runs TypeModule before reading the list, and TypeModule's first use calls
 * LoadModule. Module, type module and provider are function-local statics shared by every
 * selection in the process. Paths or URIs become file records, ItemsFor trades those records for
 * items, and MenuItems owns the returned list until Free.
 */
#include "tests/shellext/filemanager/file_manager_host.hpp"

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <utility>
#include "tests/support/build_paths.hpp"

namespace quarno::test {
namespace {

// The local file system only: no desktop file-system modules (and their bus
// connections) in a test; a remote place then has no local path, as when it
// is not mounted.
const bool local_files_only = [] {
  // Runs during static initialisation, because GIO reads these variables once, when it first sets
  // up its file systems and modules; set later, they would have no effect.
  setenv("GIO_USE_VFS", "local", 1);
  setenv("GIO_MODULE_DIR", "/nonexistent", 1);
  return true;
}();

// ---- the module, loaded as the file manager loads it --------------------------

using InitializeProc = void (*)(GTypeModule*);
using ShutdownProc = void (*)();
using ListTypesProc = void (*)(const GType**, int*);

struct LoadedModule {
  InitializeProc initialize = nullptr;
  ShutdownProc shutdown = nullptr;
  ListTypesProc list_types = nullptr;
};

// A throw inside the initialiser leaves the static unset, so the next call tries the load again.
// The dlopen handle is never closed, which keeps these function pointers and the code behind the
// registered types valid.
const LoadedModule& Module() {
  static const LoadedModule module = [] {
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a later menu
    // call.
    void* handle = dlopen(::quarno::testing::ProgramFile(QUARNO_FILEMANAGER_MODULE_NAME).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw std::runtime_error(std::string("cannot load: ") + dlerror());
    LoadedModule loaded;
    loaded.initialize =
        reinterpret_cast<InitializeProc>(dlsym(handle, "nautilus_module_initialize"));
    loaded.shutdown = reinterpret_cast<ShutdownProc>(dlsym(handle, "nautilus_module_shutdown"));
    loaded.list_types =
        reinterpret_cast<ListTypesProc>(dlsym(handle, "nautilus_module_list_types"));
    if (!loaded.initialize || !loaded.shutdown || !loaded.list_types) {
      throw std::runtime_error("the module lacks an entry point");
    }
    return loaded;
  }();
  return module;
}

// The type module the file manager makes per module file: loading it
// initialises the module, which registers its types with it.
struct HostModule {
  // Must stay the first member: GObject treats a pointer to the instance as a pointer to its
  // parent type.
  GTypeModule parent;
};
struct HostModuleClass {
  GTypeModuleClass parent;
};

// Called by g_type_module_use when the use count leaves zero. TRUE is unconditional, since a
// failed load leaves Module() by exception instead.
gboolean LoadModule(GTypeModule* module) {
  Module().initialize(module);
  return TRUE;
}

void UnloadModule(GTypeModule* /*module*/) { Module().shutdown(); }

void HostModuleClassInit(gpointer klass, gpointer /*data*/) {
  auto* module_class = static_cast<GTypeModuleClass*>(klass);
  module_class->load = LoadModule;
  module_class->unload = UnloadModule;
}

// Takes one use of the module and keeps it, so the count does not fall back to zero and the
// module's types stay usable.
GTypeModule* TypeModule() {
  static GTypeModule* module = [] {
    const GType type = g_type_register_static_simple(
        G_TYPE_TYPE_MODULE, "QuarnoTestHostModule", sizeof(HostModuleClass),
        HostModuleClassInit, sizeof(HostModule), nullptr, GTypeFlags(0));
    auto* made = static_cast<GTypeModule*>(g_object_new(type, nullptr));
    if (!g_type_module_use(made)) throw std::runtime_error("the module did not load");
    return made;
  }();
  return module;
}

// ---- file records -------------------------------------------------------------

struct TestFileInfo {
  GObject parent;
  // A reference owned by the record, null until NewFileInfo sets it and dropped in
  // FileInfoFinalize.
  GFile* location;
  gboolean directory;
};
struct TestFileInfoClass {
  GObjectClass parent;
};

GType TestFileInfoType();

TestFileInfo* Self(NautilusFileInfo* info) {
  return G_TYPE_CHECK_INSTANCE_CAST(info, TestFileInfoType(), TestFileInfo);
}

// Returns a new reference that the caller must release; the record keeps its own.
GFile* GetLocation(NautilusFileInfo* info) {
  return static_cast<GFile*>(g_object_ref(Self(info)->location));
}
// This string, like those of GetName and GetUriScheme, is newly allocated and the caller's to
// free.
char* GetUri(NautilusFileInfo* info) { return g_file_get_uri(Self(info)->location); }
char* GetName(NautilusFileInfo* info) { return g_file_get_basename(Self(info)->location); }
char* GetUriScheme(NautilusFileInfo* info) { return g_file_get_uri_scheme(Self(info)->location); }
gboolean IsDirectory(NautilusFileInfo* info) { return Self(info)->directory; }
gboolean IsGone(NautilusFileInfo* /*info*/) { return FALSE; }
GFileType GetFileType(NautilusFileInfo* info) {
  return Self(info)->directory ? G_FILE_TYPE_DIRECTORY : G_FILE_TYPE_REGULAR;
}

void FileInfoInterfaceInit(gpointer iface, gpointer /*data*/) {
  auto* file_info = static_cast<NautilusFileInfoInterface*>(iface);
  file_info->get_location = GetLocation;
  file_info->get_uri = GetUri;
  file_info->get_activation_uri = GetUri;
  file_info->get_name = GetName;
  file_info->get_uri_scheme = GetUriScheme;
  file_info->is_directory = IsDirectory;
  file_info->is_gone = IsGone;
  file_info->get_file_type = GetFileType;
}

// Copes with a record whose location was never set. Chaining up starts from the instance's own
// class, which reaches GObject only as long as no type derives from this one.
void FileInfoFinalize(GObject* object) {
  g_clear_object(&reinterpret_cast<TestFileInfo*>(object)->location);
  G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void FileInfoClassInit(gpointer klass, gpointer /*data*/) {
  G_OBJECT_CLASS(klass)->finalize = FileInfoFinalize;
}

GType TestFileInfoType() {
  static const GType type = [] {
    const GType made = g_type_register_static_simple(
        G_TYPE_OBJECT, "QuarnoTestFileInfo", sizeof(TestFileInfoClass), FileInfoClassInit,
        sizeof(TestFileInfo), nullptr, GTypeFlags(0));
    const GInterfaceInfo file_info = {FileInfoInterfaceInit, nullptr, nullptr};
    // The interface has to be added before the first record is created, hence inside the one-time
    // initialiser.
    g_type_add_interface_static(made, NAUTILUS_TYPE_FILE_INFO, &file_info);
    return made;
  }();
  return type;
}

}  // namespace

// Creates the first listed type that implements the provider interface and keeps that one object
// for all later menus.
NautilusMenuProvider* MenuProvider() {
  static NautilusMenuProvider* provider = [] {
    for (GType type : ModuleTypes()) {
      if (g_type_is_a(type, NAUTILUS_TYPE_MENU_PROVIDER)) {
        return NAUTILUS_MENU_PROVIDER(g_object_new(type, nullptr));
      }
    }
    throw std::runtime_error("the module lists no menu provider");
  }();
  return provider;
}

std::vector<GType> ModuleTypes() {
  // Must come first: it is what initialises the module, and the types are registered there.
  TypeModule();
  const GType* types = nullptr;
  int count = 0;
  Module().list_types(&types, &count);
  // Copies the array, so callers do not depend on the module's storage.
  return std::vector<GType>(types, types + count);
}

NautilusFileInfo* NewFileInfo(const std::string& uri, bool directory) {
  auto* info = static_cast<TestFileInfo*>(g_object_new(TestFileInfoType(), nullptr));
  info->location = g_file_new_for_uri(uri.c_str());
  info->directory = directory;
  return NAUTILUS_FILE_INFO(info);
}

// ---- menu items ---------------------------------------------------------------

namespace {

// Consumes `files`, both the list and its references. The records are released as soon as the
// provider has answered, so an item that needs its selection when activated must hold it itself.
// An empty selection arrives as a null list.
GList* ItemsFor(GList* files) {
  GList* items = nautilus_menu_provider_get_file_items(MenuProvider(), files);
  nautilus_file_info_list_free(files);
  return items;
}

}  // namespace

MenuItems::MenuItems(const std::vector<std::string>& paths) {
  GList* files = nullptr;
  for (const std::string& path : paths) {
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    files = g_list_append(files, NewFileInfo(uri, std::filesystem::is_directory(path)));
    g_free(uri);
    g_object_unref(file);
  }
  items_ = ItemsFor(files);
}

MenuItems MenuItems::ForUris(const std::vector<std::string>& uris) {
  GList* files = nullptr;
  // Every URI is recorded as a regular file, since a remote place cannot be asked here.
  for (const std::string& uri : uris) files = g_list_append(files, NewFileInfo(uri, false));
  MenuItems made;
  made.items_ = ItemsFor(files);
  return made;
}

// Leaves the source with a null list, so only one of the two objects frees the items.
MenuItems::MenuItems(MenuItems&& other) noexcept
    : items_(std::exchange(other.items_, nullptr)) {}

MenuItems::~MenuItems() { Free(); }

void MenuItems::Free() {
  // The member is cleared before the list is freed, so an explicit Free followed by the destructor
  // releases it once. After Free the object acts as an empty menu.
  if (items_ != nullptr) nautilus_menu_item_list_free(std::exchange(items_, nullptr));
}

std::vector<std::string> MenuItems::Labels() const {
  std::vector<std::string> labels;
  for (GList* at = items_; at != nullptr; at = at->next) {
    char* label = nullptr;
    // g_object_get hands out a copy of the string, which is why each label is freed in the loop.
    g_object_get(at->data, "label", &label, nullptr);
    labels.emplace_back(label == nullptr ? "" : label);
    g_free(label);
  }
  return labels;
}

// Tells three cases apart: "<no item>" when no label matches, an empty string when the item has no
// tooltip, otherwise its text. With duplicate labels the last one decides, whereas Activate takes
// the first.
std::string MenuItems::Tip(const std::string& label) const {
  std::string tip = "<no item>";
  for (GList* at = items_; at != nullptr; at = at->next) {
    char* text = nullptr;
    char* tip_text = nullptr;
    g_object_get(at->data, "label", &text, "tip", &tip_text, nullptr);
    if (text != nullptr && label == text) tip = tip_text == nullptr ? "" : tip_text;
    g_free(text);
    g_free(tip_text);
  }
  return tip;
}

std::vector<std::string> MenuItems::InsensitiveLabels() const {
  std::vector<std::string> labels;
  for (GList* at = items_; at != nullptr; at = at->next) {
    char* label = nullptr;
    gboolean sensitive = TRUE;
    g_object_get(at->data, "label", &label, "sensitive", &sensitive, nullptr);
    if (!sensitive) labels.emplace_back(label == nullptr ? "" : label);
    g_free(label);
  }
  return labels;
}

// True means only that an item with this label was found and activated; a pick whose program fails
// to start still returns true. Labels are compared exactly as the provider gave them, so
// my_file.txt is found under "my__file".
bool MenuItems::Activate(const std::string& label) const {
  for (GList* at = items_; at != nullptr; at = at->next) {
    char* text = nullptr;
    g_object_get(at->data, "label", &text, nullptr);
    const bool found = text != nullptr && label == text;
    g_free(text);
    if (found) {
      nautilus_menu_item_activate(NAUTILUS_MENU_ITEM(at->data));
      return true;
    }
  }
  return false;
}

}  // namespace quarno::test
