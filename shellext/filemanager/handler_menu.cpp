#include "shellext/filemanager/handler_menu.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

#include "shellext/exports.hpp"
#include "shellext/filemanager/selection_data_object.hpp"

namespace quarno::filemanager {
namespace {

// Identifiers handed to QueryContextMenu: the handler numbers its items from the
// first one; the rest of the range is free for it.
constexpr std::uint32_t kFirstId = 1;
constexpr std::uint32_t kLastId = 0x7FFF;

void Say(const RegisteredHandler& handler, const std::string& text) {
  std::fprintf(stderr, "quarno-filemanager-menu: handler \"%s\" (%s): %s\n",
               handler.name.c_str(), handler.library.c_str(), text.c_str());
}

// The class-object entry point of a library, loaded once and kept: a handler's
// library may still wait for a program it started, and the shell never unloads
// a library it may need again for the next menu.
DllGetClassObjectProc ClassObjectEntry(const RegisteredHandler& handler) {
  static std::mutex guard;
  static std::map<std::string, DllGetClassObjectProc> loaded;
  std::lock_guard lock(guard);
  if (auto found = loaded.find(handler.library); found != loaded.end()) return found->second;
  void* library = dlopen(handler.library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    Say(handler, std::string("cannot load the library: ") + (why ? why : "unknown error"));
    return nullptr;
  }
  auto entry = reinterpret_cast<DllGetClassObjectProc>(dlsym(library, "DllGetClassObject"));
  if (entry == nullptr) {
    Say(handler, "the library has no DllGetClassObject");
    dlclose(library);
    return nullptr;
  }
  loaded.emplace(handler.library, entry);
  return entry;
}

// Releases an interface reference at the end of a scope.
template <typename T>
struct Held {
  T* pointer = nullptr;
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (pointer != nullptr) pointer->Release();
  }
  void** Out() { return reinterpret_cast<void**>(&pointer); }
  T* Take() { return std::exchange(pointer, nullptr); }
};

std::string Code(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
  return text;
}

// What the shell shows in its status bar for an item; "" when the handler has
// none. The handler may fill the buffer without ending it: the end is ours.
std::string HelpText(IContextMenu& menu, std::uint16_t verb) {
  char text[260] = {};
  if (FAILED(menu.GetCommandString(verb, GCS_HELPTEXTA, nullptr, text, sizeof text - 1))) {
    return {};
  }
  return text;
}

}  // namespace

std::shared_ptr<HandlerMenu> HandlerMenu::Build(const RegisteredHandler& handler,
                                                const std::vector<std::string>& paths) {
  const DllGetClassObjectProc entry = ClassObjectEntry(handler);
  if (entry == nullptr) return nullptr;

  Held<IClassFactory> factory;
  HRESULT result = entry(&handler.class_id, &IID_IClassFactory, factory.Out());
  if (FAILED(result) || factory.pointer == nullptr) {
    Say(handler, "no class object (" + Code(result) + ")");
    return nullptr;
  }
  Held<IShellExtInit> init;
  result = factory.pointer->CreateInstance(nullptr, IID_IShellExtInit, init.Out());
  if (FAILED(result) || init.pointer == nullptr) {
    Say(handler, "no handler object (" + Code(result) + ")");
    return nullptr;
  }
  {
    Held<IDataObject> selection;
    selection.pointer = new SelectionDataObject(paths);
    // A handler that refuses the selection has said why itself.
    if (FAILED(init.pointer->Initialize(nullptr, selection.pointer, 0))) return nullptr;
  }
  Held<IContextMenu> menu;
  result = init.pointer->QueryInterface(IID_IContextMenu, menu.Out());
  if (FAILED(result) || menu.pointer == nullptr) {
    Say(handler, "the handler has no context menu (" + Code(result) + ")");
    return nullptr;
  }

  PopupMenu popup;
  result = menu.pointer->QueryContextMenu(&popup, 0, kFirstId, kLastId, CMF_NORMAL);
  if (FAILED(result)) {
    Say(handler, "the menu could not be built (" + Code(result) + ")");
    return nullptr;
  }
  std::shared_ptr<HandlerMenu> built(new HandlerMenu(handler, menu.Take()));
  // A handler reports how many identifiers it used; an item outside them, or a
  // separator, is nothing it could be told about.
  const auto used = static_cast<std::uint32_t>(result & 0xFFFF);
  for (const PopupMenu::Item& item : popup.Items()) {
    if ((item.flags & MF_SEPARATOR) != 0 || item.id < kFirstId || item.id - kFirstId >= used) {
      continue;
    }
    const auto verb = static_cast<std::uint16_t>(item.id - kFirstId);
    built->items_.push_back(Item{item.text, verb, (item.flags & (MF_GRAYED | MF_DISABLED)) == 0,
                                 HelpText(*built->menu_, verb)});
  }
  if (built->items_.empty()) return nullptr;
  return built;
}

HandlerMenu::~HandlerMenu() {
  if (menu_ != nullptr) menu_->Release();
}

HRESULT HandlerMenu::Invoke(std::uint16_t verb, HWND owner) const {
  CMINVOKECOMMANDINFO info{};
  info.cbSize = sizeof info;
  info.hwnd = owner;
  info.lpVerb = MakeIntVerb(verb);
  info.nShow = SW_SHOWNORMAL;
  const HRESULT result = menu_->InvokeCommand(&info);
  if (FAILED(result)) Say(handler_, "the command failed (" + Code(result) + ")");
  return result;
}

}  // namespace quarno::filemanager
