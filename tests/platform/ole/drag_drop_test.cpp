/*
 * Checks how drags, drops and the clipboard pass a file list between the OLE-style interfaces and
 * Qt. Outgoing drags run through a replaceable drag backend, so the tests choose the action a
 * receiver answers with and then look at the result, the effect and the text/uri-list data.
 * Incoming drags are Qt events sent straight to a widget, whose registered target records the
 * calls it gets. A fetch counter in the offered object shows when the file list was really asked
 * for. The drag backend and the clipboard outlast a single call, so tests that set them put them
 * back at the end.
 */
#include "platform/ole/drag_drop.hpp"

#include <gtest/gtest.h>

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QPointer>
#include <QWidget>

#include "platform/ole/clipboard.hpp"
#include "platform/ole/format_enumerator.hpp"
#include "platform/ole/mime_mapping.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/scripted_drag.hpp"

namespace quarno::ole {
namespace {

// Offers a list of files and counts how often they are asked for.
class FilesObject : public IDataObject {
 public:
  explicit FilesObject(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  HRESULT GetData(const FORMATETC& format, STGMEDIUM& medium) override {
    HRESULT hr = QueryGetData(format);
    if (hr != S_OK) return hr;
    // Counted only after the format is accepted, so a refused request does not show up as a fetch.
    ++fetches;
    medium = GlobalMedium(MakeFileDropBlock(paths_));
    return S_OK;
  }
  HRESULT QueryGetData(const FORMATETC& format) override {
    // Only cfFormat is compared; the other fields of the request play no part.
    return format.cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC;
  }
  HRESULT EnumFormatEtc(std::uint32_t, std::shared_ptr<IEnumFORMATETC>& out) override {
    out = std::make_shared<FormatEnumerator>(std::vector<FORMATETC>{{CF_HDROP}});
    return S_OK;
  }
  int fetches = 0;

 private:
  std::vector<std::string> paths_;
};

// Keeps the drag going while the left button is held and drops once it is released; escape is
// tested first, so it cancels even with the button up.
class LeftButtonSource : public IDropSource {
 public:
  HRESULT QueryContinueDrag(bool escape, std::uint32_t keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(std::uint32_t) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

TEST(DoDragDrop, FetchesLazilyOnceAndTrustsOnlyOfferedActions) {
  auto data = std::make_shared<FilesObject>(std::vector<std::string>{"/x/a b", "/x/c"});
  auto source = std::make_shared<LeftButtonSource>();
  testing::ScriptedDrag backend;
  // 99 is an effect no check expects, so the values compared below must have been written by the
  // call.
  std::uint32_t effect = 99;
  EXPECT_EQ(DoDragDrop(data, source, DROPEFFECT_COPY, effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(backend.allowed, Qt::DropActions(Qt::CopyAction));
  EXPECT_EQ(backend.formats, QStringList{"text/uri-list"});
  // The space in "/x/a b" becomes %20, and each path, the last one too, ends with CRLF.
  EXPECT_EQ(backend.list, "file:///x/a%20b\r\nfile:///x/c\r\n");
  EXPECT_EQ(data->fetches, 1);

  // A move that was never offered, or no drop at all, is no drop.
  for (Qt::DropAction action : {Qt::MoveAction, Qt::IgnoreAction}) {
    // Only a copy is offered, so an answer of move must come back as cancelled with no effect, or
    // a source could remove files it never agreed to give up.
    backend.answer = action;
    EXPECT_EQ(DoDragDrop(data, source, DROPEFFECT_COPY, effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
  }
  EXPECT_EQ(DoDragDrop(nullptr, source, DROPEFFECT_COPY, effect), E_INVALIDARG);
}

// A toolkit that keeps the drag after exec, as Qt does on X11 for receivers
// that read only once the drop message has come.
class KeptDrag : public DragBackend {
 public:
  Qt::DropAction Exec(QDrag& drag, Qt::DropActions) override {
    kept = &drag;
    return answer;
  }
  bool KeepsDrag() const override { return true; }
  Qt::DropAction answer = Qt::CopyAction;
  // Turns null by itself when the drag is deleted, so a non-null value after DoDragDrop proves the
  // drag was left alive.
  QPointer<QDrag> kept;
};

TEST(DoDragDrop, LateReadersGetTheDroppedDataButNotTheDataObject) {
  KeptDrag backend;
  DragBackend* previous = SetDragBackend(&backend);
  auto source = std::make_shared<LeftButtonSource>();
  struct Case {
    Qt::DropAction answer;
    std::string list;  // what a receiver reads once the drag is over
    int fetches;
  };
  // A cancelled drag fetches nothing: the owner does its work (extracts
  // files) only for a drop.
  for (const Case& c : {Case{Qt::CopyAction, "file:///x/a%20b\r\n", 1}, Case{Qt::IgnoreAction, "", 0}}) {
    auto data = std::make_shared<FilesObject>(std::vector<std::string>{"/x/a b"});
    backend.answer = c.answer;
    std::uint32_t effect = 0;
    DoDragDrop(data, source, DROPEFFECT_COPY, effect);
    ASSERT_TRUE(backend.kept);
    // The owner's state behind the data object may be gone by then.
    EXPECT_EQ(data.use_count(), 1);
    EXPECT_EQ(backend.kept->mimeData()->data("text/uri-list").toStdString(), c.list);
    EXPECT_EQ(data->fetches, c.fetches);
    // The drag outlived DoDragDrop, so the test deletes it before the next case.
    delete backend.kept;
  }
  // This backend lives on the test's stack, so the earlier one goes back in before it is
  // destroyed.
  SetDragBackend(previous);
}

class RecordingTarget : public IDropTarget {
 public:
  HRESULT DragEnter(const std::shared_ptr<IDataObject>& data, std::uint32_t keys, POINTL, std::uint32_t& effect) override {
    calls.push_back("enter");
    entered = data;
    this->keys = keys;
    // The effect follows the keys on entry: copy with Control held, otherwise move. DragOver and
    // Drop answer copy whatever the keys are.
    effect = (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    return S_OK;
  }
  HRESULT DragOver(std::uint32_t, POINTL, std::uint32_t& effect) override {
    calls.push_back("over");
    effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragLeave() override {
    calls.push_back("leave");
    return S_OK;
  }
  HRESULT Drop(const std::shared_ptr<IDataObject>& data, std::uint32_t, POINTL, std::uint32_t& effect) override {
    calls.push_back("drop");
    FORMATETC format{CF_HDROP};
    STGMEDIUM medium;
    // The medium is read only after a successful fetch; otherwise the dropped list keeps its
    // earlier content.
    if (data->GetData(format, medium) == S_OK) {
      ParseFileDropBlock(medium.hGlobal->data(), medium.hGlobal->size(), dropped);
    }
    effect = DROPEFFECT_COPY;
    return S_OK;
  }
  std::vector<std::string> calls;
  std::shared_ptr<IDataObject> entered;
  std::uint32_t keys = 0;
  std::vector<std::string> dropped;
};

TEST(RegisterDragDrop, SyntheticDragEventsReachTheTarget) {
  QWidget widget;
  auto target = std::make_shared<RecordingTarget>();
  ASSERT_EQ(RegisterDragDrop(&widget, target), S_OK);
  EXPECT_TRUE(widget.acceptDrops());
  QMimeData mime;
  mime.setData("text/uri-list", "file:///home/u/one%20two\r\nfile:///home/u/three\r\n");
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::ControlModifier);
  QCoreApplication::sendEvent(&widget, &enter);
  EXPECT_TRUE(enter.isAccepted());
  // Both copy and move are offered, so the copy comes from the target's answer to the Control key.
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  EXPECT_EQ(target->keys, MK_LBUTTON | MK_CONTROL);
  QDropEvent drop(QPointF(6, 6), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &drop);
  EXPECT_EQ(target->calls, (std::vector<std::string>{"enter", "drop"}));
  EXPECT_EQ(target->dropped, (std::vector<std::string>{"/home/u/one two", "/home/u/three"}));

  // A move offered nowhere takes no action; the widget still hears the rest
  // of the drag (the pointer may go on to a part of it that takes the drop),
  // and the moves take no action either.
  QDragEnterEvent link_only(QPoint(5, 5), Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // Without Control the target answers move, which shares nothing with the offered link, so the
  // action ends as ignore.
  QCoreApplication::sendEvent(&widget, &link_only);
  EXPECT_EQ(link_only.dropAction(), Qt::IgnoreAction);
  QDragMoveEvent link_move(QPoint(7, 7), Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &link_move);
  // Here the target answers copy, which the link-only offer does not contain either.
  EXPECT_FALSE(link_move.isAccepted());
  EXPECT_EQ(target->calls.back(), "over");
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(&widget, &leave);
  EXPECT_EQ(target->calls.back(), "leave");

  ASSERT_EQ(RevokeDragDrop(&widget), S_OK);
  EXPECT_FALSE(widget.acceptDrops());
  // A second revoke finds no registration and reports S_FALSE instead of failing.
  EXPECT_EQ(RevokeDragDrop(&widget), S_FALSE);
}

TEST(Clipboard, OwnObjectsComeBackAndFlushKeepsTheData) {
  auto data = std::make_shared<FilesObject>(std::vector<std::string>{"/clip/a"});
  ASSERT_EQ(OleSetClipboard(data), S_OK);
  EXPECT_TRUE(OleIsCurrentClipboard(data));
  // While the object is current, the very same pointer comes back, not a wrapper around it.
  EXPECT_EQ(OleGetClipboard(), data);
  ASSERT_EQ(OleFlushClipboard(), S_OK);
  // After the flush the clipboard no longer counts as holding this object, yet the paths must
  // still be readable through whatever OleGetClipboard returns.
  EXPECT_FALSE(OleIsCurrentClipboard(data));
  std::shared_ptr<IDataObject> now = OleGetClipboard();
  ASSERT_TRUE(now);
  FORMATETC format{CF_HDROP};
  STGMEDIUM medium;
  ASSERT_EQ(now->GetData(format, medium), S_OK);
  std::vector<std::string> paths;
  ASSERT_TRUE(ParseFileDropBlock(medium.hGlobal->data(), medium.hGlobal->size(), paths));
  EXPECT_EQ(paths, std::vector<std::string>{"/clip/a"});
  OleSetClipboard(nullptr);
}

}  // namespace
}  // namespace quarno::ole
