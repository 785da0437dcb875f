// The registry-backed INI object: an INI file whose sections are subkeys of one
// key and whose idents are value names. Integers and Booleans are stored as text
// (Booleans "1" and "0"), as settings stored through it have always been.
#pragma once

#include <string>

#include "platform/base/ini_file.hpp"
#include "platform/base/registry.hpp"

namespace quarno {

class TRegIniFile : public TRegistry, public TCustomIniFile {
 public:
  // Opens (making it when missing) the key `file_name` under HKEY_CURRENT_USER.
  explicit TRegIniFile(const std::string& file_name);
  // The same in the store under `config_folder`.
  TRegIniFile(const std::string& file_name, std::string config_folder);

  // A section is a subkey of the open key; "" is the open key itself.
  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& default_value) override;
  void WriteString(const std::string& section, const std::string& ident,
                   const std::string& value) override;
  // A text value is read as a number (default when it is none); an integer value
  // as it is.
  int ReadInteger(const std::string& section, const std::string& ident,
                  int default_value) override;
  void WriteInteger(const std::string& section, const std::string& ident,
                    int value) override;
  bool ReadBool(const std::string& section, const std::string& ident,
                bool default_value) override;
  void WriteBool(const std::string& section, const std::string& ident, bool value) override;

  // Value names of the section, in order.
  void ReadSection(const std::string& section, TStrings& strings) override;
  // Subkey names of the open key, in order.
  void ReadSections(TStrings& strings) override;
  // Deletes the subkey with everything below it.
  void EraseSection(const std::string& section) override;
  // Deletes one value.
  void DeleteKey(const std::string& section, const std::string& ident) override;
  bool ValueExists(const std::string& section, const std::string& ident) override;
  void UpdateFile() override {}

  using TRegistry::ReadString;
  using TRegistry::WriteString;
  using TRegistry::ReadInteger;
  using TRegistry::WriteInteger;
  using TRegistry::ReadBool;
  using TRegistry::WriteBool;
  using TRegistry::DeleteKey;
  using TRegistry::ValueExists;
  using TCustomIniFile::ReadSectionValues;
  using TCustomIniFile::SectionExists;

 private:
  // Makes the section the open key for one call and puts the open key back after.
  class SectionScope;
};

}  // namespace quarno
