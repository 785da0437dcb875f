// The second ACE library, "UnAceV2.Dll": loaded once for the process, it tests
// and extracts ACE archives. Its initialisation (ACEInitDll) is called by the
// owner, which supplies the callbacks.
#pragma once

#include <string>

#include "platform/libs/unace/ace_library_abi.hpp"

namespace quarno {

// Loads folder + "UnAceV2.Dll" (the library folder and the search path when
// folder is empty); true only when every entry point is there.
bool LoadUnAceV2Dll(const std::string& folder);
void FreeUnAceV2Dll();
bool UnAceV2Loaded();
// The initialisation entry point, or null when the library is not loaded.
AceInitDllFn UnAceV2InitDll();

// The longest file list or destination folder the library takes.
inline constexpr std::size_t kUnAceMaxText = 255;

// The library's result code (kUnAceOtherError when it is not loaded).
int UnAceV2Test(const std::string& archive);
// Texts longer than kUnAceMaxText are not cut: the result is
// kUnAceBadCommandLine and the library is not called.
int UnAceV2Extract(const std::string& archive, const std::string& file_list,
                   const std::string& destination, bool exclude_path,
                   const std::string& password = {});

}  // namespace quarno
