// The four entry points the library exports with C linkage, and the types a host
// uses to look them up by name after loading the library.
#pragma once

#include "shellext/com_types.hpp"

// The library is built with every symbol hidden; these four are seen.
#define QUARNOCM_EXPORT __attribute__((visibility("default")))

extern "C" {

// The class factory of `clsid` as interface `iid`; CLASS_E_CLASSNOTAVAILABLE for a
// class the library does not serve.
QUARNOCM_EXPORT quarno::HRESULT DllGetClassObject(const quarno::CLSID* clsid,
                                                  const quarno::IID* iid, void** object);
// S_OK when no object of the library lives, no lock is held and no program it
// started is still running; otherwise S_FALSE.
QUARNOCM_EXPORT quarno::HRESULT DllCanUnloadNow();
// Write and remove the registration of the library's class.
QUARNOCM_EXPORT quarno::HRESULT DllRegisterServer();
QUARNOCM_EXPORT quarno::HRESULT DllUnregisterServer();

}

namespace quarno {

using DllGetClassObjectProc = HRESULT (*)(const CLSID*, const IID*, void**);
using DllCanUnloadNowProc = HRESULT (*)();
using DllRegisterServerProc = HRESULT (*)();
using DllUnregisterServerProc = HRESULT (*)();

// The class of the context-menu handler.
inline constexpr CLSID CLSID_QuarnoContextMenu = {
    0x5E1B7C42, 0x9A3D, 0x4F60, {0x8C, 0x21, 0xD7, 0xE4, 0xA0, 0xB3, 0x9F, 0x15}};

}  // namespace quarno
