/*
 * Maps the INI calls onto the registry base class. A call that names a section builds a
 * SectionScope, which remembers the open key, opens the section below it and puts the old key back
 * when the call ends. Listing and erasing sections work on the open key itself.
 */
#include "platform/base/reg_ini_file.hpp"

#include "platform/base/exceptions.hpp"
#include "platform/base/string_list.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

class TRegIniFile::SectionScope {
 public:
  SectionScope(TRegIniFile& owner, const std::string& section, bool create)
      : owner_(owner), saved_(owner.SaveKey()) {
    // Open the section itself only when a key is open: a closed key reads nothing.
    opened_ = saved_.open && owner.OpenKey(section, create);
  }
  // Runs when a read or write throws too. If OpenKey throws inside the constructor this does not
  // run, but OpenKey moves the open key only after its store calls have succeeded.
  ~SectionScope() { owner_.RestoreKey(std::move(saved_)); }
  bool Opened() const { return opened_; }

 private:
  TRegIniFile& owner_;
  KeyState saved_;
  bool opened_ = false;
};

// The result of OpenKey is not looked at: when it is false no key is open, so reads give their
// defaults and writes raise.
TRegIniFile::TRegIniFile(const std::string& file_name) : TCustomIniFile(file_name) {
  OpenKey(file_name, true);
}

TRegIniFile::TRegIniFile(const std::string& file_name, std::string config_folder)
    : TRegistry(std::move(config_folder)), TCustomIniFile(file_name) {
  OpenKey(file_name, true);
}

std::string TRegIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& default_value) {
  SectionScope scope(*this, section, false);
  if (!scope.Opened() || !TRegistry::ValueExists(ident)) return default_value;
  return TRegistry::ReadString(ident);
}

void TRegIniFile::WriteString(const std::string& section, const std::string& ident,
                              const std::string& value) {
  SectionScope scope(*this, section, true);
  if (!scope.Opened()) throw ERegistryException("Failed to create key " + section);
  TRegistry::WriteString(ident, value);
}

int TRegIniFile::ReadInteger(const std::string& section, const std::string& ident,
                             int default_value) {
  SectionScope scope(*this, section, false);
  if (!scope.Opened() || !TRegistry::ValueExists(ident)) return default_value;
  // Text "12" gives 12 and text that is no number gives the default; a binary or expandable text
  // value reaches TRegistry::ReadInteger and raises.
  if (GetDataType(ident) == rdString) {
    return StrToIntDef(TRegistry::ReadString(ident), default_value);
  }
  return TRegistry::ReadInteger(ident);
}

void TRegIniFile::WriteInteger(const std::string& section, const std::string& ident,
                               int value) {
  WriteString(section, ident, IntToStr(value));
}

bool TRegIniFile::ReadBool(const std::string& section, const std::string& ident,
                           bool default_value) {
  return ReadInteger(section, ident, default_value ? 1 : 0) != 0;
}

void TRegIniFile::WriteBool(const std::string& section, const std::string& ident,
                            bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TRegIniFile::ReadSection(const std::string& section, TStrings& strings) {
  // Cleared before the section is opened, so a missing section leaves an empty list and not the
  // caller's old lines.
  strings.Clear();
  SectionScope scope(*this, section, false);
  if (scope.Opened()) GetValueNames(strings);
}

void TRegIniFile::ReadSections(TStrings& strings) { GetKeyNames(strings); }

void TRegIniFile::EraseSection(const std::string& section) {
  // With no key open the name would be resolved from the root key, and a top-level key of that
  // name would be deleted.
  if (CurrentKey() != 0) TRegistry::DeleteKey(section);
}

void TRegIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  SectionScope scope(*this, section, false);
  if (scope.Opened()) DeleteValue(ident);
}

bool TRegIniFile::ValueExists(const std::string& section, const std::string& ident) {
  SectionScope scope(*this, section, false);
  return scope.Opened() && TRegistry::ValueExists(ident);
}

}  // namespace quarno
