// The file manager's side of the handler's interfaces, for the tests: the loaded
// library, a data object carrying a selection, counted interface references,
// and the capture of the messages the library writes to standard error.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "shellext/exports.hpp"
#include "shellext/shell_interfaces.hpp"

namespace quarno::test {

// The library, loaded once for the whole test program.
struct QuarnocmLibrary {
  DllGetClassObjectProc get_class_object = nullptr;
  DllCanUnloadNowProc can_unload_now = nullptr;
  DllRegisterServerProc register_server = nullptr;
  DllUnregisterServerProc unregister_server = nullptr;
  void* handle = nullptr;
};
const QuarnocmLibrary& Library();

// Waits (without a time limit worth asserting on: half a minute) until the
// library reports that nothing of it is in use any more, which includes every
// program it started having ended. False when that never happened.
bool WaitUntilLibraryIdle();

// A counted reference to an interface.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  explicit ComRef(T* adopted) : pointer_(adopted) {}
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      Reset();
      pointer_ = std::exchange(other.pointer_, nullptr);
    }
    return *this;
  }
  ~ComRef() { Reset(); }

  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  void Reset() {
    if (pointer_ != nullptr) std::exchange(pointer_, nullptr)->Release();
  }
  // For calls that hand out a reference: *Out() receives it.
  void** Out() {
    Reset();
    return reinterpret_cast<void**>(&pointer_);
  }
  template <typename U>
  ComRef<U> Query(const IID& iid) const {
    ComRef<U> other;
    if (pointer_ != nullptr) pointer_->QueryInterface(iid, other.Out());
    return other;
  }

 private:
  T* pointer_ = nullptr;
};

// The selection of the file manager, offered in the file-drop format.
class HostDataObject final : public IDataObject {
 public:
  explicit HostDataObject(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  // GetData fails with this code.
  static ComRef<IDataObject> Failing(HRESULT code);
  // GetData hands out this block as it stands.
  static ComRef<IDataObject> WithBlock(std::string block);

  HRESULT QueryInterface(const IID& iid, void** object) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;
  HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override;

 private:
  ~HostDataObject() = default;

  ULONG references_ = 1;
  std::vector<std::string> paths_;
  HRESULT failure_ = S_OK;
  bool raw_ = false;
  std::string raw_block_;
};

ComRef<IDataObject> NewSelection(const std::vector<std::string>& paths);

// Makes a handler as the file manager does (class object, instance, Initialize
// with the selection) and returns its context menu. `initialized` receives what
// Initialize returned.
ComRef<IContextMenu> NewHandler(IDataObject* selection, HRESULT* initialized = nullptr);
ComRef<IContextMenu> NewHandler(const std::vector<std::string>& paths,
                                HRESULT* initialized = nullptr);

// The file manager's own item that the handler's items go above.
inline constexpr const char* kHostItem = "Properties";
inline constexpr std::uint32_t kHostItemId = 1;
inline constexpr std::uint32_t kFirstId = 100;

// A context menu holding the host's item, then QueryContextMenu on it.
struct BuiltMenu {
  HRESULT result = E_FAIL;
  PopupMenu menu;
  // The texts of all items, top to bottom, the host's included.
  std::vector<std::string> Texts() const;
};
BuiltMenu BuildMenu(IContextMenu* handler, std::uint32_t flags = CMF_NORMAL);

// A window of the host that shows the handler's messages: it keeps them, as
// "<caption>: <text>".
class HostMessages {
 public:
  HostMessages();
  HostMessages(const HostMessages&) = delete;
  HostMessages& operator=(const HostMessages&) = delete;
  HWND Owner() { return &window_; }
  const std::vector<std::string>& Shown() const { return shown_; }

 private:
  static int Show(const HostWindow* window, const char* text, const char* caption,
                  std::uint32_t style);
  HostWindow window_{};
  std::vector<std::string> shown_;
};

// Picks the item with this text, as the file manager does after the user chose
// it; the handler's messages go to `owner`.
HRESULT Pick(IContextMenu* handler, const BuiltMenu& built, const std::string& text,
             HWND owner = nullptr);
HRESULT InvokeItem(IContextMenu* handler, std::uint16_t item, HWND owner = nullptr);

// Collects what is written to standard error (file descriptor 2) while it lives.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  // Stops the capture (once) and returns the text.
  std::string Text();

 private:
  int saved_ = -1;
  std::string file_;
  bool stopped_ = false;
  std::string text_;
};

}  // namespace quarno::test
