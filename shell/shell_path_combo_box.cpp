/*
 * Keeps a vector of entries row for row in step with the combo box's own items, so one index
 * serves both. BuildBaseList makes the permanent rows; SetPIDL drops the temporary rows of the
 * previous folder and adds new ones under the nearest listed ancestor. A pick from the list and
 * EnterText both go through SetPIDL, which ends in Select and OnChange, and then run
 * OnPathSelected. The current folder is a pointer to the item list owned by one entry, so it dies
 * with that entry and has to be copied before the entries are rebuilt.
 */
#include "shell/shell_path_combo_box.hpp"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include "platform/shellns/file_info.hpp"
#include "platform/shellns/shell_namespace.hpp"
#include "shell/shell_utils.hpp"

namespace quarno {
namespace {

constexpr int kIndent = 12;

// Draws a list entry indented by its level, with its icon.
class PathItemDelegate : public QStyledItemDelegate {
 public:
  explicit PathItemDelegate(TShellPathComboBox* combo) : QStyledItemDelegate(combo), combo_(combo) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    int row = index.row();
    // RemoveEntry takes the entry out before the combo's item, so for a moment the model can have
    // a row without an entry.
    if (row < 0 || row >= combo_->EntryCount()) return;
    const auto& entry = combo_->Entry(row);
    bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
    int x = option.rect.left() + 2 + kIndent * entry.Level;
    IconAt(entry.ImageIndex).paint(painter, QRect(x, option.rect.top() + 1, 16, 16));
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(x + 20, option.rect.top(), option.rect.width() - x - 20, option.rect.height()),
                      Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(entry.Name));
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Leaves room for six levels of indent (72 pixels) and for the 16-pixel icon with a pixel
    // above and below.
    return QSize(size.width() + kIndent * 6, std::max(18, size.height()));
  }

 private:
  TShellPathComboBox* combo_;
};

// Rows show a path where there is one. The desktop is shown by name even though it may have a
// path, and an item without a path falls back to its name.
std::string EntryText(PCItemIDList pidl, const std::string& name) {
  if (IsDesktopPIDL(pidl)) return name;
  std::string path = PIDLToString(pidl);
  return path.empty() ? name : path;
}

}  // namespace

TShellPathComboBox::TShellPathComboBox(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new PathItemDelegate(this));
  setMinimumWidth(230);
  notifier_ = new TShellFileNotifier(this);
  notifier_->OnNotify = [this](std::uint32_t kinds, PCItemIDList a, PCItemIDList b) { FileChange(kinds, a, b); };
  BuildBaseList();
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    if (building_ || index < 0 || index >= EntryCount()) return;
    PidlPtr chosen(ILClone(entries_[static_cast<size_t>(index)]->PIDL.get()));
    SetPIDL(chosen.get());
    // Runs even when the picked folder was already current and SetPIDL changed nothing.
    if (OnPathSelected) OnPathSelected();
  });
}

TShellPathComboBox::~TShellPathComboBox() = default;

// Takes ownership of pidl, also when the item is filtered out, so callers pass a fresh copy.
void TShellPathComboBox::AddItem(PItemIDList pidl, int level, bool only_file_system) {
  PidlPtr owned(pidl);
  auto entry = std::make_unique<TItemData>();
  std::string path = IsDesktopPIDL(pidl) ? std::string() : PIDLToString(pidl);
  entry->Virtual = path.empty() && !IsDesktopPIDL(pidl);
  if (only_file_system && entry->Virtual) return;
  entry->Name = GetPIDLDisplayName(pidl);
  entry->Level = level;
  entry->Permanent = true;
  entry->ImageIndex = entry->SelectedIndex = GetPIDLIconIndex(pidl, false);
  // The leading digit groups siblings before they are compared. At level 1 items without a path
  // come first ("1Name" before "9/home/x"); deeper down those with a path do ("1/mnt/a" before
  // "9Name").
  if (entry->Virtual) {
    entry->SortKey = (level == 1 ? "1" : "9") + entry->Name;
  } else {
    entry->SortKey = (level == 1 ? "9" : "1") + path;
  }
  entry->PIDL = std::move(owned);
  // Made before the call below, because the entry is moved away there and arguments have no fixed
  // order of evaluation.
  std::string text = EntryText(entry->PIDL.get(), entry->Name);
  InsertEntry(EntryCount(), std::move(entry), text);
}

void TShellPathComboBox::InsertEntry(int index, std::unique_ptr<TItemData> entry, const std::string& text) {
  // The entry goes in first, so that a repaint set off by the new item already finds it.
  entries_.insert(entries_.begin() + index, std::move(entry));
  insertItem(index, QString::fromStdString(text));
}

void TShellPathComboBox::RemoveEntry(int index) {
  // Compared by address and cleared before the entry frees its list; otherwise current_ would
  // dangle. CurrentEntry then gives -1 until something is selected again.
  if (entries_[static_cast<size_t>(index)]->PIDL.get() == current_) current_ = nullptr;
  entries_.erase(entries_.begin() + index);
  removeItem(index);
}

// Sorts the rows first to last, both included. Only the entries move; the combo's items carry
// nothing but text, which is rewritten afterwards to match. current_ stays valid because the lists
// themselves stay where they are.
void TShellPathComboBox::SortRange(int first, int last) {
  if (first >= last) return;
  std::stable_sort(entries_.begin() + first, entries_.begin() + last + 1,
                   [](const auto& a, const auto& b) { return a->SortKey < b->SortKey; });
  for (int i = first; i <= last; ++i) {
    setItemText(i, QString::fromStdString(EntryText(entries_[static_cast<size_t>(i)]->PIDL.get(),
                                                    entries_[static_cast<size_t>(i)]->Name)));
  }
}

void TShellPathComboBox::BuildBaseList() {
  building_ = true;
  clear();
  entries_.clear();
  current_ = nullptr;
  bool only_fs = !show_virtual_;
  // The desktop is row 0 and Computer row 1 whatever the filter says; SetPIDL and the sort below
  // rely on these positions.
  AddItem(SpecialFolderLocation(kCsidlDesktop), 0, false);
  PidlPtr drives(SpecialFolderLocation(kCsidlDrives));
  AddItem(ILClone(drives.get()), 1, false);
  ShellFolderPtr computer = ShellFolder::Bind(drives.get());
  std::vector<PidlPtr> items;
  if (computer && computer->EnumObjects(SHCONTF_FOLDERS, items)) {
    for (PidlPtr& item : items) AddItem(ILCombine(drives.get(), item.get()), 2, only_fs);
    SortRange(2, EntryCount() - 1);
  }
  // With three volumes listed under Computer this is 5: the desktop, Computer and rows 2 to 4. The
  // two groups are sorted separately so that volumes stay under Computer.
  int first_top = EntryCount();
  ShellFolderPtr desktop = ShellFolder::Desktop();
  if (desktop->EnumObjects(SHCONTF_FOLDERS, items)) {
    for (PidlPtr& item : items) {
      // Computer is listed already, as row 1.
      if (ILIsSameBytes(item.get(), drives.get())) continue;
      AddItem(ILClone(item.get()), 1, only_fs);
    }
    SortRange(first_top, EntryCount() - 1);
  }
  building_ = false;
  // Makes the desktop current without running OnChange.
  Select(0);
}

int TShellPathComboBox::CurrentEntry() const {
  for (int i = 0; i < EntryCount(); ++i) {
    // Compares addresses, not contents: current_ points at the very list one entry owns.
    if (entries_[static_cast<size_t>(i)]->PIDL.get() == current_) return i;
  }
  return -1;
}

void TShellPathComboBox::Select(int index) {
  current_ = index >= 0 && index < EntryCount() ? entries_[static_cast<size_t>(index)]->PIDL.get() : nullptr;
  building_ = true;
  setCurrentIndex(index);
  building_ = false;
  // An editable combo box puts the row's text in the edit by itself; this replaces it, as the two
  // differ for the desktop and for virtual folders.
  if (isEditable()) lineEdit()->setText(CurrentEditText());
  update();
}

PItemIDList TShellPathComboBox::GetPIDLFromPath(const std::string& path) {
  PidlPtr pidl;
  if (!ShellFolder::Desktop()->ParseDisplayName(path, pidl)) return nullptr;
  // The caller now owns the list and must free it.
  return pidl.release();
}

void TShellPathComboBox::SetPIDL(PCItemIDList pidl) {
  if (!pidl || (current_ && ILIsEqual(pidl, current_))) return;
  // The argument may belong to an entry that is removed just below, so a copy is taken first.
  PidlPtr target(ILClone(pidl));
  // Goes backwards so that a removal does not shift the rows still to be checked.
  for (int i = EntryCount() - 1; i >= 2; --i) {
    if (!entries_[static_cast<size_t>(i)]->Permanent) RemoveEntry(i);
  }
  // The chain from the folder up to the desktop, deepest first.
  std::vector<PidlPtr> chain;
  chain.emplace_back(ILClone(target.get()));
  while (!ILIsEmpty(chain.back().get())) chain.emplace_back(ILCloneParent(chain.back().get()));
  int found = -1;
  size_t depth = 0;  // chain index of the deepest member listed
  // Tries the deepest member first, so the nearest listed ancestor wins. A folder that is itself
  // listed gives depth 0 and adds no rows.
  for (size_t c = 0; c < chain.size() && found < 0; ++c) {
    for (int i = 1; i < EntryCount(); ++i) {
      if (ILIsEqual(entries_[static_cast<size_t>(i)]->PIDL.get(), chain[c].get())) {
        found = i;
        depth = c;
        break;
      }
    }
  }
  // The desktop also ends up here, since row 0 is not searched: its chain has one member, so depth
  // is 0 and row 0 is selected.
  if (found < 0) {
    // No ancestor is listed (a folder of a volume that has gone, say): the
    // chain hangs under the desktop rather than failing.
    found = 0;
    depth = chain.size() - 1;
  }
  int at = found;
  int level = entries_[static_cast<size_t>(found)]->Level;
  // Adds the missing members from the top down. If the chain is b, a, disk and disk is row 4 at
  // level 2, depth is 2: a becomes row 5 at level 3, b row 6 at level 4, and row 6 is selected.
  // Permanent stays false, which lets the next SetPIDL remove them.
  for (size_t c = depth; c-- > 0;) {
    auto entry = std::make_unique<TItemData>();
    entry->PIDL.reset(ILClone(chain[c].get()));
    entry->Name = GetPIDLDisplayName(entry->PIDL.get());
    entry->Level = ++level;
    entry->Virtual = PIDLToString(entry->PIDL.get()).empty();
    entry->ImageIndex = GetPIDLIconIndex(entry->PIDL.get(), false);
    entry->SelectedIndex = GetPIDLIconIndex(entry->PIDL.get(), true);
    std::string text = EntryText(entry->PIDL.get(), entry->Name);
    InsertEntry(++at, std::move(entry), text);
  }
  Select(at);
  if (OnChange) OnChange();
}

void TShellPathComboBox::SetStyle(TShellPathComboBoxStyle style) {
  if (style == style_) return;
  style_ = style;
  // The action belongs to the line edit, which setEditable(false) destroys. Each switch to address
  // style gets a new line edit, so the icon, filter and connections are set up again.
  edit_icon_ = nullptr;
  setEditable(style == psAddress);
  if (style == psAddress) {
    // Typed paths are decoded on Enter, not added as entries.
    setInsertPolicy(QComboBox::NoInsert);
    edit_icon_ = lineEdit()->addAction(QIcon(), QLineEdit::LeadingPosition);
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] {
      EnterText(lineEdit()->text().toStdString());
    });
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { UpdateEditIcon(); });
  }
  Select(CurrentEntry());
}

QString TShellPathComboBox::CurrentEditText() const {
  int index = CurrentEntry();
  if (index < 0) return {};
  const TItemData& entry = *entries_[static_cast<size_t>(index)];
  // The desktop's row shows its name, but the edit shows its path. A virtual folder leaves the
  // edit empty.
  if (index == 0) return QString::fromStdString(PIDLToString(entry.PIDL.get()));
  return entry.Virtual ? QString() : itemText(index);
}

int TShellPathComboBox::EntryOfEditText() const {
  if (!isEditable()) return -1;
  QString text = lineEdit()->text();
  if (text.isEmpty()) return -1;
  for (int i = 0; i < EntryCount(); ++i) {
    if (QString::fromStdString(entries_[static_cast<size_t>(i)]->Name).compare(text, Qt::CaseInsensitive) == 0 ||
        itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
      return i;
    }
  }
  return -1;
}

void TShellPathComboBox::UpdateEditIcon() {
  if (!edit_icon_) return;
  int index = EntryOfEditText();
  edit_icon_->setIcon(index < 0 ? QIcon() : IconAt(entries_[static_cast<size_t>(index)]->ImageIndex));
}

bool TShellPathComboBox::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the edit puts the current folder's text back.
  if (isEditable() && watched == lineEdit() && event->type() == QEvent::FocusOut) {
    lineEdit()->setText(CurrentEditText());
  }
  return QComboBox::eventFilter(watched, event);
}

void TShellPathComboBox::SetShowVirtualFolders(bool on) {
  if (on == show_virtual_) return;
  show_virtual_ = on;
  // BuildBaseList frees the entry that current_ points into. Restoring the folder runs OnChange
  // again, unless it is the desktop, which is current by then.
  PidlPtr keep(ILClone(current_));
  BuildBaseList();
  if (keep) SetPIDL(keep.get());
}

bool TShellPathComboBox::EnterText(const std::string& text) {
  PidlPtr pidl;
  // Only text starting with a slash is taken as a path. Anything else must be the display name of
  // one of four special folders, and only while virtual folders are shown.
  if (!text.empty() && text[0] == '/') {
    if (ShellDirectoryExists(text)) pidl.reset(GetPIDLFromPath(text));
  } else if (show_virtual_) {
    for (int csidl : {kCsidlDesktop, kCsidlPersonal, kCsidlBitBucket, kCsidlDrives}) {
      PidlPtr special(SpecialFolderLocation(csidl));
      if (special && QString::fromStdString(GetPIDLDisplayName(special.get()))
                             .compare(QString::fromStdString(text), Qt::CaseInsensitive) == 0) {
        pidl = std::move(special);
        break;
      }
    }
  }
  if (!pidl) {
    QApplication::beep();
    return false;
  }
  // Naming the current folder only puts its text back in the edit; neither OnChange nor
  // OnPathSelected runs.
  if (current_ && ILIsEqual(pidl.get(), current_)) {
    Select(CurrentEntry());
    return true;
  }
  SetPIDL(pidl.get());
  if (OnPathSelected) OnPathSelected();
  return true;
}

void TShellPathComboBox::FileChange(std::uint32_t kinds, PCItemIDList pidl1, PCItemIDList) {
  if (!pidl1) return;
  if (kinds & (KindBit(kKindDriveAdded) | KindBit(kKindDriveAddedShell))) {
    PidlPtr parent(ILCloneParent(pidl1));
    for (int i = 0; i < EntryCount(); ++i) {
      if (!ILIsEqual(entries_[static_cast<size_t>(i)]->PIDL.get(), parent.get())) continue;
      int level = entries_[static_cast<size_t>(i)]->Level + 1;
      auto entry = std::make_unique<TItemData>();
      entry->PIDL.reset(ILClone(pidl1));
      entry->Name = GetPIDLDisplayName(pidl1);
      entry->Level = level;
      entry->Permanent = true;
      // The same key AddItem gives a volume under Computer, so the new row sorts among the
      // existing ones.
      entry->SortKey = "1" + PIDLToString(pidl1);
      entry->ImageIndex = GetPIDLIconIndex(pidl1, false);
      entry->SelectedIndex = GetPIDLIconIndex(pidl1, true);
      int at = i + 1;
      // Walks past smaller siblings and whatever is nested below them, and stops at a greater
      // sibling or at the end of the parent's rows. A new "1/mnt/b" passes "1/mnt/a" and its level
      // 3 rows and lands before "1/mnt/c".
      while (at < EntryCount() && entries_[static_cast<size_t>(at)]->Level >= level &&
             !(entries_[static_cast<size_t>(at)]->Level == level &&
               entries_[static_cast<size_t>(at)]->SortKey > entry->SortKey)) {
        ++at;
      }
      std::string text = EntryText(pidl1, entry->Name);
      InsertEntry(at, std::move(entry), text);
      break;
    }
  }
  if (kinds & (KindBit(kKindMediaInserted) | KindBit(kKindMediaRemoved))) {
    // A disc came or went: the drive's name and icon may have changed.
    for (int i = 0; i < EntryCount(); ++i) {
      TItemData& entry = *entries_[static_cast<size_t>(i)];
      if (!ILIsEqual(entry.PIDL.get(), pidl1)) continue;
      entry.Name = GetPIDLDisplayName(pidl1);
      entry.ImageIndex = GetPIDLIconIndex(pidl1, false);
      entry.SelectedIndex = GetPIDLIconIndex(pidl1, true);
      update();
    }
  }
  if (kinds & KindBit(kKindDriveRemoved)) {
    // Backwards again because rows are removed on the way; row 0, the desktop, is never a
    // candidate.
    for (int i = EntryCount() - 1; i > 0; --i) {
      if (ILIsEqual(entries_[static_cast<size_t>(i)]->PIDL.get(), pidl1)) RemoveEntry(i);
    }
  }
}

void TShellPathComboBox::showPopup() {
  // Runs before the list opens, so the receiver can still change the entries.
  if (OnDropDown) OnDropDown();
  QComboBox::showPopup();
}

void TShellPathComboBox::paintEvent(QPaintEvent* event) {
  if (isEditable()) {
    QComboBox::paintEvent(event);
    return;
  }
  // The closed box shows the current entry unindented, with its icon.
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // The style draws only the frame and arrow. Text and icon are drawn below from the entry, whose
  // name is shown here where the row's text would be a path.
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  int index = CurrentEntry();
  if (index < 0) return;
  const TItemData& entry = *entries_[static_cast<size_t>(index)];
  IconAt(entry.ImageIndex).paint(&painter, QRect(field.left() + 2, field.center().y() - 8, 16, 16));
  painter.drawText(field.adjusted(22, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdString(entry.Name));
}

}  // namespace quarno
