// Small registry routines of the engine over the file-backed registry store:
// write, read and delete string values, delete key trees, list names, and the
// root keys by their short and long names.
#pragma once

#include <memory>
#include <string>

#include "platform/base/registry_store.hpp"
#include "platform/base/string_list.hpp"

namespace quarno {

// Opens the key (creating it when missing) and writes the string value ("" names
// the key's default value). Raises ERegistryException when the key cannot be
// opened for writing (a root kept nowhere, a damaged store).
void RegWriteString(HKEY root, const std::string& key, const std::string& data,
                    const std::string& value_name);
// The string value; "" when the key or the value is missing (or is no text).
std::string RegReadString(HKEY root, const std::string& key, const std::string& value_name);
// Deletes the value when it exists.
void RegDeleteValue(HKEY root, const std::string& key, const std::string& value_name);
// Deletes the key with all its values and sub-keys.
void RegDeleteKeyTree(HKEY root, const std::string& key);
// Names of the key's sub-keys / values in the order they were made.
std::unique_ptr<TStringList> RegKeyNames(HKEY root, const std::string& key);
std::unique_ptr<TStringList> RegValueNames(HKEY root, const std::string& key);

// "HKCR", "HKCU", "HKLL" (local machine), "HKU", "HKCC", "HKDD", in any case; any
// other text gives the classes root.
HKEY RootKeyByName(const std::string& text);
// "HKEY_CLASSES_ROOT", ...; "??" for a handle that is no root.
std::string RootKeyName(HKEY root);

// Whether HKEY_CURRENT_USER "Software\Quarno\Config" holds the value with the
// text "True" exactly (the stored state of a check box).
bool ConfigChecked(const std::string& value_name);

}  // namespace quarno
