// Keeps a window's placement (position, size, state, active control) between
// runs, in the registry store or an INI file, one section per window. Saved
// when the window may close or is destroyed, restored when it is shown.
// Values: "FormVersion", "Flags", "ShowCmd", "PixelsPerInch", "MinMaxPos" and
// "NormPos" (each also under the name followed by the screen size, such as
// "NormPos(1024x768)"), "ActiveControl", "Visible".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "platform/base/ini_file.hpp"
#include "platform/gui/form.hpp"

namespace quarno {

class TVxWindowHook;

// Size and position limits of a window; 0 means "not set".
class TWinMinMaxInfo : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QuarnoPersistent", "true")
  Q_PROPERTY(int MaxPosLeft READ MaxPosLeft WRITE SetMaxPosLeft)
  Q_PROPERTY(int MaxPosTop READ MaxPosTop WRITE SetMaxPosTop)
  Q_PROPERTY(int MaxSizeHeight READ MaxSizeHeight WRITE SetMaxSizeHeight)
  Q_PROPERTY(int MaxSizeWidth READ MaxSizeWidth WRITE SetMaxSizeWidth)
  Q_PROPERTY(int MaxTrackHeight READ MaxTrackHeight WRITE SetMaxTrackHeight)
  Q_PROPERTY(int MaxTrackWidth READ MaxTrackWidth WRITE SetMaxTrackWidth)
  Q_PROPERTY(int MinTrackHeight READ MinTrackHeight WRITE SetMinTrackHeight)
  Q_PROPERTY(int MinTrackWidth READ MinTrackWidth WRITE SetMinTrackWidth)

 public:
  explicit TWinMinMaxInfo(QObject* parent = nullptr) : QObject(parent) {}

  // Called when a value changes, so the limits are applied again.
  std::function<void()> OnChange;

  int MaxPosLeft() const { return values_[0]; }
  int MaxPosTop() const { return values_[1]; }
  int MaxSizeHeight() const { return values_[2]; }
  int MaxSizeWidth() const { return values_[3]; }
  int MaxTrackHeight() const { return values_[4]; }
  int MaxTrackWidth() const { return values_[5]; }
  int MinTrackHeight() const { return values_[6]; }
  int MinTrackWidth() const { return values_[7]; }
  void SetMaxPosLeft(int v) { Set(0, v); }
  void SetMaxPosTop(int v) { Set(1, v); }
  void SetMaxSizeHeight(int v) { Set(2, v); }
  void SetMaxSizeWidth(int v) { Set(3, v); }
  void SetMaxTrackHeight(int v) { Set(4, v); }
  void SetMaxTrackWidth(int v) { Set(5, v); }
  void SetMinTrackHeight(int v) { Set(6, v); }
  void SetMinTrackWidth(int v) { Set(7, v); }

  // All eight are 0.
  bool DefaultMinMaxInfo() const;

 private:
  void Set(int index, int value);
  int values_[8] = {};
};

class TFormPlacement : public QObject, public TFormListener {
  Q_OBJECT
  Q_PROPERTY(bool Active READ Active WRITE SetActive)
  Q_PROPERTY(QString IniFileName READ GetIniFileName WRITE SetIniFileName)
  Q_PROPERTY(QString IniSection READ GetIniSection WRITE SetIniSection)
  Q_PROPERTY(quarno::TWinMinMaxInfo* MinMaxInfo READ MinMaxInfo)
  Q_PROPERTY(PlacementOptions Options READ Options WRITE SetOptions)
  Q_PROPERTY(bool PreventResize READ PreventResize WRITE SetPreventResize)
  Q_PROPERTY(TPlacementRegRoot RegistryRoot READ RegistryRoot WRITE SetRegistryRoot)
  Q_PROPERTY(bool UseRegistry READ UseRegistry WRITE SetUseRegistry)
  Q_PROPERTY(int Version READ Version WRITE SetVersion)

 public:
  enum TPlacementOption { fpState = 1, fpPosition = 2, fpActiveControl = 4 };
  Q_DECLARE_FLAGS(PlacementOptions, TPlacementOption)
  Q_FLAG(PlacementOptions)
  enum TPlacementRegRoot {
    prCurrentUser, prLocalMachine, prCurrentConfig, prClassesRoot, prUsers, prDynData
  };
  Q_ENUM(TPlacementRegRoot)

  // The owner is the window (or a control or component on it). On a form the
  // component follows the form's show, close and destroy at once.
  explicit TFormPlacement(QObject* owner);
  ~TFormPlacement() override;

  std::function<void(QObject* sender)> OnSavePlacement;
  std::function<void(QObject* sender)> OnRestorePlacement;

  bool Active() const { return active_; }
  void SetActive(bool active) { active_ = active; }
  // The stored name, or the default when none was set.
  QString GetIniFileName() const;
  void SetIniFileName(const QString& name) { ini_file_name_ = name.toStdString(); }
  QString GetIniSection() const;
  void SetIniSection(const QString& section) { ini_section_ = section.toStdString(); }
  std::string IniFileName() const { return GetIniFileName().toStdString(); }
  std::string IniSection() const { return GetIniSection().toStdString(); }
  TWinMinMaxInfo* MinMaxInfo() const { return min_max_info_; }
  PlacementOptions Options() const { return options_; }
  void SetOptions(PlacementOptions options) { options_ = options; }
  bool PreventResize() const { return prevent_resize_; }
  void SetPreventResize(bool prevent);
  TPlacementRegRoot RegistryRoot() const { return registry_root_; }
  void SetRegistryRoot(TPlacementRegRoot root) { registry_root_ = root; }
  bool UseRegistry() const { return use_registry_; }
  void SetUseRegistry(bool use) { use_registry_ = use; }
  int Version() const { return version_; }
  void SetVersion(int version) { version_ = version; }

  // Settles what the window's controls need once they all exist (the form
  // calls it at the end of its constructor; a restore calls it when not done).
  virtual void Loaded();

  void SaveFormPlacement();
  void RestoreFormPlacement();
  bool Restored() const { return restored_; }
  bool Saved() const { return saved_; }

  // Objects saved and loaded with the placement, in the same store and section.
  struct IniLink {
    std::function<void(TCustomIniFile& ini, const std::string& section)> Save;
    std::function<void(TCustomIniFile& ini, const std::string& section)> Load;
  };
  int AddLink(IniLink link);
  void RemoveLink(int id);

  // The window the component belongs to (nullptr when none).
  TFormBase* Form() const { return form_; }

  // The class library's default store names, for a program file name.
  static std::string DefaultRegistryName(const std::string& application_title,
                                         const std::string& program_file);
  static std::string DefaultIniName(const std::string& program_file);

 protected:
  // TFormStorage adds the properties and values.
  virtual void SaveExtra(TCustomIniFile& ini, const std::string& section);
  virtual void RestoreExtra(TCustomIniFile& ini, const std::string& section);

  // Opens the store; nullptr for reading when there is nothing stored.
  std::unique_ptr<TCustomIniFile> OpenStore(bool for_writing) const;
  QObject* Owner() const { return owner_; }

  // TFormListener
  void FormShowing() override;
  void FormCloseAllowed() override;
  void FormDestroying() override;

 private:
  void SavePlacementValues(TCustomIniFile& ini, const std::string& section);
  void RestorePlacementValues(TCustomIniFile& ini, const std::string& section);
  void RestoreState(TCustomIniFile& ini, const std::string& section);
  void ApplyMinMax();

  QPointer<QObject> owner_;
  TFormBase* form_ = nullptr;
  std::weak_ptr<void> form_alive_;
  TVxWindowHook* hook_ = nullptr;
  TWinMinMaxInfo* min_max_info_;
  bool active_ = true;
  std::string ini_file_name_;
  std::string ini_section_;
  PlacementOptions options_;
  bool prevent_resize_ = false;
  bool fixed_size_ = false;  // the window's size limits are ours
  TPlacementRegRoot registry_root_ = prCurrentUser;
  bool use_registry_ = false;
  int version_ = 0;
  bool loaded_ = false;
  bool restored_ = false;
  bool saved_ = false;
  bool destroying_ = false;
  struct Link {
    int id;
    IniLink link;
  };
  std::vector<Link> links_;
  int next_link_id_ = 1;
};

// Reading settings that may have been damaged or edited by hand: a value of the
// wrong type or a store that cannot be read gives the default.
std::string SafeReadString(TCustomIniFile& ini, const std::string& section,
                           const std::string& ident, const std::string& default_value);
int SafeReadInteger(TCustomIniFile& ini, const std::string& section, const std::string& ident,
                    int default_value);
// Writes a string; in an INI file a value wrapped in quotes gets another pair
// of double quotes, so reading it back keeps the quotes.
void WriteStoredString(TCustomIniFile& ini, const std::string& section, const std::string& ident,
                       const std::string& value);

}  // namespace quarno

Q_DECLARE_OPERATORS_FOR_FLAGS(quarno::TFormPlacement::PlacementOptions)
