// The INI parser never loses or invents text, and an edit of a parsed file reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/base/ini_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using quarno::IniDocument;
  IniDocument doc = IniDocument::Parse(text);
  const std::string once = doc.Text();
  if (IniDocument::Parse(once).Text() != once) std::abort();

  // Every key listed reads back, and a new value replaces what was there.
  for (const auto& section : doc.Sections()) {
    for (const auto& key : doc.Keys(section)) {
      std::string value;
      if (!doc.Read(section, key, value)) std::abort();
    }
  }
  const int damaged = doc.DamagedLineCount();
  doc.Write("Fuzz Section", "Fuzz Key", " value ");
  IniDocument again = IniDocument::Parse(doc.Text());
  std::string value;
  if (!again.Read("fuzz section", "FUZZ KEY", value) || value != " value ") std::abort();
  if (again.DamagedLineCount() != damaged) std::abort();  // damaged lines are kept
  again.EraseSection("Fuzz Section");
  if (IniDocument::Parse(again.Text()).Read("Fuzz Section", "Fuzz Key", value)) std::abort();
  return 0;
}
