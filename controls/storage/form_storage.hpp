// Form placement plus chosen properties of the window's controls (StoredProps,
// one "Component.Property" a line) and named values (StoredValues), saved and
// restored with the placement.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QVariant>

#include "controls/storage/form_placement.hpp"
#include "platform/base/string_list.hpp"

namespace quarno {

class TStoredValue {
 public:
  explicit TStoredValue(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  QVariant Value;
  // Not empty: the stored text is scrambled with this key.
  std::string KeyString;
  // May change the value before it is written.
  std::function<void(TStoredValue& sender, QVariant& value)> OnSave;
  // Gets the text read back, as a variant, before it is kept.
  std::function<void(TStoredValue& sender, QVariant& value)> OnRestore;

  void Save(TCustomIniFile& ini, const std::string& section);
  void Restore(TCustomIniFile& ini, const std::string& section);

 private:
  friend class TStoredValues;
  std::string name_;
};

class TStoredValues {
 public:
  // Raises Exception "Duplicate name 'x'" when the name is taken (names are
  // compared without regard to case).
  TStoredValue& Add(const std::string& name);
  // nullptr when there is no value of that name.
  TStoredValue* Find(const std::string& name);
  TStoredValue& operator[](const std::string& name);
  void Rename(TStoredValue& value, const std::string& new_name);
  void Delete(const std::string& name);
  int Count() const { return static_cast<int>(items_.size()); }
  TStoredValue& Item(int index) { return *items_.at(static_cast<size_t>(index)); }
  void Clear() { items_.clear(); }

  void SaveValues(TCustomIniFile& ini, const std::string& section);
  void RestoreValues(TCustomIniFile& ini, const std::string& section);

 private:
  std::vector<std::unique_ptr<TStoredValue>> items_;
};

class TFormStorage : public TFormPlacement {
  Q_OBJECT

 public:
  explicit TFormStorage(QObject* owner);

  TStringList& StoredProps() { return stored_props_; }
  TStoredValues& StoredValues() { return stored_values_; }

  // Drops the lines of StoredProps that do not read as "Component.Property" or
  // that name a component the window does not have.
  void Loaded() override;

  void SaveProperties(TCustomIniFile& ini, const std::string& section);
  void RestoreProperties(TCustomIniFile& ini, const std::string& section);

 protected:
  void SaveExtra(TCustomIniFile& ini, const std::string& section) override;
  void RestoreExtra(TCustomIniFile& ini, const std::string& section) override;

 private:
  struct PropLine {
    QObject* component;
    std::string component_name;
    std::string property;
  };
  std::vector<PropLine> ParsedLines();
  QObject* FindComponent(const std::string& name) const;

  TStringList stored_props_;
  TStoredValues stored_values_;
};

// Splits "Component.Property" (both parts trimmed and non-empty).
bool ParseStoredPropLine(const std::string& line, std::string& component, std::string& property);

}  // namespace quarno
