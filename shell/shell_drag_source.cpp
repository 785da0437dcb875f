/*
 * Serves both ends of a drag. On the way out, TShellDataObject renders its copied item lists on
 * request and TShellDropSource decides from the button state whether the drag goes on. On the way
 * in, an item's drop target is found by splitting its absolute list into parent folder and last
 * item, and the steps are passed to it through ForwardDropStep. GetDataObjectEffects matters on
 * both sides: it reads the item array back from a data object and asks the parent folder what the
 * items allow.
 */
#include "shell/shell_drag_source.hpp"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include "platform/base/tick_count.hpp"
#include "platform/ole/clipboard_formats.hpp"
#include "platform/ole/mime_mapping.hpp"
#include "shell/shell_pidl_manager.hpp"

namespace quarno {

using namespace ole;

std::uint16_t CF_IDLIST() {
  static const std::uint16_t format = RegisterClipboardFormat("Shell IDList Array");
  return format;
}

std::uint16_t CF_FILECONTENTS() {
  static const std::uint16_t format = RegisterClipboardFormat("FileContents");
  return format;
}

// parent_ and children_ point into the copies. parent_copy_ is declared before parent_, so it is
// ready when its pointer is taken; growing children_copies_ moves the owners but not the lists
// they own.
TShellDataObject::TShellDataObject(PCItemIDList parent, std::vector<PCItemIDList> children)
    : parent_copy_(ILClone(parent)), parent_(parent_copy_.get()) {
  for (PCItemIDList child : children) {
    children_copies_.emplace_back(ILClone(child));
    children_.push_back(children_copies_.back().get());
  }
  CF_FILECONTENTS();
  for (std::uint16_t format : {CF_IDLIST(), CF_HDROP, CF_TEXT}) {
    formats_.push_back({format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
  }
}

std::vector<std::string> TShellDataObject::Paths() const {
  std::vector<std::string> paths;
  for (PCItemIDList child : children_) {
    PidlPtr absolute(ShellPidlManager().ConcatPIDLs(parent_, child, "ShellDataObject: Paths"));
    std::string path = PIDLToString(absolute.get());
    if (!path.empty()) paths.push_back(path);
  }
  return paths;
}

HRESULT TShellDataObject::GetData(const FORMATETC& format, STGMEDIUM& medium) {
  HRESULT hr = QueryGetData(format);
  if (hr != S_OK) return hr;
  medium = STGMEDIUM();
  if (format.cfFormat == CF_IDLIST()) {
    medium = GlobalMedium(MakeIDListArray(parent_, children_));
  } else if (format.cfFormat == CF_HDROP) {
    medium = GlobalMedium(MakeFileDropBlock(Paths()));
  } else if (format.cfFormat == CF_TEXT) {
    std::string text;
    // Two items /a and /b give /a CR LF /b CR LF and a closing NUL, 9 bytes in all.
    for (const std::string& path : Paths()) text += path + "\r\n";
    GlobalMemory block(text.begin(), text.end());
    block.push_back(0);
    medium = GlobalMedium(std::move(block));
  } else {
    return DV_E_FORMATETC;
  }
  return medium.hGlobal ? S_OK : E_OUTOFMEMORY;
}

HRESULT TShellDataObject::QueryGetData(const FORMATETC& format) {
  if (format.dwAspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
  for (const FORMATETC& offered : formats_) {
    if (offered.cfFormat != format.cfFormat) continue;
    // The first entry with this format decides. tymed is a set of bits, so a caller that accepts
    // several media passes when one of them is global memory.
    return (offered.tymed & format.tymed) ? S_OK : DV_E_TYMED;
  }
  return DV_E_FORMATETC;
}

HRESULT TShellDataObject::EnumFormatEtc(std::uint32_t direction, std::shared_ptr<IEnumFORMATETC>& out) {
  if (direction != DATADIR_GET) {
    out.reset();
    return E_NOTIMPL;
  }
  out = std::make_shared<TShellEnumFormatEtc>(formats_);
  return S_OK;
}

TShellDropSource::TShellDropSource(int button)
    : mask_(button == 1 ? MK_RBUTTON : button == 2 ? MK_MBUTTON : MK_LBUTTON) {}

HRESULT TShellDropSource::QueryContinueDrag(bool escape_pressed, std::uint32_t key_state) {
  constexpr std::uint32_t kButtons = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON;
  if (escape_pressed) return DRAGDROP_S_CANCEL;
  // In a right-button drag, the right button alone goes on, right plus left cancels, and letting
  // the right button up drops, even if another button is down.
  if (key_state & mask_) {
    // Another button pressed while ours is held cancels the drag.
    return (key_state & kButtons) != mask_ ? DRAGDROP_S_CANCEL : S_OK;
  }
  return DRAGDROP_S_DROP;
}

PItemIDList ConcatIDLists(PCItemIDList pidl1, PCItemIDList pidl2) {
  return ShellPidlManager().ConcatPIDLs(pidl1, pidl2, "ShellDragDrop: ConcatIDLists");
}

void SplitIDList(PCItemIDList pidl, PidlPtr& parent, PidlPtr& last) {
  parent.reset(ILCloneParent(pidl));
  last.reset(pidl ? ILCloneFirst(ILFindLastID(pidl)) : nullptr);
}

bool BindFolder(PCItemIDList pidl, ShellFolderPtr& folder) {
  folder = ILIsEmpty(pidl) ? ShellFolder::Desktop() : ShellFolder::Bind(pidl);
  return folder != nullptr;
}

std::shared_ptr<IDropTarget> GetDropTargetOfPIDL(PCItemIDList pidl) {
  if (ILIsEmpty(pidl)) return nullptr;
  PidlPtr parent, last;
  SplitIDList(pidl, parent, last);
  ShellFolderPtr folder;
  if (!BindFolder(parent.get(), folder)) return nullptr;
  return folder->GetDropTarget(last.get());
}

std::shared_ptr<IDropTarget> GetDesktopDropTarget() {
  // Going through the path gives the list of the desktop's directory; an empty list would get no
  // target from GetDropTargetOfPIDL.
  PidlPtr desktop(IDListFromPath(PIDLToString(PidlPtr(SpecialFolderLocation(kCsidlDesktop)).get())));
  return GetDropTargetOfPIDL(desktop.get());
}

std::uint32_t ForwardDropStep(const std::shared_ptr<IDropTarget>& target, const std::shared_ptr<IDataObject>& data,
                              DropStage stage, std::uint32_t keys, POINTL point, std::uint32_t allowed) {
  if (!target || !data) return DROPEFFECT_NONE;
  if (stage == DropStage::kDrop) allowed &= GetDataObjectEffects(data);
  // effect goes in as what is allowed and comes back as the target's choice, so it is set afresh
  // before each call. A step that gets past the entry ends with a leave or a drop, so no entry
  // stays open from one step to the next.
  std::uint32_t effect = allowed;
  if (target->DragEnter(data, keys, point, effect) != S_OK) return DROPEFFECT_NONE;
  if (stage != DropStage::kEnter) {
    effect = allowed;
    target->DragOver(keys, point, effect);
  }
  if (stage == DropStage::kDrop) {
    effect = allowed;
    if (target->Drop(data, keys, point, effect) != S_OK) effect = DROPEFFECT_NONE;
  } else {
    target->DragLeave();
  }
  return effect;
}

std::shared_ptr<IDropTarget> GetFolderDropTarget(PCItemIDList absolute) {
  return IsDesktopPIDL(absolute) ? GetDesktopDropTarget() : GetDropTargetOfPIDL(absolute);
}

std::uint32_t GetDataObjectEffects(const std::shared_ptr<IDataObject>& data) {
  constexpr std::uint32_t kAll = SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK;
  if (!data) return kAll;
  FORMATETC format{CF_IDLIST(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium;
  if (data->GetData(format, medium) != S_OK || !medium.hGlobal) return kAll;
  PidlPtr parent;
  std::vector<PidlPtr> children;
  bool read = ParseIDListArray(medium.hGlobal->data(), medium.hGlobal->size(), parent, children);
  // The parsed lists own their memory, so the medium can go before the folder is asked about them.
  ReleaseStgMedium(medium);
  ShellFolderPtr folder;
  if (!read || !BindFolder(parent.get(), folder)) return kAll;
  std::vector<PCItemIDList> items;
  for (const PidlPtr& child : children) items.push_back(child.get());
  std::uint32_t mask = kAll;
  if (!folder->GetAttributesOf(items, mask)) return kAll;
  return mask & kAll;
}

bool AutoScrollWindow(QAbstractScrollArea& view, QPoint screen_point, std::uint32_t& last_time,
                      std::uint32_t now) {
  QPoint at = view.viewport()->mapFromGlobal(screen_point);
  QRect area = view.viewport()->rect();
  // The first call, with last_time 0, just starts the clock. The unsigned difference also holds
  // when the tick count wraps: from 0xFFFFFFF0 to 0x20 is 48 ms, enough to scroll.
  if (last_time == 0 || now - last_time <= 30) {
    if (last_time == 0) last_time = now;
    return false;
  }
  bool scrolled = false;
  auto step = [&](QScrollBar* bar, int direction) {
    // A bar without range has nothing to move and does not count as a scroll.
    if (bar->maximum() - bar->minimum() <= 0) return;
    bar->triggerAction(direction < 0 ? QAbstractSlider::SliderSingleStepSub
                                     : QAbstractSlider::SliderSingleStepAdd);
    scrolled = true;
  };
  // The edge zones are 26 pixels wide at the sides and 20 high at top and bottom; in a corner both
  // bars move one step.
  if (at.x() < area.left() + 26) step(view.horizontalScrollBar(), -1);
  else if (at.x() > area.right() - 26) step(view.horizontalScrollBar(), 1);
  if (at.y() < area.top() + 20) step(view.verticalScrollBar(), -1);
  else if (at.y() > area.bottom() - 20) step(view.verticalScrollBar(), 1);
  // Set even when the point is in the middle, so the next check waits more than 30 ms again.
  last_time = now;
  return scrolled;
}

bool AutoScrollWindow(QAbstractScrollArea& view, QPoint screen_point, std::uint32_t& last_time) {
  return AutoScrollWindow(view, screen_point, last_time, GetTickCount());
}

}  // namespace quarno
