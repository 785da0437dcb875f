// What a list view keeps between runs and where: its column widths (and, for
// the extended list, its column order), its sort state and its view style,
// under a key of the current user's registry branch.
//   "Columns\Sizes"  = "100,200"      "Columns\Order" = "1,0"
//   "Sort\Ascending" = "1" / "0"      "Sort\SortCol"  = "0"
//   "ViewStyle\ViewStyle" = 0 icon, 1 small icon, 2 list, 3 report
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

namespace quarno {

class TfxEnhLVSaveSettings : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QuarnoPersistent", "true")
  Q_PROPERTY(bool AutoSave MEMBER AutoSave)
  Q_PROPERTY(QString RegistryKey READ QRegistryKey WRITE SetQRegistryKey)
  Q_PROPERTY(bool SaveColumnSizes MEMBER SaveColumnSizes)
  Q_PROPERTY(bool SaveCurrentSort MEMBER SaveCurrentSort)
  Q_PROPERTY(bool SaveViewStyle MEMBER SaveViewStyle)
  Q_PROPERTY(bool SaveColumnOrder MEMBER SaveColumnOrder)

 public:
  using QObject::QObject;
  bool AutoSave = false;
  std::string RegistryKey;
  bool SaveColumnSizes = true;
  bool SaveCurrentSort = true;
  bool SaveViewStyle = true;
  // Used by the extended list view only.
  bool SaveColumnOrder = true;

 private:
  QString QRegistryKey() const { return QString::fromStdString(RegistryKey); }
  void SetQRegistryKey(const QString& key) { RegistryKey = key.toStdString(); }
};

// Numbers joined by "," ("100,200").
std::string JoinNumbers(const std::vector<int>& numbers);

// Reads a stored list of widths over `current`, left to right until the text
// runs out. A part that is not a width (not a number, negative, absurdly
// large) leaves that column as it is: damaged settings must not stop a
// window from opening.
std::vector<int> ReadStoredWidths(const std::string& text, std::vector<int> current);

// Reads a stored column order over 0, 1, 2, ...; the result is applied only
// when it is a permutation of 0..count-1, otherwise there is none.
std::optional<std::vector<int>> ReadStoredOrder(const std::string& text, int count);

}  // namespace quarno
