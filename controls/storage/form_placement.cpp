/*
 * Keeps a window's position, size, state, focused control and linked settings in an INI file or
 * the registry, and holds the window to its size limits. While active_ is set, showing the form
 * restores and an allowed close saves; destruction saves only if saved_ is still clear. A restore
 * runs in a fixed order: placement, state, event, focus, links, then RestoreExtra. The flag
 * restored_ holds back an active save until a restore has run. The form is reached through a raw
 * pointer, so form_alive_ is tested before the form is used in the save, restore and limit paths.
 */
#include "controls/storage/form_placement.hpp"

#include <algorithm>
#include <cstdlib>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include "controls/storage/text_routines.hpp"
#include "controls/storage/window_hook.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/reg_ini_file.hpp"
#include "platform/base/special_folders.hpp"
#include "platform/base/strings.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno {

namespace {

// Beyond this a stored coordinate or size is damage, not a window.
constexpr int kLargestCoordinate = 32767;

// The switch has no default, so the return after it serves only values from outside the
// enumeration.
HKEY RootKeyOf(TFormPlacement::TPlacementRegRoot root) {
  switch (root) {
    case TFormPlacement::prCurrentUser: return HKEY_CURRENT_USER;
    case TFormPlacement::prLocalMachine: return HKEY_LOCAL_MACHINE;
    case TFormPlacement::prCurrentConfig: return HKEY_CURRENT_CONFIG;
    case TFormPlacement::prClassesRoot: return HKEY_CLASSES_ROOT;
    case TFormPlacement::prUsers: return HKEY_USERS;
    case TFormPlacement::prDynData: return HKEY_DYN_DATA;
  }
  return HKEY_CURRENT_USER;
}

// The program file the default names come from; the window program goes by
// the quarno beside it, so both keep the same settings.
std::string PlacementProgramFile() {
  if (QCoreApplication::instance()) return ProgramFile();
  return "quarno";
}

// Four comma-separated integers; missing ones are 0. False when the value is
// absent or one of its numbers does not read as a number.
bool ReadFourNumbers(TCustomIniFile& ini, const std::string& section, const std::string& ident,
                     int (&numbers)[4]) {
  // The array is filled as the words are read, so after a false result it may hold a mix; callers
  // use it only on true. The text "10,20" gives 10, 20, 0, 0, while "10,x" is refused.
  const std::string text = SafeReadString(ini, section, ident, "");
  if (Trim(text).empty()) return false;
  for (int i = 0; i < 4; ++i) {
    const std::string word = Trim(ExtractWord(i + 1, text, ","));
    numbers[i] = 0;
    if (word.empty()) continue;
    if (!TryStrToInt(word, numbers[i])) return false;
  }
  return true;
}

bool InRange(int value) { return value >= -kLargestCoordinate && value <= kLargestCoordinate; }

// A normal rectangle the window can be opened with: sensible numbers, a real
// size, and some part on the screen.
bool UsableRect(const TRect& r) {
  if (!InRange(r.Left) || !InRange(r.Top) || !InRange(r.Right) || !InRange(r.Bottom)) return false;
  // Edges that are each in range can still lie too far apart: -32767 to 32767 is 65534 wide and is
  // refused here.
  if (RectWidth(r) > kLargestCoordinate || RectHeight(r) > kLargestCoordinate) return false;
  // Accepting an empty rectangle ends the search in RestorePlacementValues, so a later name is not
  // tried in its place.
  if (IsRectEmpty(r)) return true;  // not applied, but not damage either
  TRect on_screen;
  return IntersectRect(on_screen, r, Rect(0, 0, Screen().Width(), Screen().Height()));
}

QWidget* FindControl(QWidget& form, const std::string& name) {
  // Without this test an empty stored name would match the first child that has no object name.
  if (name.empty()) return nullptr;
  // The search goes through children at every depth, and the first match wins when names repeat.
  for (QWidget* child : form.findChildren<QWidget*>()) {
    if (SameText(child->objectName().toStdString(), name)) return child;
  }
  return nullptr;
}

}  // namespace

// --- safe store access ---------------------------------------------------------------

std::string SafeReadString(TCustomIniFile& ini, const std::string& section,
                           const std::string& ident, const std::string& default_value) {
  // An unreadable value counts as an absent one, so a bad entry costs one setting and not the rest
  // of the restore. Only Exception and its descendants are caught.
  try {
    return ini.ReadString(section, ident, default_value);
  } catch (const Exception&) {
    return default_value;
  }
}

int SafeReadInteger(TCustomIniFile& ini, const std::string& section, const std::string& ident,
                    int default_value) {
  try {
    return ini.ReadInteger(section, ident, default_value);
  } catch (const Exception&) {
    return default_value;
  }
}

void WriteStoredString(TCustomIniFile& ini, const std::string& section, const std::string& ident,
                       const std::string& value) {
  // INI readers such as the Windows profile functions strip one pair of quotes from a value. A
  // value that brings its own quotes gets an outer pair to lose: 'a' is written as "'a'". Registry
  // strings are written as they are.
  const bool is_ini = dynamic_cast<TRegIniFile*>(&ini) == nullptr;
  // The length test keeps a lone quote character, which is both first and last, from counting as
  // quoted.
  const bool quoted = value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                                            (value.front() == '\'' && value.back() == '\''));
  ini.WriteString(section, ident, is_ini && quoted ? "\"" + value + "\"" : value);
}

// --- TWinMinMaxInfo ----------------------------------------------------------------------

bool TWinMinMaxInfo::DefaultMinMaxInfo() const {
  // All zeros means that no limit was set, and ApplyMinMax then leaves the widget's limits alone.
  return std::all_of(std::begin(values_), std::end(values_), [](int v) { return v == 0; });
}

// The index is not checked, so it must be a valid position in values_. An unchanged value returns
// early and does not run OnChange, which TFormPlacement uses to reapply the limits.
void TWinMinMaxInfo::Set(int index, int value) {
  if (values_[index] == value) return;
  values_[index] = value;
  if (OnChange) OnChange();
}

// --- TFormPlacement ------------------------------------------------------------------------

TFormPlacement::TFormPlacement(QObject* owner)
    : QObject(owner), owner_(owner), min_max_info_(new TWinMinMaxInfo(this)) {
  min_max_info_->OnChange = [this] { ApplyMinMax(); };
  if (auto* widget = qobject_cast<QWidget*>(owner)) {
    // form_ stays null when the owner is not itself a form. Such an object still stores its
    // version, links and extra values, but has no window placement to handle.
    form_ = dynamic_cast<TFormBase*>(widget);
  }
  if (form_) {
    options_ = PlacementOptions(fpState) | fpPosition;
    // The token expires with the form, which lets later calls find out that form_ no longer points
    // to a live object.
    form_alive_ = form_->LifeToken();
    form_->AddFormListener(this);
    hook_ = new TVxWindowHook(this);
    hook_->SetWinControl(&form_->Widget());
    hook_->AfterMessage = [this](QObject*, TMessage& message, bool&) {
      // With prevent_resize_ set, ApplyMinMax fixes the size the window has at that moment, so it
      // runs again at each show.
      if (message.Msg == QEvent::Show) ApplyMinMax();
      // A window that must keep its size does not stay maximised either.
      if (message.Msg == QEvent::WindowStateChange && prevent_resize_ && form_ &&
          form_->WindowState() == wsMaximized) {
        form_->SetWindowState(wsNormal);
      }
    };
  }
}

TFormPlacement::~TFormPlacement() {
  // With an expired token the form is already gone, and unregistering would touch a destroyed
  // object.
  if (form_ && !form_alive_.expired()) form_->RemoveFormListener(this);
}

// A name that was set wins. Otherwise the default is a key below Software for the registry, or a
// file name ending in .INI.
QString TFormPlacement::GetIniFileName() const {
  if (!ini_file_name_.empty()) return QString::fromStdString(ini_file_name_);
  if (use_registry_) {
    const std::string title = QCoreApplication::instance()
                                  ? QGuiApplication::applicationDisplayName().toStdString()
                                  : std::string();
    return QString::fromStdString(DefaultRegistryName(title, PlacementProgramFile()));
  }
  return QString::fromStdString(DefaultIniName(PlacementProgramFile()));
}

// The section name is part of the stored format: if its form changes, settings saved earlier are
// no longer found. On a form of class TMain, a widget owner named Grid gives "TMainGrid", and an
// owner named Timer that is no widget but has the form as parent gives "TMain.Timer". Outside a
// form the object name stands alone.
QString TFormPlacement::GetIniSection() const {
  if (!ini_section_.empty()) return QString::fromStdString(ini_section_);
  if (form_) return QString::fromStdString(form_->ClassName());
  if (!owner_) return QString();
  const std::string name = owner_->objectName().toStdString();
  if (auto* widget = qobject_cast<QWidget*>(owner_)) {
    if (TFormBase* form = FormOf(widget)) return QString::fromStdString(form->ClassName() + name);
  }
  if (auto* parent = qobject_cast<QWidget*>(owner_->parent())) {
    if (auto* form = dynamic_cast<TFormBase*>(parent)) {
      return QString::fromStdString(form->ClassName() + "." + name);
    }
  }
  return QString::fromStdString(name);
}

std::string TFormPlacement::DefaultRegistryName(const std::string& application_title,
                                                const std::string& program_file) {
  // A title "Notes" gives "Software\Notes"; with no title, the program file notes.exe gives
  // "Software\notes".
  if (!application_title.empty()) return "Software\\" + application_title;
  return "Software\\" + ChangeFileExt(ExtractFileName(program_file), "");
}

std::string TFormPlacement::DefaultIniName(const std::string& program_file) {
  // The folder is dropped, so the result is a bare name such as "notes.INI".
  return ChangeFileExt(ExtractFileName(program_file), ".INI");
}

void TFormPlacement::SetPreventResize(bool prevent) {
  if (prevent_resize_ == prevent) return;
  prevent_resize_ = prevent;
  if (!form_ || form_alive_.expired()) return;
  TBorderIcons icons = form_->BorderIcons();
  if (prevent) icons &= ~biMaximize;
  else if (form_->BorderStyle() != bsDialog) icons |= biMaximize;
  form_->SetBorderIcons(icons);
  ApplyMinMax();
}

void TFormPlacement::ApplyMinMax() {
  if (!form_ || form_alive_.expired()) return;
  QWidget& widget = form_->Widget();
  if (prevent_resize_) {
    // setFixedSize sets both the minimum and the maximum to the current size; fixed_size_ records
    // that they must be lifted later.
    widget.setFixedSize(widget.size());
    fixed_size_ = true;
    return;
  }
  // The lock is lifted before the limits are applied, since a limit of zero is skipped below and
  // would leave the fixed size in force on that side.
  if (fixed_size_) {
    widget.setMinimumSize(0, 0);
    widget.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    fixed_size_ = false;
  }
  const TWinMinMaxInfo& info = *min_max_info_;
  if (info.DefaultMinMaxInfo()) return;
  // Zero means no limit on that side: with a MinTrackWidth of 300 and zeros elsewhere, only the
  // minimum width is set.
  if (info.MinTrackWidth() > 0) widget.setMinimumWidth(info.MinTrackWidth());
  if (info.MinTrackHeight() > 0) widget.setMinimumHeight(info.MinTrackHeight());
  if (info.MaxTrackWidth() > 0) widget.setMaximumWidth(info.MaxTrackWidth());
  if (info.MaxTrackHeight() > 0) widget.setMaximumHeight(info.MaxTrackHeight());
}

void TFormPlacement::Loaded() { loaded_ = true; }

int TFormPlacement::AddLink(IniLink link) {
  // RemoveLink does not give ids back for reuse, so an old id cannot remove a newer link. Removing
  // an unknown id does nothing.
  const int id = next_link_id_++;
  links_.push_back({id, std::move(link)});
  return id;
}

void TFormPlacement::RemoveLink(int id) {
  std::erase_if(links_, [id](const Link& l) { return l.id == id; });
}

// Returns null when the registry key is missing on a read or cannot be opened below another root;
// both callers test for that.
std::unique_ptr<TCustomIniFile> TFormPlacement::OpenStore(bool for_writing) const {
  const std::string name = IniFileName();
  if (!use_registry_) return std::make_unique<TIniFile>(name);
  const HKEY root = RootKeyOf(registry_root_);
  if (!for_writing) {
    // Reading makes no key.
    TRegistry probe;
    probe.SetRootKey(root);
    if (!probe.KeyExists(name)) return nullptr;
  }
  auto ini = std::make_unique<TRegIniFile>(name);
  // The constructor is given only the name, so for a root other than the current user the key has
  // to be opened again below that root. Passing for_writing lets only a save create it.
  if (root != HKEY_CURRENT_USER) {
    ini->SetRootKey(root);
    if (!ini->OpenKey(name, for_writing)) return nullptr;
  }
  return ini;
}

void TFormPlacement::SaveExtra(TCustomIniFile&, const std::string&) {}
void TFormPlacement::RestoreExtra(TCustomIniFile&, const std::string&) {}

void TFormPlacement::SavePlacementValues(TCustomIniFile& ini, const std::string& section) {
  TWindowPlacement placement = form_->GetWindowPlacement();
  // A minimised main form is recorded as minimised whatever the placement reports, so that
  // RestoreState finds 2 and minimises it again.
  if (form_->IsMainForm() && form_->WindowState() == wsMinimized) {
    placement.showCmd = SW_SHOWMINIMIZED;
  }
  const ScreenMetrics& screen = Screen();
  ini.WriteInteger(section, "Flags", static_cast<int>(placement.flags));
  ini.WriteInteger(section, "ShowCmd", placement.showCmd);
  ini.WriteInteger(section, "PixelsPerInch", screen.PixelsPerInch());
  // Each position is stored twice, as "NormPos(1920x1080)" and as "NormPos". A restore tries the
  // entry for the present screen size first, so every resolution keeps its own place, and the
  // plain entry with the latest one serves a size not seen before.
  const std::string suffix = Format("(%dx%d)", {screen.Width(), screen.Height()});
  const std::string min_max =
      Format("%d,%d,%d,%d", {placement.ptMinPosition.X, placement.ptMinPosition.Y,
                             placement.ptMaxPosition.X, placement.ptMaxPosition.Y});
  const TRect& r = placement.rcNormalPosition;
  const std::string normal = Format("%d,%d,%d,%d", {r.Left, r.Top, r.Right, r.Bottom});
  ini.WriteString(section, "MinMaxPos" + suffix, min_max);
  ini.WriteString(section, "MinMaxPos", min_max);
  ini.WriteString(section, "NormPos" + suffix, normal);
  ini.WriteString(section, "NormPos", normal);
}

void TFormPlacement::SaveFormPlacement() {
  // A window that was never restored would only overwrite the stored values
  // with its defaults.
  if (active_ && !restored_) return;
  try {
    std::unique_ptr<TCustomIniFile> ini = OpenStore(true);
    if (!ini) return;
    const std::string section = IniSection();
    ini->WriteInteger(section, "FormVersion", version_);
    if (form_ && !form_alive_.expired()) {
      SavePlacementValues(*ini, section);
      if (options_.testFlag(fpActiveControl)) {
        QWidget* active = form_->ActiveControl();
        // FindControl looks controls up by name among the children, so the form itself and unnamed
        // controls are not recorded; the name stored before then stays.
        if (active && active != &form_->Widget() && !active->objectName().isEmpty()) {
          ini->WriteString(section, "ActiveControl", active->objectName().toStdString());
        }
      }
    }
    ini->WriteBool(section, "Visible", destroying_);
    // The loop runs over a copy, so a callback may add or remove links without breaking the
    // iteration.
    for (const Link& link : std::vector<Link>(links_)) {
      if (link.link.Save) link.link.Save(*ini, section);
    }
    SaveExtra(*ini, section);
    if (OnSavePlacement) OnSavePlacement(this);
    // Keeps FormDestroying from saving again after an ordinary close; RestoreFormPlacement clears
    // the flag.
    saved_ = true;
    ini->UpdateFile();
  } catch (const Exception&) {
    // A store that cannot be written loses this run's settings; the window
    // still closes.
  }
}

void TFormPlacement::RestorePlacementValues(TCustomIniFile& ini, const std::string& section) {
  QWidget& widget = form_->Widget();
  // Starting from the current placement means that whatever the store lacks keeps its present
  // value.
  TWindowPlacement placement = form_->GetWindowPlacement();
  placement.flags =
      static_cast<unsigned>(SafeReadInteger(ini, section, "Flags", static_cast<int>(placement.flags)));
  const ScreenMetrics& screen = Screen();
  const std::string suffix = Format("(%dx%d)", {screen.Width(), screen.Height()});
  bool found = false;
  int numbers[4];
  if (ReadFourNumbers(ini, section, "MinMaxPos" + suffix, numbers) ||
      ReadFourNumbers(ini, section, "MinMaxPos", numbers)) {
    if (InRange(numbers[0]) && InRange(numbers[1]) && InRange(numbers[2]) && InRange(numbers[3])) {
      placement.ptMinPosition = Point(numbers[0], numbers[1]);
      placement.ptMaxPosition = Point(numbers[2], numbers[3]);
      found = true;
    }
  }
  for (const std::string& name : {"NormPos" + suffix, std::string("NormPos")}) {
    if (!ReadFourNumbers(ini, section, name, numbers)) continue;
    const TRect r = Rect(numbers[0], numbers[1], numbers[2], numbers[3]);
    if (!UsableRect(r)) continue;  // damaged: as if it were not there
    placement.rcNormalPosition = r;
    found = true;
    break;
  }
  // Coordinates saved at another pixel density would give the wrong size, so they are not applied.
  // A missing entry defaults to the present density and counts as a match.
  const int ppi = SafeReadInteger(ini, section, "PixelsPerInch", screen.PixelsPerInch());
  if (!found || ppi != screen.PixelsPerInch()) return;
  TRect& r = placement.rcNormalPosition;
  // A form that cannot be sized takes only its corner from the store: 100,100,500,400 with a
  // widget of 300 by 200 becomes 100,100,400,300.
  if (!form_->Sizeable()) {
    r.Right = r.Left + widget.width();
    r.Bottom = r.Top + widget.height();
  }
  if (r.Right <= r.Left) return;
  // A form set to centre itself switches to poDesigned so that the stored place counts.
  if (form_->Position() == poScreenCenter || form_->Position() == poDesktopCenter) {
    form_->SetPosition(poDesigned);
  }
  placement.showCmd = 0;  // the state is restored on its own
  // Qt keeps a widget within its minimum and maximum, so a fixed size would block the stored one.
  // fixed_size_ stays set, and the ApplyMinMax at the end of RestoreFormPlacement fixes the new
  // size.
  if (fixed_size_) {
    widget.setMinimumSize(0, 0);
    widget.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  form_->SetWindowPlacement(placement);
}

void TFormPlacement::RestoreState(TCustomIniFile& ini, const std::string& section) {
  // The cases are Win32 show commands: 1, 5 and 9 show the window normally, 2, 6 and 7 minimise it
  // and 3 maximises it. A missing value reads as 0 and changes nothing.
  switch (SafeReadInteger(ini, section, "ShowCmd", 0)) {
    case 1:
    case 5:
    case 9:
      form_->SetWindowState(wsNormal);
      break;
    case 2:
    case 6:
    case 7:
      if (form_->IsMainForm()) {
        // Minimising the program waits until the window is up.
        QPointer<QWidget> widget = &form_->Widget();
        TFormBase* form = form_;
        // The zero delay runs this on a later pass of the event loop. With the widget as context,
        // Qt drops the call if the widget is destroyed first, so the raw form pointer is not used
        // after that.
        QTimer::singleShot(0, widget, [widget, form] {
          if (widget) form->SetWindowState(wsMinimized);
        });
      } else {
        form_->SetWindowState(wsMinimized);
      }
      break;
    case 3:
      form_->SetWindowState(wsMaximized);
      break;
    default:
      break;  // the state the window starts with
  }
}

void TFormPlacement::RestoreFormPlacement() {
  if (!loaded_) Loaded();
  saved_ = false;
  std::unique_ptr<TCustomIniFile> ini;
  try {
    ini = OpenStore(false);
  } catch (const Exception&) {
    // A store that fails to open is treated like one that does not exist, and the window keeps its
    // starting values.
    ini.reset();
  }
  if (ini) {
    const std::string section = IniSection();
    // Raising version_ discards outdated settings: with version_ 2, a stored 1 or a missing entry,
    // read as 0, skips the whole block.
    if (SafeReadInteger(*ini, section, "FormVersion", 0) >= version_) {
      if (form_ && !form_alive_.expired()) {
        // The normal rectangle goes in before the state, so that a maximised window has the stored
        // place to return to.
        if (options_.testFlag(fpPosition)) RestorePlacementValues(*ini, section);
        if (options_.testFlag(fpState)) RestoreState(*ini, section);
      }
      // Set before the handlers run, so a SaveFormPlacement called from one of them is not turned
      // away.
      restored_ = true;
      if (OnRestorePlacement) OnRestorePlacement(this);
      // The token is tested again because the event handler may have destroyed the form.
      if (form_ && !form_alive_.expired() && options_.testFlag(fpActiveControl)) {
        QWidget* control =
            FindControl(form_->Widget(), SafeReadString(*ini, section, "ActiveControl", ""));
        // A control that is disabled or takes no focus is passed over, and the focus stays where
        // it was.
        if (control && control->isEnabled() && control->focusPolicy() != Qt::NoFocus) {
          form_->SetActiveControl(control);
        }
      }
      for (const Link& link : std::vector<Link>(links_)) {
        if (link.link.Load) link.link.Load(*ini, section);
      }
      RestoreExtra(*ini, section);
    }
  }
  // Also set when nothing was stored or the version was too old; otherwise an active placement
  // could not make its first save.
  restored_ = true;
  ApplyMinMax();
}

void TFormPlacement::FormShowing() {
  if (active_) RestoreFormPlacement();
}

void TFormPlacement::FormCloseAllowed() {
  if (active_ && form_) SaveFormPlacement();
}

void TFormPlacement::FormDestroying() {
  // Covers a window destroyed without an allowed close before it. destroying_ is raised only
  // around this save, which writes it as the "Visible" value.
  if (active_ && !saved_) {
    destroying_ = true;
    SaveFormPlacement();
    destroying_ = false;
  }
}

}  // namespace quarno
