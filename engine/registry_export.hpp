// Registry export: values of the registry store appended to a REGEDIT4 file, one
// key line before each value, as the registry editor would import them.
#pragma once

#include <string>

#include "platform/base/registry_store.hpp"

namespace quarno {

class RegistryStore;

// With an empty value_name: every value of the key, then every sub-key the same
// way (depth first). With a value name: that value alone (a missing value or
// key writes nothing). The file is created with the line "REGEDIT4" and an empty
// line when missing, else appended to. Raises EFCreateError when it cannot be
// written. The store is the default one unless another is given.
void BackupReg(HKEY root, const std::string& key, const std::string& value_name,
               const std::string& file);
void BackupReg(RegistryStore& store, HKEY root, const std::string& key,
               const std::string& value_name, const std::string& file);

// The value line for one value: "name"=... (or @=... for the key's default
// value) with "\" and double quotes escaped in texts; texts as "...", DWORDs as
// dword:xxxxxxxx, binary data as hex:.., other types as hex(type):...
std::string RegValueLine(const RegistryValue& value);

}  // namespace quarno
