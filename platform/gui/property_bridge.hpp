// Reads and writes a control's published properties by the names the windows
// were designed with ("Checked", "Text", "ItemIndex", "Font"), found without
// regard to case, in the text forms the stored settings use:
//   integers in decimal; Booleans and enumerations by name ("True", "taCenter",
//   read back without regard to case); sets as "[fsBold,fsItalic]"; floats in
//   the general format with 7 (float) or 15 (double) digits and "." whatever
//   the locale; characters as themselves; strings as they are; a reference to
//   a component by its name ("Owner.Name" when its owner is not the root
//   window, "(null)" for none).
// A widget also answers to "Left", "Top", "Width" and "Height" (integers, its
// geometry, refused beyond +-32767 and for negative sizes) unless it declares
// writable properties of those names.
// String lists and objects (a font, a nested settings object) have no single
// text: string lists are read and written as a whole, objects through the
// object that holds their own published properties (for a QFont, an adaptor).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QObject;

namespace quarno {

enum class PropertyKind {
  kNone,        // no such property, or one that is not stored
  kInteger,
  kInt64,
  kChar,
  kEnumeration, // Booleans included
  kSet,
  kFloat,
  kString,
  kVariant,
  kComponent,
  kStringList,
  kObject,
};

// A class whose objects are stored as their own properties (not as a reference)
// says so with Q_CLASSINFO(kPersistentClassInfo, "true").
inline constexpr const char* kPersistentClassInfo = "QuarnoPersistent";

PropertyKind PropertyKindOf(const QObject& object, std::string_view name);

// The property's name as the object declares it ("" when it has none).
std::string PropertyName(const QObject& object, std::string_view name);

// The text of a property of a scalar kind; false for a missing property, a
// string list or an object.
bool GetPropertyText(const QObject& object, std::string_view name, std::string& text);
// Sets a scalar property from its text; false (property unchanged) when the
// property is missing, read-only, or the text is not a value of its type.
bool SetPropertyText(QObject& object, std::string_view name, const std::string& text);

bool GetPropertyStrings(const QObject& object, std::string_view name,
                        std::vector<std::string>& lines);
bool SetPropertyStrings(QObject& object, std::string_view name,
                        const std::vector<std::string>& lines);

// Calls `visit` with the object that holds an object property's own published
// properties (for a font, an adaptor that writes back to the control); false
// when the property is not of object kind or holds no object.
bool WithPropertyObject(QObject& object, std::string_view name,
                        const std::function<void(QObject& value)>& visit);

// The published properties a class adds to QObject, in declaration order
// (ancestors first): what is stored for an object value.
std::vector<std::string> PublishedPropertyNames(const QObject& object);

// Floats as stored: the general format with `digits` significant digits and
// "." as decimal separator ("1.5", "100", "1E20", "1E-5").
std::string StoredFloatText(double value, int digits);
bool ParseStoredFloat(std::string_view text, double& value);

}  // namespace quarno
