// A second context-menu handler for the module's tests, built as a library of its
// own: it lays out a menu quarnocm never makes (a separator, a greyed item, an
// item beyond the identifiers it claims) and appends each pick, with the
// selection it was given, to the file named by QUARNO_FAKE_HANDLER_LOG.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "shellext/shell_interfaces.hpp"

namespace {

using namespace quarno;

// {0F4C3A2B-6D5E-4F70-9A81-B2C3D4E5F607}
constexpr CLSID kFakeClass = {
    0x0F4C3A2B, 0x6D5E, 0x4F70, {0x9A, 0x81, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07}};

class FakeHandler final : public IShellExtInit, public IContextMenu {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IShellExtInit) {
      *object = static_cast<IShellExtInit*>(this);
    } else if (iid == IID_IContextMenu) {
      *object = static_cast<IContextMenu*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Initialize(const void*, IDataObject* data, std::uintptr_t) override {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    const HRESULT got = data->GetData(&format, &medium);
    if (FAILED(got)) return got;
    paths_ = DragQueryFiles(static_cast<HDROP>(medium.hGlobal));
    ReleaseStgMedium(&medium);
    return S_OK;
  }

  HRESULT QueryContextMenu(HMENU menu, std::uint32_t, std::uint32_t first, std::uint32_t,
                           std::uint32_t) override {
    const std::uint32_t end = 0xFFFF;  // past the last position: appended
    InsertMenu(menu, 0, MF_BYPOSITION | MF_STRING, first, "Fake first");
    InsertMenu(menu, end, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    InsertMenu(menu, end, MF_BYPOSITION | MF_STRING | MF_GRAYED, first + 1, "Fake greyed");
    InsertMenu(menu, end, MF_BYPOSITION | MF_STRING, first + 2, "Fake second");
    // Beyond the three identifiers claimed below: not the handler's to be told about.
    InsertMenu(menu, end, MF_BYPOSITION | MF_STRING, first + 5, "Fake unclaimed");
    return 3;
  }

  HRESULT InvokeCommand(const CMINVOKECOMMANDINFO* info) override {
    const char* log = std::getenv("QUARNO_FAKE_HANDLER_LOG");
    if (log == nullptr || !IsIntVerb(info->lpVerb)) return E_FAIL;
    std::FILE* out = std::fopen(log, "a");
    if (out == nullptr) return E_FAIL;
    std::fprintf(out, "%u", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(info->lpVerb)));
    for (const std::string& path : paths_) std::fprintf(out, " %s", path.c_str());
    std::fprintf(out, "\n");
    std::fclose(out);
    return S_OK;
  }

  // Help for the second item only; it fills the whole buffer, as the shell
  // allows, with no room left for an end.
  HRESULT GetCommandString(std::uintptr_t command, std::uint32_t kind, std::uint32_t*,
                           char* buffer, std::uint32_t size) override {
    if (command != 2 || kind != GCS_HELPTEXTA) return E_INVALIDARG;
    for (std::uint32_t i = 0; i < size; ++i) buffer[i] = "Packs it"[i % 8];
    return S_OK;
  }

 private:
  ~FakeHandler() = default;
  std::atomic<ULONG> references_{1};
  std::vector<std::string> paths_;
};

class FakeFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, const IID& iid, void** object) override {
    auto* handler = new (std::nothrow) FakeHandler();
    if (handler == nullptr) return E_OUTOFMEMORY;
    const HRESULT result = handler->QueryInterface(iid, object);
    handler->Release();
    return result;
  }
  HRESULT LockServer(bool) override { return S_OK; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID* clsid,
                                                                           const IID* iid,
                                                                           void** object) {
  static FakeFactory factory;
  *object = nullptr;
  if (!(*clsid == kFakeClass)) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(*iid, object);
}
