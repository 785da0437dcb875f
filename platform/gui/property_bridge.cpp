/*
 * Turns named properties of a QObject into stored text and back through Qt's meta-object system.
 * FindProperty looks a name up, and KindOf sorts the property's type into a PropertyKind, which
 * picks the text form when reading and the parser when writing. The scalar calls ask GeometryOf
 * first, so that a widget's place and size are served from its geometry. Text is parsed in full
 * before a property is written, so text that does not parse changes nothing. String lists and
 * nested objects have calls of their own, which skip the geometry step.
 */
#include "platform/gui/property_bridge.hpp"

#include <charconv>
#include <cmath>
#include <memory>

#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "platform/base/strings.hpp"
#include "platform/gui/font_adaptor.hpp"

namespace quarno {

namespace {

// The most derived declaration wins; a name spelt exactly as asked wins over one
// that differs in case.
int FindProperty(const QObject& object, std::string_view name) {
  const QMetaObject* meta = object.metaObject();
  int found = -1;
  // Qt numbers inherited properties before a class's own, so counting down meets the most derived
  // class first. A match that differs in case is only remembered, because an exact spelling
  // further up the ancestry still beats it.
  for (int i = meta->propertyCount() - 1; i >= 0; --i) {
    const char* own = meta->property(i).name();
    if (name == own) return i;
    if (found < 0 && SameText(name, own)) found = i;
  }
  return found;
}

// indexOfClassInfo also searches the base classes, nearest first, so a subclass inherits the mark
// and can opt out by declaring it again with another value.
bool IsPersistentClass(const QMetaObject* meta) {
  if (!meta) return false;
  const int index = meta->indexOfClassInfo(kPersistentClassInfo);
  return index >= 0 && SameText(meta->classInfo(index).value(), "true");
}

PropertyKind KindOf(const QObject& object, const QMetaProperty& property) {
  // Qt reports a flag type as an enumeration too, so this test has to come first; the other way
  // round a set would be handled as a single name.
  if (property.isFlagType()) return PropertyKind::kSet;
  if (property.isEnumType()) return PropertyKind::kEnumeration;
  const QMetaType type = property.metaType();
  switch (type.id()) {
    case QMetaType::Bool: return PropertyKind::kEnumeration;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::UChar:
    case QMetaType::SChar: return PropertyKind::kInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return PropertyKind::kInt64;
    case QMetaType::Char:
    case QMetaType::QChar: return PropertyKind::kChar;
    case QMetaType::Float:
    case QMetaType::Double: return PropertyKind::kFloat;
    case QMetaType::QString:
    case QMetaType::QByteArray: return PropertyKind::kString;
    case QMetaType::QStringList: return PropertyKind::kStringList;
    case QMetaType::QVariant: return PropertyKind::kVariant;
    case QMetaType::QFont: return PropertyKind::kObject;
    default: break;
  }
  if (type.flags() & QMetaType::PointerToQObject) {
    // The class of the object held now decides, and the declared type only stands in when the
    // pointer is null. The same property can therefore change between kObject and kComponent as
    // its value changes.
    QObject* value = property.read(&object).value<QObject*>();
    const QMetaObject* meta = value ? value->metaObject() : type.metaObject();
    return IsPersistentClass(meta) ? PropertyKind::kObject : PropertyKind::kComponent;
  }
  return PropertyKind::kNone;
}

// A float widened to double shows digits it never had: 0.1f would read 0.100000001490116 at 15
// digits, but reads 0.1 at 7.
int FloatDigits(const QMetaProperty& property) {
  return property.metaType().id() == QMetaType::Float ? 7 : 15;
}

// The set's members in the order the enumeration declares them.
std::string SetText(const QMetaEnum& meta_enum, int value) {
  std::string text = "[";
  bool first = true;
  for (int i = 0; i < meta_enum.keyCount(); ++i) {
    const int bit = meta_enum.value(i);
    // A key worth 4 passes (4 & 3 is 0) and a combined key worth 3 is skipped (3 & 2 is 2), so a
    // value of 3 is written as the keys for 1 and 2 without the combination. A value of 0 gives
    // "[]".
    if (bit == 0 || (bit & (bit - 1)) != 0) continue;  // members are single bits
    if ((value & bit) == 0) continue;
    if (!first) text += ",";
    text += meta_enum.key(i);
    first = false;
  }
  return text + "]";
}

// Keys are compared in declaration order without regard to case, so the first declared wins if two
// differ only in case. Without a match, value is left alone.
bool EnumValue(const QMetaEnum& meta_enum, std::string_view name, int& value) {
  const std::string wanted = Trim(name);
  for (int i = 0; i < meta_enum.keyCount(); ++i) {
    if (SameText(wanted, meta_enum.key(i))) {
      value = meta_enum.value(i);
      return true;
    }
  }
  return false;
}

// Reads a comma-separated list, with or without brackets, and joins the members' bits. An opening
// bracket needs its closing one, so a lone "[" fails. On failure value may hold the members read
// so far, which is why SetPropertyText passes a local.
bool ParseSet(const QMetaEnum& meta_enum, std::string_view text, int& value) {
  std::string body = Trim(text);
  if (!body.empty() && body.front() == '[') {
    if (body.back() != ']') return false;
    body = body.substr(1, body.size() - 2);
  }
  value = 0;
  size_t start = 0;
  // The bound is inclusive so that an empty body gets one pass and a trailing comma is noticed.
  // For "a," the second pass starts at 2, the size, and fails on an empty member; for "" the start
  // is 0 and the empty set is accepted.
  while (start <= body.size()) {
    size_t comma = body.find(',', start);
    if (comma == std::string::npos) comma = body.size();
    const std::string member = Trim(std::string_view(body).substr(start, comma - start));
    if (!member.empty()) {
      int bit = 0;
      if (!EnumValue(meta_enum, member, bit)) return false;
      value |= bit;
    } else if (comma != body.size() || start != 0) {
      return false;  // an empty member between commas
    }
    start = comma + 1;
  }
  return true;
}

// A widget's position and size by the design's names. Qt publishes them
// read-only ("x", "width"), so they are served through the geometry unless the
// control declares a writable property of that name itself.
enum class Geometry { kNone, kLeft, kTop, kWidth, kHeight };

// Any result but kNone guarantees that the object is a QWidget; the static_casts in
// GetPropertyText and SetPropertyText rest on that.
Geometry GeometryOf(const QObject& object, std::string_view name) {
  if (!object.isWidgetType()) return Geometry::kNone;
  const int index = FindProperty(object, name);
  if (index >= 0 && object.metaObject()->property(index).isWritable()) return Geometry::kNone;
  if (SameText(name, "Left")) return Geometry::kLeft;
  if (SameText(name, "Top")) return Geometry::kTop;
  if (SameText(name, "Width")) return Geometry::kWidth;
  if (SameText(name, "Height")) return Geometry::kHeight;
  return Geometry::kNone;
}

int GeometryValue(const QWidget& widget, Geometry which) {
  switch (which) {
    case Geometry::kLeft: return widget.x();
    case Geometry::kTop: return widget.y();
    case Geometry::kWidth: return widget.width();
    case Geometry::kHeight: return widget.height();
    case Geometry::kNone: break;
  }
  return 0;
}

// Window coordinates and sizes are 16-bit on the platform the windows were made
// for; a stored value beyond that is damage, not a place or a size.
constexpr int kLargestCoordinate = 32767;

// Changes one value and passes the widget's current one for its partner, so setting Left leaves
// Top alone. True means the request was made: the widget still keeps a new size within its minimum
// and maximum.
bool SetGeometryValue(QWidget& widget, Geometry which, int value) {
  if (value < -kLargestCoordinate || value > kLargestCoordinate) return false;
  // A negative size is no size a window can be given.
  if ((which == Geometry::kWidth || which == Geometry::kHeight) && value < 0) return false;
  switch (which) {
    case Geometry::kLeft: widget.move(value, widget.y()); return true;
    case Geometry::kTop: widget.move(widget.x(), value); return true;
    case Geometry::kWidth: widget.resize(value, widget.height()); return true;
    case Geometry::kHeight: widget.resize(widget.width(), value); return true;
    case Geometry::kNone: break;
  }
  return false;
}

// Climbs to the topmost parent, from which component references are searched.
QObject* RootOf(QObject& object) {
  QObject* root = &object;
  while (root->parent()) root = root->parent();
  return root;
}

// The root itself is a candidate, then its descendants at any depth. Among duplicate names the
// first one met is taken, so a reference finds its way back only if names are unique within the
// tree.
QObject* FindNamed(QObject& root, const std::string& name) {
  if (SameText(root.objectName().toStdString(), name)) return &root;
  for (QObject* child : root.findChildren<QObject*>()) {
    if (SameText(child->objectName().toStdString(), name)) return child;
  }
  return nullptr;
}

std::string ComponentText(const QObject& holder, QObject* value) {
  if (!value) return "(null)";
  const std::string name = value->objectName().toStdString();
  QObject* owner = value->parent();
  QObject* root = RootOf(const_cast<QObject&>(holder));
  // A component owned by another component (not by the window) is named with it.
  if (owner && owner != root && !owner->objectName().isEmpty() && owner->parent()) {
    return owner->objectName().toStdString() + "." + name;
  }
  return name;
}

}  // namespace

std::string StoredFloatText(double value, int digits) {
  // ParseStoredFloat reads these words back, since from_chars accepts them in either case.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buffer[64];
  // to_chars ignores the locale, so the separator is always ".". At the 7 or 15 digits used by
  // GetPropertyText the general form fits easily in 64 characters.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                              digits);
  std::string raw(buffer, result.ptr);
  // "1e+20" -> "1E20", "1e-05" -> "1E-5".
  const size_t e = raw.find('e');
  if (e == std::string::npos) return raw;
  std::string mantissa = raw.substr(0, e);
  std::string exponent = raw.substr(e + 1);
  std::string sign;
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    if (exponent[0] == '-') sign = "-";
    exponent.erase(0, 1);
  }
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  return mantissa + "E" + sign + exponent;
}

bool ParseStoredFloat(std::string_view text, double& value) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return false;
  const char* begin = trimmed.data();
  // from_chars takes a leading minus but not a plus, so the plus is stepped over.
  if (*begin == '+') ++begin;
  double parsed = 0;
  auto result = std::from_chars(begin, trimmed.data() + trimmed.size(), parsed);
  // The number has to reach the end of the text: "1.5x" stops at the x and is refused. The
  // caller's value is set only after this check.
  if (result.ec != std::errc() || result.ptr != trimmed.data() + trimmed.size()) return false;
  value = parsed;
  return true;
}

PropertyKind PropertyKindOf(const QObject& object, std::string_view name) {
  // Geometry goes first because FindProperty would also match Qt's read-only "width" when asked
  // for "Width".
  if (GeometryOf(object, name) != Geometry::kNone) return PropertyKind::kInteger;
  const int index = FindProperty(object, name);
  if (index < 0) return PropertyKind::kNone;
  return KindOf(object, object.metaObject()->property(index));
}

// Geometry names come back in the design's spelling, so "width" on a plain widget gives "Width";
// other names come back as the class declares them.
std::string PropertyName(const QObject& object, std::string_view name) {
  switch (GeometryOf(object, name)) {
    case Geometry::kLeft: return "Left";
    case Geometry::kTop: return "Top";
    case Geometry::kWidth: return "Width";
    case Geometry::kHeight: return "Height";
    case Geometry::kNone: break;
  }
  const int index = FindProperty(object, name);
  return index < 0 ? std::string() : object.metaObject()->property(index).name();
}

// The text is assigned only on the paths that return true, so after a failure the caller still has
// its old text.
bool GetPropertyText(const QObject& object, std::string_view name, std::string& text) {
  if (const Geometry which = GeometryOf(object, name); which != Geometry::kNone) {
    text = IntToStr(GeometryValue(static_cast<const QWidget&>(object), which));
    return true;
  }
  const int index = FindProperty(object, name);
  if (index < 0) return false;
  const QMetaProperty property = object.metaObject()->property(index);
  if (!property.isReadable()) return false;
  const QVariant value = property.read(&object);
  switch (KindOf(object, property)) {
    case PropertyKind::kInteger:
    case PropertyKind::kInt64:
      // An unsigned 64-bit value above the signed maximum would turn negative through toLongLong,
      // so it takes its own route.
      text = property.metaType().id() == QMetaType::ULongLong
                 ? std::to_string(value.toULongLong())
                 : IntToStr(value.toLongLong());
      return true;
    case PropertyKind::kChar:
      text = property.metaType().id() == QMetaType::Char
                 ? std::string(1, value.value<char>())
                 : QString(value.toChar()).toStdString();
      return true;
    case PropertyKind::kEnumeration:
      if (property.metaType().id() == QMetaType::Bool) {
        text = value.toBool() ? "True" : "False";
      } else {
        // valueToKey gives null for a value that no key has; its decimal number is written then.
        const char* key = property.enumerator().valueToKey(value.toInt());
        text = key ? key : IntToStr(value.toInt());
      }
      return true;
    case PropertyKind::kSet:
      text = SetText(property.enumerator(), value.toInt());
      return true;
    case PropertyKind::kFloat:
      text = StoredFloatText(value.toDouble(), FloatDigits(property));
      return true;
    case PropertyKind::kString:
    case PropertyKind::kVariant:
      text = value.toString().toStdString();
      return true;
    case PropertyKind::kComponent:
      text = ComponentText(object, value.value<QObject*>());
      return true;
    // String lists and objects end here, as do types without a kind.
    default:
      return false;
  }
}

// Each case parses into a local and returns false on bad text before anything is written. Past the
// switch, the answer is that of Qt's own write, which can still refuse a value it cannot convert.
bool SetPropertyText(QObject& object, std::string_view name, const std::string& text) {
  if (const Geometry which = GeometryOf(object, name); which != Geometry::kNone) {
    int number = 0;
    if (!TryStrToInt(Trim(text), number)) return false;
    return SetGeometryValue(static_cast<QWidget&>(object), which, number);
  }
  const int index = FindProperty(object, name);
  if (index < 0) return false;
  const QMetaProperty property = object.metaObject()->property(index);
  if (!property.isWritable()) return false;
  QVariant value;
  switch (KindOf(object, property)) {
    case PropertyKind::kInteger: {
      int number = 0;
      if (!TryStrToInt(Trim(text), number)) return false;
      value = number;
      break;
    }
    case PropertyKind::kInt64: {
      int64_t number = 0;
      if (!TryStrToInt64(Trim(text), number)) return false;
      value = static_cast<qlonglong>(number);
      break;
    }
    case PropertyKind::kChar: {
      const QString chars = QString::fromStdString(text);
      // The text is not trimmed, since a blank is a character like others. This check also guards
      // text[0] and chars.at(0) below; anything after the first position is ignored.
      if (chars.isEmpty()) return false;
      if (property.metaType().id() == QMetaType::Char) {
        value = QVariant::fromValue(text[0]);
      } else {
        value = chars.at(0);
      }
      break;
    }
    case PropertyKind::kEnumeration: {
      // KindOf files Booleans under enumerations, but Qt has no enumerator for them, so their two
      // words are matched by hand.
      if (property.metaType().id() == QMetaType::Bool) {
        const std::string word = Trim(text);
        if (SameText(word, "True")) value = true;
        else if (SameText(word, "False")) value = false;
        else return false;
      } else {
        int number = 0;
        if (!EnumValue(property.enumerator(), text, number)) return false;
        value = number;
      }
      break;
    }
    case PropertyKind::kSet: {
      int bits = 0;
      if (!ParseSet(property.enumerator(), text, bits)) return false;
      value = bits;
      break;
    }
    case PropertyKind::kFloat: {
      double number = 0;
      if (!ParseStoredFloat(text, number)) return false;
      value = number;
      break;
    }
    case PropertyKind::kString:
    case PropertyKind::kVariant:
      value = QString::fromStdString(text);
      break;
    case PropertyKind::kComponent: {
      const std::string wanted = Trim(text);
      QObject* target = nullptr;
      // Empty text and "(null)" both stand for no component. A name that finds nothing fails
      // instead, so a misspelt reference does not quietly become an empty one.
      if (!SameText(wanted, "(null)") && !wanted.empty()) {
        QObject* root = RootOf(object);
        const size_t dot = wanted.find('.');
        // For "Panel.Button" the owner is searched from the root and "Button" only within that
        // owner, which tells apart parts of the same name under two owners. The split is at the
        // first dot.
        if (dot != std::string::npos) {
          QObject* owner = FindNamed(*root, wanted.substr(0, dot));
          target = owner ? FindNamed(*owner, wanted.substr(dot + 1)) : nullptr;
        } else {
          target = FindNamed(*root, wanted);
        }
        if (!target) return false;
      }
      value = QVariant::fromValue(target);
      break;
    }
    default:
      return false;
  }
  // True for sets as well, so both are written as their integer. A Boolean is no enumeration to Qt
  // and goes through the line below as a bool.
  if (property.isEnumType()) return property.write(&object, value.toInt());
  return property.write(&object, value);
}

bool GetPropertyStrings(const QObject& object, std::string_view name,
                        std::vector<std::string>& lines) {
  const int index = FindProperty(object, name);
  if (index < 0) return false;
  const QMetaProperty property = object.metaObject()->property(index);
  if (KindOf(object, property) != PropertyKind::kStringList) return false;
  // Cleared only once the property has proved to be a string list; an earlier failure leaves the
  // caller's lines as they were.
  lines.clear();
  for (const QString& line : property.read(&object).toStringList()) {
    lines.push_back(line.toStdString());
  }
  return true;
}

bool SetPropertyStrings(QObject& object, std::string_view name,
                        const std::vector<std::string>& lines) {
  const int index = FindProperty(object, name);
  if (index < 0) return false;
  const QMetaProperty property = object.metaObject()->property(index);
  if (KindOf(object, property) != PropertyKind::kStringList || !property.isWritable()) {
    return false;
  }
  // The list is replaced as a whole, so an empty vector leaves the property with no lines.
  QStringList list;
  for (const std::string& line : lines) list << QString::fromStdString(line);
  return property.write(&object, list);
}

bool WithPropertyObject(QObject& object, std::string_view name,
                        const std::function<void(QObject& value)>& visit) {
  const int index = FindProperty(object, name);
  if (index < 0) return false;
  const QMetaProperty property = object.metaObject()->property(index);
  if (KindOf(object, property) != PropertyKind::kObject) return false;
  if (property.metaType().id() == QMetaType::QFont) {
    // The adaptor exists only for the length of this call, so visit must not keep its address.
    FontAdaptor adaptor(object, property);
    visit(adaptor);
    return true;
  }
  // Here visit gets the very object the property points to, and its changes act on that object
  // directly. A null pointer returns false without a call to visit.
  QObject* value = property.read(&object).value<QObject*>();
  if (!value) return false;
  visit(*value);
  return true;
}

std::vector<std::string> PublishedPropertyNames(const QObject& object) {
  std::vector<std::string> names;
  const QMetaObject* meta = object.metaObject();
  // Starting at QObject's own count leaves out objectName. Only the stored flag is asked, so
  // read-only properties are listed too unless their class declares them as not stored.
  for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    if (property.isStored()) names.push_back(property.name());
  }
  return names;
}

}  // namespace quarno
