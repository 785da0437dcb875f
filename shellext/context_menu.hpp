// TContextMenu: the handler the file manager creates for each context menu. It
// reads the selection from the data object, offers the menu items the program's
// settings define for that kind of selection, and on a pick writes the parameter
// file and starts the program with the command of the item as it was offered. Each object keeps its own
// selection and classification: two menus open at once do not mix.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "shellext/shell_interfaces.hpp"
#include "shellext/shell_settings.hpp"

namespace quarno::shellext {

class TContextMenu final : public IShellExtInit, public IContextMenu {
 public:
  // Starts with one reference, held by the caller.
  TContextMenu();

  HRESULT QueryInterface(const IID& iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Initialize(const void* folder, IDataObject* data, std::uintptr_t program_key) override;

  HRESULT QueryContextMenu(HMENU menu, std::uint32_t index, std::uint32_t first_id,
                           std::uint32_t last_id, std::uint32_t flags) override;
  HRESULT InvokeCommand(const CMINVOKECOMMANDINFO* info) override;
  HRESULT GetCommandString(std::uintptr_t command, std::uint32_t kind, std::uint32_t* reserved,
                           char* buffer, std::uint32_t size) override;

 private:
  ~TContextMenu();

  HRESULT DoInitialize(IDataObject* data);
  HRESULT DoQueryContextMenu(HMENU menu, std::uint32_t first_id, std::uint32_t flags);
  HRESULT DoInvokeCommand(const CMINVOKECOMMANDINFO& info);

  std::atomic<ULONG> references_{1};
  std::vector<std::string> paths_;
  SelectionKind kind_;
  // The definitions behind the items of the last menu built, by item number.
  std::vector<MenuDefinition> offered_;
};

}  // namespace quarno::shellext
