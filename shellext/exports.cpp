// The library's four entry points. Nothing thrown inside may leave them.
#include "shellext/exports.hpp"

#include <dlfcn.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "shellext/context_menu_factory.hpp"
#include "shellext/server_state.hpp"

namespace {

using quarno::HRESULT;

// The library's own file, absolute, for the registration.
std::string LibraryFile() {
  Dl_info info{};
  // dladdr maps an address inside this library to the file it was loaded from; it returns 0 on
  // failure, unlike most C calls.
  if (dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};
  }
  // realpath allocates its result with malloc, so free must release it. If it fails, the loader's
  // own spelling of the path is used, which may be relative.
  std::unique_ptr<char, decltype(&free)> real(realpath(info.dli_fname, nullptr), &free);
  return real ? std::string(real.get()) : std::string(info.dli_fname);
}

HRESULT UpdateRegistry(bool do_register) {
  try {
    quarno::shellext::TContextMenuFactory::Instance().UpdateRegistry(do_register, LibraryFile());
    return quarno::S_OK;
  } catch (...) {
    return quarno::SELFREG_E_CLASS;
  }
}

}  // namespace

extern "C" {

HRESULT DllGetClassObject(const quarno::CLSID* clsid, const quarno::IID* iid, void** object) {
  // Checked first, so that *object can be nulled before the other failures return.
  if (object == nullptr) return quarno::E_POINTER;
  *object = nullptr;
  if (clsid == nullptr || iid == nullptr) return quarno::E_INVALIDARG;
  auto& factory = quarno::shellext::TContextMenuFactory::Instance();
  if (!(*clsid == factory.ClassId())) return quarno::CLASS_E_CLASSNOTAVAILABLE;
  // On success this adds the reference the caller must release.
  return factory.QueryInterface(*iid, object);
}

HRESULT DllCanUnloadNow() {
  // S_FALSE also passes SUCCEEDED, so a caller must compare with S_OK.
  return quarno::shellext::ServerInUse() ? quarno::S_FALSE : quarno::S_OK;
}

HRESULT DllRegisterServer() { return UpdateRegistry(true); }

HRESULT DllUnregisterServer() { return UpdateRegistry(false); }

}
