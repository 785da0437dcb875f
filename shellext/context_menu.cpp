#include "shellext/context_menu.hpp"

#include <cstring>
#include <exception>
#include <optional>

#include "platform/base/exceptions.hpp"
#include "platform/base/paths.hpp"
#include "shellext/command_templates.hpp"
#include "shellext/message_box.hpp"
#include "shellext/param_file.hpp"
#include "shellext/program_start.hpp"
#include "shellext/selection.hpp"
#include "shellext/server_state.hpp"

namespace quarno::shellext {
namespace {

constexpr const char* kErrorCaption = "Error";
constexpr const char* kStartFailedText = "Error executing Shell Command.";

// A name as a message can show it: line breaks spelled out.
std::string Printable(const std::string& name) {
  std::string text;
  for (char c : name) {
    if (c == '\n') {
      text += "\\n";
    } else if (c == '\r') {
      text += "\\r";
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace

TContextMenu::TContextMenu() { ObjectCreated(); }

TContextMenu::~TContextMenu() { ObjectDestroyed(); }

HRESULT TContextMenu::QueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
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

ULONG TContextMenu::AddRef() { return ++references_; }

ULONG TContextMenu::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// No exception may leave the library: the host is another program.
HRESULT TContextMenu::Initialize(const void* /*folder*/, IDataObject* data,
                                 std::uintptr_t /*program_key*/) {
  try {
    return DoInitialize(data);
  } catch (const std::bad_alloc&) {
    paths_.clear();
    return E_OUTOFMEMORY;
  } catch (...) {
    paths_.clear();
    return E_FAIL;
  }
}

HRESULT TContextMenu::QueryContextMenu(HMENU menu, std::uint32_t /*index*/,
                                       std::uint32_t first_id, std::uint32_t /*last_id*/,
                                       std::uint32_t flags) {
  try {
    return DoQueryContextMenu(menu, first_id, flags);
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT TContextMenu::InvokeCommand(const CMINVOKECOMMANDINFO* info) {
  if (info == nullptr) return E_INVALIDARG;
  try {
    return DoInvokeCommand(*info);
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT TContextMenu::GetCommandString(std::uintptr_t command, std::uint32_t kind,
                                       std::uint32_t* /*reserved*/, char* buffer,
                                       std::uint32_t size) {
  if (command != 0) return E_INVALIDARG;
  if (kind == GCS_HELPTEXTA && buffer != nullptr && size > 0) buffer[0] = '\0';
  return S_OK;
}

HRESULT TContextMenu::DoInitialize(IDataObject* data) {
  // A failed call leaves no selection behind, not the one of an earlier call.
  paths_.clear();
  if (data == nullptr) return E_INVALIDARG;

  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  const HRESULT got = data->GetData(&format, &medium);
  if (FAILED(got)) return got;
  if (medium.tymed != TYMED_HGLOBAL || medium.hGlobal == nullptr) {
    ReleaseStgMedium(&medium);
    return DV_E_FORMATETC;
  }

  std::vector<std::string> paths;
  try {
    // Names of any length, read in one pass.
    paths = DragQueryFiles(static_cast<HDROP>(medium.hGlobal));
  } catch (...) {
    ReleaseStgMedium(&medium);
    throw;
  }
  ReleaseStgMedium(&medium);

  paths_ = std::move(paths);
  return S_OK;
}

HRESULT TContextMenu::DoQueryContextMenu(HMENU menu, std::uint32_t first_id,
                                         std::uint32_t flags) {
  offered_.clear();
  kind_ = ClassifySelection(paths_, ReadSupportList());

  // A normal menu or the explorer's; not one that asks for the default verb only.
  if ((flags & 0x0F) != CMF_NORMAL && (flags & CMF_EXPLORE) == 0) return 0;
  if (menu == nullptr) return E_INVALIDARG;
  // Items that could start nothing are not offered.
  if (paths_.empty() || ReadProgramPath().empty()) return 0;

  auto definitions = ReadMenuDefinitions(kind_);
  if (!definitions) return 0;
  offered_ = std::move(*definitions);
  definitions.reset();
  HRESULT inserted = 0;
  for (size_t j = 0; j < offered_.size(); ++j) {
    const std::string caption = ExpandCaption(offered_[j].caption_template, paths_.front());
    // At the top, so the last definition ends up uppermost.
    if (InsertMenu(menu, 0, MF_STRING | MF_BYPOSITION,
                   first_id + static_cast<std::uint32_t>(j), caption.c_str())) {
      ++inserted;
    }
  }
  return inserted;
}

HRESULT TContextMenu::DoInvokeCommand(const CMINVOKECOMMANDINFO& info) {
  if (!IsIntVerb(info.lpVerb)) return E_FAIL;
  const auto item = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(info.lpVerb));
  if (paths_.empty()) return E_INVALIDARG;

  // The item runs the command it was offered with: the file manager may build
  // the menu long before the pick, and the settings may have changed since.
  if (item >= offered_.size()) return E_INVALIDARG;
  for (const std::string& path : paths_) {
    if (!IsPassableName(path)) {
      ShowMessageBox(info.hwnd,
                     "Cannot hand the selection to Quarno: the name \"" + Printable(path) +
                         "\" contains a line break.",
                     kErrorCaption, kMessageOk | kMessageIconError);
      return E_FAIL;
    }
  }
  const std::string program = ReadProgramPath();
  if (program.empty()) {
    ShowMessageBox(info.hwnd,
                   std::string(kStartFailedText) +
                       "\nThe program's path is not known: start Quarno once, and it records it.",
                   kErrorCaption, kMessageOk | kMessageIconError);
    return S_OK;
  }
  const std::vector<std::string> arguments =
      CommandArguments(offered_[item].command_template, paths_.front());

  // Without the parameter file the program would work on no files, or on the
  // files of an earlier pick: start nothing.
  std::optional<ParamFile> param;
  try {
    param.emplace(paths_);
  } catch (const Exception& error) {
    ShowMessageBox(info.hwnd, "Cannot pass the selection to Quarno. " + std::string(error.what()),
                   kErrorCaption, kMessageOk | kMessageIconError);
    return E_FAIL;
  }

  const HandedOver handed{param->Name(), param->Mark(), param->Hold()};
  if (const int error = StartProgram(program, arguments, handed); error != 0) {
    // A file left behind would only wait for a start that never comes.
    param->Remove();
    param.reset();
    ShowMessageBox(info.hwnd,
                   std::string(kStartFailedText) + "\nCannot start " + program + ": " +
                       std::strerror(error) + ".",
                   kErrorCaption, kMessageOk | kMessageIconError);
  }
  return S_OK;
}

}  // namespace quarno::shellext
