// Writes published properties of a window's controls to a store and reads
// them back, by the value name "<Component>_<Property>" in the window's
// section, in the text forms of property_bridge.hpp. String lists go to a
// sub-section "<section>.<value name>" with "Count" and "Item0", "Item1", ...;
// an object (a font) is stored as its own properties, each under the value
// name followed by the property's name ("Label1_FontName").
#pragma once

#include <string>

class QObject;

namespace quarno {

class TCustomIniFile;

class TPropsStorage {
 public:
  TPropsStorage(TCustomIniFile& ini, std::string section) : ini_(ini), section_(std::move(section)) {}

  // A property the object does not have is skipped; false then.
  bool StoreProperty(QObject& object, const std::string& property, const std::string& value_name);
  // Reading takes the current value as the default, so a missing or unreadable
  // value changes nothing.
  bool LoadProperty(QObject& object, const std::string& property, const std::string& value_name);

 private:
  bool Store(QObject& object, const std::string& property, const std::string& section,
             const std::string& value_name, int depth);
  bool Load(QObject& object, const std::string& property, const std::string& section,
            const std::string& value_name, int depth);

  TCustomIniFile& ini_;
  std::string section_;
};

}  // namespace quarno
