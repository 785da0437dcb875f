// A drop-down that shows where a shell view stands: the desktop, Computer
// with its volumes, the desktop's other folders, and, while a folder is
// current, the chain of folders down to it, each indented by its depth and
// drawn with its icon. In address style a path or a special folder's name
// can be typed. It follows volumes coming and going.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QComboBox>

#include "platform/shellns/item_id_list.hpp"
#include "shell/shell_file_notifier.hpp"

namespace quarno {

enum TShellPathComboBoxStyle { psNormal, psAddress };

class TShellPathComboBox : public QComboBox {
  Q_OBJECT

 public:
  struct TItemData {
    std::string Name;
    std::string SortKey;
    int Level = 0;
    bool Permanent = false;
    bool Virtual = false;
    int ImageIndex = -1;
    int SelectedIndex = -1;
    PidlPtr PIDL;
    PCItemIDList RelativePIDL() const { return ILFindLastID(PIDL.get()); }
  };

  explicit TShellPathComboBox(QWidget* parent = nullptr);
  ~TShellPathComboBox() override;

  // Makes a folder current (the caller keeps its list).
  void SetPIDL(PCItemIDList pidl);
  PCItemIDList PIDL() const { return current_; }
  // The list of a path parsed from the desktop; null on failure.
  static PItemIDList GetPIDLFromPath(const std::string& path);
  void FileChange(std::uint32_t kinds, PCItemIDList pidl1, PCItemIDList pidl2);

  TShellPathComboBoxStyle Style() const { return style_; }
  void SetStyle(TShellPathComboBoxStyle style);
  bool ShowVirtualFolders() const { return show_virtual_; }
  void SetShowVirtualFolders(bool on);
  // Decodes typed text as Enter does in address style; false (with a beep)
  // when it names nothing.
  bool EnterText(const std::string& text);

  // The entry whose name or text is the edit text (ignoring case), whose icon
  // the address edit shows; -1 when none.
  int EntryOfEditText() const;

  int EntryCount() const { return static_cast<int>(entries_.size()); }
  const TItemData& Entry(int index) const { return *entries_[static_cast<size_t>(index)]; }
  int CurrentEntry() const;

  std::function<void()> OnChange;
  std::function<void()> OnDropDown;
  std::function<void()> OnPathSelected;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showPopup() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildBaseList();
  void AddItem(PItemIDList pidl, int level, bool only_file_system);
  void InsertEntry(int index, std::unique_ptr<TItemData> entry, const std::string& text);
  void RemoveEntry(int index);
  void SortRange(int first, int last);
  void Select(int index);
  void UpdateEditIcon();
  // The text the edit shows for the current entry.
  QString CurrentEditText() const;

  std::vector<std::unique_ptr<TItemData>> entries_;
  PCItemIDList current_ = nullptr;
  TShellFileNotifier* notifier_;
  TShellPathComboBoxStyle style_ = psNormal;
  bool show_virtual_ = true;
  bool building_ = false;
  class QAction* edit_icon_ = nullptr;
};

}  // namespace quarno
