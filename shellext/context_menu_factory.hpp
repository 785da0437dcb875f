// TContextMenuFactory: the class factory of TContextMenu, one for the life of the
// loaded library, and the registration of the class as the file manager's
// context-menu handler for every file and for folders.
#pragma once

#include <string>

#include "shellext/com_types.hpp"

namespace quarno::shellext {

inline constexpr const char* kClassDescription = "Quarno Shell Extension";
inline constexpr const char* kHandlerName = "Quarno";

class TContextMenuFactory final : public IClassFactory {
 public:
  static TContextMenuFactory& Instance();

  HRESULT QueryInterface(const IID& iid, void** object) override;
  // The factory lives as long as the library; references only keep it in use.
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override;
  HRESULT LockServer(bool lock) override;

  const CLSID& ClassId() const;

  // Registers (or unregisters) the class in the classes root of the registry
  // store; `library_path` is the library's file. Raises quarno::Exception when a
  // key cannot be written.
  void UpdateRegistry(bool do_register, const std::string& library_path);

 private:
  TContextMenuFactory() = default;
};

// "{5E1B7C42-9A3D-4F60-8C21-D7E4A0B39F15}"
std::string GuidToString(const GUID& guid);

}  // namespace quarno::shellext
