/*
 * Plays the file manager for the tests: it loads the library with dlopen and drives its handler
 * through the COM interfaces. A selection becomes a HostDataObject, NewHandler passes it to
 * Initialize, BuildMenu lets the handler add its items beside one of the host's, and Pick turns an
 * item's text back into the number InvokeCommand expects. Pick therefore needs the menu built
 * before. HostMessages and StderrCapture collect what is shown or written meanwhile.
 */
#include "tests/shellext/shell_host.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include "tests/support/build_paths.hpp"

namespace quarno::test {

// The static is filled on the first call and shared from then on; if loading throws, it stays
// unset and the next call tries again. RTLD_NOW makes an unresolved function fail here instead of
// in the middle of a test.
const QuarnocmLibrary& Library() {
  static const QuarnocmLibrary library = [] {
    QuarnocmLibrary loaded;
    loaded.handle = dlopen(::quarno::testing::ProgramFile(QUARNOCM_LIBRARY_NAME).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (loaded.handle == nullptr) {
      throw std::runtime_error(std::string("cannot load quarnocm: ") + dlerror());
    }
    loaded.get_class_object =
        reinterpret_cast<DllGetClassObjectProc>(dlsym(loaded.handle, "DllGetClassObject"));
    loaded.can_unload_now =
        reinterpret_cast<DllCanUnloadNowProc>(dlsym(loaded.handle, "DllCanUnloadNow"));
    loaded.register_server =
        reinterpret_cast<DllRegisterServerProc>(dlsym(loaded.handle, "DllRegisterServer"));
    loaded.unregister_server =
        reinterpret_cast<DllUnregisterServerProc>(dlsym(loaded.handle, "DllUnregisterServer"));
    return loaded;
  }();
  return library;
}

// Asks every 5 ms, for up to 30 seconds. A handler the caller still holds keeps the library busy
// too, so release it first or the wait runs out.
bool WaitUntilLibraryIdle() {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Library().can_unload_now() != S_OK) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The code comes back from GetData before the format is looked at, so it answers any request with
// valid pointers.
ComRef<IDataObject> HostDataObject::Failing(HRESULT code) {
  auto* object = new HostDataObject({});
  object->failure_ = code;
  return ComRef<IDataObject>(object);
}

// Hands out these bytes as they are, bypassing NewDropFiles, so a test can offer a block that is
// no well-formed file list.
ComRef<IDataObject> HostDataObject::WithBlock(std::string block) {
  auto* object = new HostDataObject({});
  object->raw_ = true;
  object->raw_block_ = std::move(block);
  return ComRef<IDataObject>(object);
}

HRESULT HostDataObject::QueryInterface(const IID& iid, void** object) {
  if (iid == IID_IUnknown || iid == IID_IDataObject) {
    *object = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG HostDataObject::Release() {
  // The count is copied first because the member is gone after the delete.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT HostDataObject::GetData(const FORMATETC* format, STGMEDIUM* medium) {
  if (format == nullptr || medium == nullptr) return E_INVALIDARG;
  if (failure_ != S_OK) return failure_;
  // tymed is a set of bits: a request that allows other media besides global memory is served as
  // well.
  if (format->cfFormat != CF_HDROP || (format->tymed & TYMED_HGLOBAL) == 0 ||
      format->dwAspect != DVASPECT_CONTENT) {
    return DV_E_FORMATETC;
  }
  void* block = nullptr;
  if (raw_) {
    block = std::malloc(raw_block_.size());
    std::copy(raw_block_.begin(), raw_block_.end(), static_cast<char*>(block));
  } else {
    block = NewDropFiles(paths_);
  }
  if (block == nullptr) return E_OUTOFMEMORY;
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = block;
  // With no release object the block belongs to the receiver, which must free it; hence a new
  // block for each call.
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

ComRef<IDataObject> NewSelection(const std::vector<std::string>& paths) {
  return ComRef<IDataObject>(new HostDataObject(paths));
}

ComRef<IContextMenu> NewHandler(IDataObject* selection, HRESULT* initialized) {
  ComRef<IClassFactory> factory;
  if (FAILED(Library().get_class_object(&CLSID_QuarnoContextMenu, &IID_IClassFactory,
                                        factory.Out()))) {
    return {};
  }
  ComRef<IShellExtInit> init;
  if (FAILED(factory->CreateInstance(nullptr, IID_IShellExtInit, init.Out()))) return {};
  // A failed Initialize does not end the function: the handler is still returned, so a test can
  // see how it behaves afterwards. When creation fails earlier, *initialized is left untouched.
  const HRESULT result = init->Initialize(nullptr, selection, 0);
  if (initialized != nullptr) *initialized = result;
  return init.Query<IContextMenu>(IID_IContextMenu);
}

ComRef<IContextMenu> NewHandler(const std::vector<std::string>& paths, HRESULT* initialized) {
  // The temporary selection lives until this statement ends, so a handler that needs it after
  // Initialize must hold its own reference or copy.
  return NewHandler(NewSelection(paths).get(), initialized);
}

std::vector<std::string> BuiltMenu::Texts() const {
  std::vector<std::string> texts;
  for (const auto& item : menu.Items()) texts.push_back(item.text);
  return texts;
}

BuiltMenu BuildMenu(IContextMenu* handler, std::uint32_t flags) {
  BuiltMenu built;
  built.menu.InsertItem(0, MF_BYPOSITION | MF_STRING, kHostItemId, kHostItem);
  // The handler may use 100 ids, kFirstId to kFirstId + 99, and inserts at position 0, where the
  // host's item already stands.
  built.result = handler->QueryContextMenu(&built.menu, 0, kFirstId, kFirstId + 99, flags);
  return built;
}

HostMessages::HostMessages() {
  window_.size = sizeof window_;
  window_.show_message = Show;
  // Show finds its way back through this address, so the object must stay in place while the
  // window is in use.
  window_.context = this;
}

int HostMessages::Show(const HostWindow* window, const char* text, const char* caption,
                       std::uint32_t /*style*/) {
  static_cast<HostMessages*>(window->context)
      ->shown_.push_back(std::string(caption) + ": " + text);
  return 1;
}

HRESULT Pick(IContextMenu* handler, const BuiltMenu& built, const std::string& text,
             HWND owner) {
  for (const auto& item : built.menu.Items()) {
    // Ids below kFirstId are the host's. The handler gets the distance from kFirstId: id kFirstId
    // + 3 becomes item 3. A text not found throws, so a misspelt item cannot pass for a pick.
    if (item.text == text && item.id >= kFirstId) {
      return InvokeItem(handler, static_cast<std::uint16_t>(item.id - kFirstId), owner);
    }
  }
  throw std::logic_error("the menu has no item \"" + text + "\"");
}

HRESULT InvokeItem(IContextMenu* handler, std::uint16_t item, HWND owner) {
  CMINVOKECOMMANDINFO info{};
  info.cbSize = sizeof info;
  info.hwnd = owner;
  info.lpVerb = MakeIntVerb(item);
  info.nShow = SW_SHOWNORMAL;
  return handler->InvokeCommand(&info);
}

// Redirects the descriptor, not a stream, so output of the library and of processes that inherit
// it is caught too. The flush sends text buffered earlier to the old target.
StderrCapture::StderrCapture() {
  char name[] = "/tmp/quarnocm-stderr-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("cannot capture standard error");
  file_ = name;
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  dup2(fd, STDERR_FILENO);
  close(fd);
}

StderrCapture::~StderrCapture() { Text(); }

// The first call ends the capture, restores standard error and deletes the file; later calls, the
// destructor's included, only return the kept text. The flush must come before dup2, or buffered
// text would miss the file.
std::string StderrCapture::Text() {
  if (!stopped_) {
    stopped_ = true;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    text_ = text.str();
    unlink(file_.c_str());
  }
  return text_;
}

}  // namespace quarno::test
