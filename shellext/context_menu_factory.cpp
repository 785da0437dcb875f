#include "shellext/context_menu_factory.hpp"

#include <cstdio>
#include <new>

#include "platform/base/registry_store.hpp"
#include "shellext/context_menu.hpp"
#include "shellext/exports.hpp"
#include "shellext/server_state.hpp"

namespace quarno::shellext {
namespace {

constexpr const char* kHandlerKeys[] = {
    "*\\shellex\\ContextMenuHandlers\\Quarno",
    "Folder\\shellex\\ContextMenuHandlers\\Quarno",
};

// Sets the default value of `path`, making the key and its parents as needed.
void SetDefault(RegistryKeyNode& root, const std::string& path, const std::string& data) {
  root.FindOrCreate(SplitRegistryPath(path)).SetValue("", REG_SZ, data);
}

void RemoveKey(RegistryKeyNode& root, const std::string& path) {
  std::vector<std::string> parts = SplitRegistryPath(path);
  const std::string last = parts.back();
  parts.pop_back();
  if (RegistryKeyNode* parent = root.Find(parts)) parent->RemoveSubkey(last);
}

}  // namespace

std::string GuidToString(const GUID& guid) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

TContextMenuFactory& TContextMenuFactory::Instance() {
  static TContextMenuFactory factory;
  return factory;
}

HRESULT TContextMenuFactory::QueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IClassFactory) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG TContextMenuFactory::AddRef() {
  FactoryReferenced();
  return 2;
}

ULONG TContextMenuFactory::Release() {
  FactoryReleased();
  return 1;
}

HRESULT TContextMenuFactory::CreateInstance(IUnknown* outer, const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  auto* menu = new (std::nothrow) TContextMenu();
  if (menu == nullptr) return E_OUTOFMEMORY;
  const HRESULT result = menu->QueryInterface(iid, object);
  menu->Release();  // the interface handed out holds the only reference left
  return result;
}

HRESULT TContextMenuFactory::LockServer(bool lock) {
  ServerLocked(lock);
  return S_OK;
}

const CLSID& TContextMenuFactory::ClassId() const { return CLSID_QuarnoContextMenu; }

void TContextMenuFactory::UpdateRegistry(bool do_register, const std::string& library_path) {
  const std::string class_id = GuidToString(ClassId());
  const std::string class_key = "CLSID\\" + class_id;
  RegistryStore store;
  store.Update(HKEY_CLASSES_ROOT, [&](RegistryKeyNode& root) {
    if (do_register) {
      // The class itself: no programmatic identifier, as the class has no name.
      SetDefault(root, class_key, kClassDescription);
      SetDefault(root, class_key + "\\InprocServer32", library_path);
      root.FindOrCreate(SplitRegistryPath(class_key + "\\InprocServer32"))
          .SetValue("ThreadingModel", REG_SZ, "Apartment");
      // The handler for every file and for folders.
      for (const char* key : kHandlerKeys) SetDefault(root, key, class_id);
    } else {
      for (const char* key : kHandlerKeys) RemoveKey(root, key);
      RemoveKey(root, class_key + "\\InprocServer32");
      RemoveKey(root, class_key);
    }
    return true;
  });
  // The approval list of the machine-wide key has no place in this store: there
  // is no HKEY_LOCAL_MACHINE file, so that step does not apply.
}

}  // namespace quarno::shellext
