/*
 * Saves and restores named values and chosen control properties in the section that holds the
 * window's placement. SaveExtra and RestoreExtra are the way in from the placement base class, and
 * both handle the properties first and the named values second. Property lines are kept as text
 * and matched to live objects by name on each pass, so no control pointer outlives a call. Saving
 * and restoring must build the same value names, or a restore finds nothing.
 */
#include "controls/storage/form_storage.hpp"

#include <QWidget>

#include "controls/storage/props_storage.hpp"
#include "controls/storage/text_routines.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

// --- stored values ---------------------------------------------------------------------

void TStoredValue::Save(TCustomIniFile& ini, const std::string& section) {
  // OnSave works on this copy, so what it assigns to its value argument reaches the store while
  // Value stays as it was.
  QVariant value = Value;
  if (OnSave) OnSave(*this, value);
  const std::string text = value.toString().toStdString();
  WriteStoredString(ini, section, name_, KeyString.empty() ? text : XorEncode(KeyString, text));
}

void TStoredValue::Restore(TCustomIniFile& ini, const std::string& section) {
  bool exists = false;
  try {
    exists = ini.ValueExists(section, name_);
  } catch (const Exception&) {
    exists = false;
  }
  if (!exists) return;  // nothing stored: the value keeps what it has
  std::string text = SafeReadString(ini, section, name_, Value.toString().toStdString());
  if (!KeyString.empty()) text = XorDecode(KeyString, text);
  // Whatever type Value had before, the restored variant holds a string: a saved int 5 comes back
  // as "5" unless OnRestore converts it.
  QVariant value = QString::fromStdString(text);
  if (OnRestore) OnRestore(*this, value);
  Value = value;
}

TStoredValue& TStoredValues::Add(const std::string& name) {
  if (Find(name)) throw Exception("Duplicate name '" + name + "'");
  // Each value has its own heap allocation, so a reference returned here stays valid while the
  // vector grows, until that value is deleted or the list is cleared.
  items_.push_back(std::make_unique<TStoredValue>(name));
  return *items_.back();
}

TStoredValue* TStoredValues::Find(const std::string& name) {
  for (auto& item : items_) {
    if (SameText(item->Name(), name)) return item.get();
  }
  return nullptr;
}

TStoredValue& TStoredValues::operator[](const std::string& name) {
  TStoredValue* value = Find(name);
  if (!value) throw Exception("Value '" + name + "' not found");
  return *value;
}

void TStoredValues::Rename(TStoredValue& value, const std::string& new_name) {
  // The lookup ignores case and may find the value being renamed, so changing "width" to "Width"
  // is not taken for a duplicate.
  TStoredValue* other = Find(new_name);
  if (other && other != &value) throw Exception("Duplicate name '" + new_name + "'");
  value.name_ = new_name;
}

void TStoredValues::Delete(const std::string& name) {
  std::erase_if(items_, [&](const auto& item) { return SameText(item->Name(), name); });
}

void TStoredValues::SaveValues(TCustomIniFile& ini, const std::string& section) {
  for (auto& item : items_) item->Save(ini, section);
}

void TStoredValues::RestoreValues(TCustomIniFile& ini, const std::string& section) {
  for (auto& item : items_) item->Restore(ini, section);
}

// --- TFormStorage ----------------------------------------------------------------------

bool ParseStoredPropLine(const std::string& line, std::string& component, std::string& property) {
  // The split is at the first dot, so "Panel1.Font.Name" gives the component "Panel1" and the
  // property "Font.Name".
  const size_t dot = line.find('.');
  if (dot == std::string::npos) return false;
  component = Trim(line.substr(0, dot));
  property = Trim(line.substr(dot + 1));
  return !component.empty() && !property.empty();
}

TFormStorage::TFormStorage(QObject* owner) : TFormPlacement(owner) {}

QObject* TFormStorage::FindComponent(const std::string& name) const {
  QObject* root = Owner();
  // The form's widget replaces the owner as root, so names are looked up across the whole window
  // even when the owner is one control on it.
  if (Form()) root = &Form()->Widget();
  if (!root) return nullptr;
  if (SameText(root->objectName().toStdString(), name)) return root;
  for (QObject* child : root->findChildren<QObject*>()) {
    if (SameText(child->objectName().toStdString(), name)) return child;
  }
  return nullptr;
}

void TFormStorage::Loaded() {
  TFormPlacement::Loaded();
  // Runs backwards because deleting a line moves the later ones down. The controls must exist and
  // carry their object names by now, since a dropped line does not come back.
  for (int i = stored_props_.Count() - 1; i >= 0; --i) {
    std::string component, property;
    if (!ParseStoredPropLine(stored_props_[i], component, property) || !FindComponent(component)) {
      stored_props_.Delete(i);
    }
  }
}

std::vector<TFormStorage::PropLine> TFormStorage::ParsedLines() {
  std::vector<PropLine> lines;
  for (int i = 0; i < stored_props_.Count(); ++i) {
    std::string component, property;
    if (!ParseStoredPropLine(stored_props_[i], component, property)) continue;
    QObject* object = FindComponent(component);
    if (!object) continue;
    lines.push_back({object, component, property});
  }
  return lines;
}

void TFormStorage::SaveProperties(TCustomIniFile& ini, const std::string& section) {
  TPropsStorage storage(ini, section);
  for (const PropLine& line : ParsedLines()) {
    storage.StoreProperty(*line.component, line.property, line.component_name + "_" + line.property);
  }
}

void TFormStorage::RestoreProperties(TCustomIniFile& ini, const std::string& section) {
  TPropsStorage storage(ini, section);
  for (const PropLine& line : ParsedLines()) {
    storage.LoadProperty(*line.component, line.property, line.component_name + "_" + line.property);
  }
}

void TFormStorage::SaveExtra(TCustomIniFile& ini, const std::string& section) {
  SaveProperties(ini, section);
  stored_values_.SaveValues(ini, section);
}

void TFormStorage::RestoreExtra(TCustomIniFile& ini, const std::string& section) {
  // Properties come first, so an OnRestore handler of a named value already sees the restored
  // controls.
  RestoreProperties(ini, section);
  stored_values_.RestoreValues(ini, section);
}

}  // namespace quarno
