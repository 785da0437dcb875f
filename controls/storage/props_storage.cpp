/*
 * Moves one property at a time between an object and a store, in a form chosen by the property's
 * kind: a single text value, a sub-section for a string list, or a walk through a nested object's
 * own properties. Store and Load mirror each other case by case and must build identical names.
 * Nested objects keep the same section and only lengthen the value name. The store is held by
 * reference and must outlive this object.
 */
#include "controls/storage/props_storage.hpp"

#include <algorithm>
#include <vector>

#include <QObject>

#include "controls/storage/form_placement.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/ini_file.hpp"
#include "platform/base/string_list.hpp"
#include "platform/base/strings.hpp"
#include "platform/gui/property_bridge.hpp"

namespace quarno {

namespace {

// Objects inside objects are followed this deep, no further.
constexpr int kMaxObjectDepth = 4;

}  // namespace

bool TPropsStorage::StoreProperty(QObject& object, const std::string& property,
                                  const std::string& value_name) {
  return Store(object, property, section_, value_name, 0);
}

bool TPropsStorage::LoadProperty(QObject& object, const std::string& property,
                                 const std::string& value_name) {
  return Load(object, property, section_, value_name, 0);
}

bool TPropsStorage::Store(QObject& object, const std::string& property,
                          const std::string& section, const std::string& value_name, int depth) {
  switch (PropertyKindOf(object, property)) {
    case PropertyKind::kNone:
      return false;
    case PropertyKind::kStringList: {
      std::vector<std::string> lines;
      if (!GetPropertyStrings(object, property, lines)) return false;
      const std::string sub = section + "." + value_name;
      // The old sub-section goes first, or a list shrunk from five lines to two would leave Item2
      // to Item4 behind. The lines were fetched before this, so a failed fetch leaves the stored
      // list intact.
      ini_.EraseSection(sub);
      ini_.WriteInteger(sub, "Count", static_cast<int>(lines.size()));
      for (size_t i = 0; i < lines.size(); ++i) {
        WriteStoredString(ini_, sub, "Item" + std::to_string(i), lines[i]);
      }
      return true;
    }
    case PropertyKind::kObject: {
      // The depth starts at 0, so objects are opened at depths 0 to 3 and refused at 4, where
      // plain values are still stored. This ends the recursion when objects refer to each other in
      // a circle.
      if (depth >= kMaxObjectDepth) return false;
      return WithPropertyObject(object, property, [&](QObject& value) {
        for (const std::string& name : PublishedPropertyNames(value)) {
          // The result is ignored, so one property that cannot be stored does not stop its
          // siblings.
          Store(value, name, section, value_name + name, depth + 1);
        }
      });
    }
    default: {
      std::string text;
      if (!GetPropertyText(object, property, text)) return false;
      WriteStoredString(ini_, section, value_name, text);
      return true;
    }
  }
}

bool TPropsStorage::Load(QObject& object, const std::string& property, const std::string& section,
                         const std::string& value_name, int depth) {
  switch (PropertyKindOf(object, property)) {
    case PropertyKind::kNone:
      return false;
    case PropertyKind::kStringList: {
      const std::string sub = section + "." + value_name;
      const int count = SafeReadInteger(ini_, sub, "Count", 0);
      // A missing or unreadable count reads as 0, which leaves the current lines in place and
      // still reports success.
      if (count <= 0) return true;
      // The stored count is not trusted: no more items are read than the
      // sub-section holds values.
      TStringList names;
      try {
        ini_.ReadSection(sub, names);
      } catch (const Exception&) {
        return false;
      }
      int items = 0;
      for (int i = 0; i < names.Count(); ++i) {
        const std::string& name = names[i];
        if (name.size() > 4 && SameText(name.substr(0, 4), "Item")) ++items;
      }
      // With a Count of 1000 but only Item0 to Item2 present, three items are read, which also
      // keeps the reservation below small. With a Count of 2 and five items, the count wins.
      const int present = std::min(count, items);
      std::vector<std::string> lines;
      lines.reserve(static_cast<size_t>(present));
      for (int i = 0; i < present; ++i) {
        lines.push_back(SafeReadString(ini_, sub, "Item" + std::to_string(i), ""));
      }
      return SetPropertyStrings(object, property, lines);
    }
    case PropertyKind::kObject: {
      if (depth >= kMaxObjectDepth) return false;
      return WithPropertyObject(object, property, [&](QObject& value) {
        for (const std::string& name : PublishedPropertyNames(value)) {
          Load(value, name, section, value_name + name, depth + 1);
        }
      });
    }
    default: {
      std::string current;
      if (!GetPropertyText(object, property, current)) return false;
      const std::string text = SafeReadString(ini_, section, value_name, current);
      // Equal text means the value is missing, unreadable or unchanged, so the property is not set
      // again needlessly.
      if (text == current) return true;
      // A value that is no value of the property's type leaves it as it is.
      return SetPropertyText(object, property, text);
    }
  }
}

}  // namespace quarno
