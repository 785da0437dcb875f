// How the shell views drag their own items out: a data object offering the
// items as an item-identifier array, a file-drop list and text; a drop source
// that follows the one mouse button the drag began with; and the helpers both
// views use when items are dropped on them (a folder's drop target, the rights
// all dragged items share, auto-scrolling).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QPoint>

#include "platform/ole/format_enumerator.hpp"
#include "platform/ole/ole_interfaces.hpp"
#include "platform/shellns/item_id_list.hpp"
#include "shell/shell_utils.hpp"

class QAbstractScrollArea;

namespace quarno {

// The registered formats of the shell views.
std::uint16_t CF_IDLIST();        // "Shell IDList Array"
std::uint16_t CF_FILECONTENTS();  // "FileContents": registered, not offered

using TShellEnumFormatEtc = ole::FormatEnumerator;

class TShellDataObject : public ole::IDataObject {
 public:
  // The children are lists relative to the parent. Both are copied: a drop may
  // read the data after the view that made the drag has let its items go (a
  // file moved into a folder of the same list refreshes it).
  TShellDataObject(PCItemIDList parent, std::vector<PCItemIDList> children);

  ole::HRESULT GetData(const ole::FORMATETC& format, ole::STGMEDIUM& medium) override;
  ole::HRESULT QueryGetData(const ole::FORMATETC& format) override;
  ole::HRESULT EnumFormatEtc(std::uint32_t direction, std::shared_ptr<ole::IEnumFORMATETC>& out) override;
  ole::HRESULT GetCanonicalFormatEtc(const ole::FORMATETC&, ole::FORMATETC& out) override {
    out.ptd = nullptr;
    return ole::E_NOTIMPL;
  }

  // The file-system paths of the items, in order; items without one are left out.
  std::vector<std::string> Paths() const;

 private:
  PidlPtr parent_copy_;
  std::vector<PidlPtr> children_copies_;
  PCItemIDList parent_;
  std::vector<PCItemIDList> children_;
  std::vector<ole::FORMATETC> formats_;
};

class TShellDropSource : public ole::IDropSource {
 public:
  // 0 left, 1 right, 2 middle.
  explicit TShellDropSource(int button);
  ole::HRESULT QueryContinueDrag(bool escape_pressed, std::uint32_t key_state) override;
  ole::HRESULT GiveFeedback(std::uint32_t) override { return ole::DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  std::uint32_t mask_;
};

PItemIDList ConcatIDLists(PCItemIDList pidl1, PCItemIDList pidl2);
void SplitIDList(PCItemIDList pidl, PidlPtr& parent, PidlPtr& last);
// The desktop for a null or empty list; else the folder the list names.
bool BindFolder(PCItemIDList pidl, ShellFolderPtr& folder);
// The drop target of the item an absolute list names (a folder).
std::shared_ptr<ole::IDropTarget> GetDropTargetOfPIDL(PCItemIDList pidl);
std::shared_ptr<ole::IDropTarget> GetDesktopDropTarget();
// The copy/move/link rights (1, 2, 4) every dragged item has; 7 when the data
// offers no item array or it cannot be read.
std::uint32_t GetDataObjectEffects(const std::shared_ptr<ole::IDataObject>& data);
// One step of a drag over an item, handed to the item's own drop target:
// enter, then over (after entry), then leave, or on a drop the drop itself
// with the rights all dragged items share. Gives the effect (none without a
// target).
enum class DropStage { kEnter, kOver, kDrop };
std::uint32_t ForwardDropStep(const std::shared_ptr<ole::IDropTarget>& target,
                              const std::shared_ptr<ole::IDataObject>& data, DropStage stage, std::uint32_t keys,
                              ole::POINTL point, std::uint32_t allowed);
// The drop target of a folder shown whole (the desktop's own folder for the
// desktop).
std::shared_ptr<ole::IDropTarget> GetFolderDropTarget(PCItemIDList absolute);

// Scrolls a view one line when the point (in screen coordinates) is near an
// edge and more than 30 ms passed since `last_time` (0: not yet). True when it
// scrolled; `last_time` becomes `now`.
bool AutoScrollWindow(QAbstractScrollArea& view, QPoint screen_point, std::uint32_t& last_time,
                      std::uint32_t now);
bool AutoScrollWindow(QAbstractScrollArea& view, QPoint screen_point, std::uint32_t& last_time);

}  // namespace quarno
