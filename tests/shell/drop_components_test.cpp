/*
 * Exercises a drag source, a drop target and a drag-start detector inside one process, with
 * synthetic input. The source tests call the data object and drop source methods directly, or run
 * a whole drag whose target side is a scripted answer. The target tests send Qt enter, move, drop
 * and leave events to a registered widget, an enter coming before the moves or the drop. Callbacks
 * append to local lists or fill fixture fields, and the assertions compare those with what the
 * call returned.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include "platform/ole/clipboard.hpp"
#include "platform/ole/clipboard_formats.hpp"
#include "platform/ole/mime_mapping.hpp"
#include "platform/shellns/file_list_data_object.hpp"
#include "shell/detect_drag_start.hpp"
#include "shell/drop_file_source.hpp"
#include "shell/drop_file_target.hpp"
#include "tests/support/qt_test_app.hpp"
#include "tests/support/scripted_drag.hpp"
#include "tests/support/shell_sandbox.hpp"

namespace quarno {
namespace {

using testing::ShellSandbox;

// Takes one format at a time until Next stops answering S_OK. A refused direction gives an empty
// list, so a comparison with the expected names fails plainly and no null enumerator is used.
// CF_HDROP is a predefined number and has no registered name, so it is spelled out by hand.
std::vector<std::string> FormatNames(ole::IDataObject& data, std::uint32_t direction) {
  std::shared_ptr<ole::IEnumFORMATETC> formats;
  std::vector<std::string> names;
  if (data.EnumFormatEtc(direction, formats) != ole::S_OK) return names;
  ole::FORMATETC f;
  std::uint32_t got = 0;
  while (formats->Next(1, &f, &got) == ole::S_OK && got == 1) {
    names.push_back(f.cfFormat == ole::CF_HDROP ? "CF_HDROP" : ole::GetClipboardFormatName(f.cfFormat));
  }
  return names;
}

// The reverse of FormatNames. Registering a name again yields the number it already has, so the
// request matches the format the source registered under that name. It asks for global memory
// only, because the tests look straight into hGlobal.
ole::FORMATETC Request(const std::string& name) {
  ole::FORMATETC f;
  f.cfFormat = name == "CF_HDROP" ? ole::CF_HDROP : ole::RegisterClipboardFormat(name);
  f.tymed = ole::TYMED_HGLOBAL;
  return f;
}

TEST(DropFileSource, OffersItsFormatsInOrderAndKeepsWhatATargetSets) {
  auto source = std::make_shared<TDropFileSource>();
  EXPECT_EQ(FormatNames(*source, ole::DATADIR_GET),
            (std::vector<std::string>{"InShellDragLoop", "Preferred DropEffect", "CF_HDROP", "Shell IDList Array",
                                      "FileNameW", "FileName", "FileNameMapW", "FileNameMap"}));
  // The set direction lists what a target may write back to the source, and shares no entry with
  // the get direction above.
  EXPECT_EQ(FormatNames(*source, ole::DATADIR_SET),
            (std::vector<std::string>{"Logical Performed DropEffect", "TargetCLSID", "Paste Succeeded",
                                      "Performed DropEffect"}));
  // Nothing to offer yet: no file name comes out.
  ole::STGMEDIUM medium;
  EXPECT_NE(source->GetData(Request("FileName"), medium), ole::S_OK);
  source->SetFiles({"/tmp/one", "/tmp/two"});
  ASSERT_EQ(source->GetData(Request("FileName"), medium), ole::S_OK);
  // The length 9 is given because the block includes its end: "/tmp/one" is 8 characters plus one
  // NUL. FileName carries just the first of the two files, while CF_HDROP below carries both.
  EXPECT_EQ(std::string(medium.hGlobal->begin(), medium.hGlobal->end()), std::string("/tmp/one\0", 9));
  ASSERT_EQ(source->GetData(Request("CF_HDROP"), medium), ole::S_OK);
  std::vector<std::string> files;
  ASSERT_TRUE(ole::ParseFileDropBlock(medium.hGlobal->data(), medium.hGlobal->size(), files));
  EXPECT_EQ(files, source->Files());

  // A feedback value the target sets is read back by the source.
  ole::STGMEDIUM moved = ole::GlobalMedium({2, 0, 0, 0});
  // The effect travels as four bytes, lowest first, so {2, 0, 0, 0} is 2, the value of
  // DROPEFFECT_MOVE.
  EXPECT_EQ(source->SetData(Request("Performed DropEffect"), moved, true), ole::S_OK);
  EXPECT_EQ(source->ReadPerformedEffect(), ole::DROPEFFECT_MOVE);
  // A format nobody knows is kept as it came and handed back.
  ole::STGMEDIUM odd = ole::GlobalMedium({9, 8, 7});
  EXPECT_EQ(source->SetData(Request("Some Private Format"), odd, true), ole::S_OK);
  ASSERT_EQ(source->GetData(Request("Some Private Format"), medium), ole::S_OK);
  EXPECT_EQ(*medium.hGlobal, (ole::GlobalMemory{9, 8, 7}));
}

TEST(DropFileSource, PreparesTheFilesWhenTheTargetTakesThemThenReportsTheResult) {
  ShellSandbox box;
  testing::ScriptedDrag drag;
  auto source = std::make_shared<TDropFileSource>();
  std::string member = box.Root() + "/vol/member.txt";
  // The member file has not been written at this point. It appears when OnDrop runs, so the source
  // must accept names of files that do not exist until the target takes them.
  source->SetFiles({member});
  std::vector<std::string> events;
  source->OnDrop = [&](TDragType type, bool&) {
    events.push_back("drop " + std::to_string(type));
    box.Write("/vol/member.txt", "extracted");  // as the main window extracts
  };
  source->OnAfterDrop = [&](TDragResult result, bool optimized) {
    events.push_back("after " + std::to_string(result) + (optimized ? " optimized" : ""));
  };
  drag.answer = Qt::CopyAction;
  EXPECT_EQ(source->RunDrag(), drCopied);
  // DragTypes was left at its default, and the drag offers copy alone. The later part of this test
  // relies on that default too.
  EXPECT_EQ(drag.allowed, Qt::DropActions(Qt::CopyAction));
  EXPECT_NE(drag.list.find("member.txt"), std::string::npos);
  // The enumerators are logged as numbers, so the list also fixes the order: OnDrop first, then
  // OnAfterDrop with the result that RunDrag returned.
  EXPECT_EQ(events, (std::vector<std::string>{"drop 0", "after 0"}));
  EXPECT_EQ(ShellSandbox::Read(member), "extracted");

  // A refusal in OnDrop hands nothing out and cancels.
  events.clear();
  source->OnDrop = [&](TDragType, bool& go_on) {
    events.push_back("refused");
    go_on = false;
  };
  // The scripted answer is still a copy, so the cancelled result can come only from go_on being
  // set to false.
  EXPECT_EQ(source->RunDrag(), drCancelled);
  EXPECT_TRUE(drag.list.empty());
  EXPECT_EQ(events, (std::vector<std::string>{"refused", "after 3"}));

  // Released over a target that showed an effect the source does not allow:
  // cancelled, and OnDrop never runs.
  events.clear();
  // GiveFeedback tells the source which effect the target shows. A key state of 0 then means the
  // button was let go, and since move is not among the allowed types the release becomes a cancel.
  // OnDrop is still the refusing handler, which would have logged "refused" had it run.
  source->GiveFeedback(ole::DROPEFFECT_MOVE);
  EXPECT_EQ(source->QueryContinueDrag(false, 0), ole::DRAGDROP_S_CANCEL);
  EXPECT_TRUE(events.empty());
  // A held left button keeps the drag going, and Escape ends it even while that button is down.
  EXPECT_EQ(source->QueryContinueDrag(false, ole::MK_LBUTTON), ole::S_OK);
  EXPECT_EQ(source->QueryContinueDrag(true, ole::MK_LBUTTON), ole::DRAGDROP_S_CANCEL);
}

TEST(DropFileSource, AsynchronousTransfersReportWhenTheyEnd) {
  TDropFileSource source;
  std::vector<std::pair<TDragResult, bool>> after;
  source.OnAfterDrop = [&](TDragResult result, bool optimized) { after.emplace_back(result, optimized); };
  bool async = true;
  EXPECT_EQ(source.SetAsyncMode(true), ole::E_NOTIMPL);  // not allowed
  EXPECT_EQ(source.StartOperation(), ole::E_NOTIMPL);
  EXPECT_EQ(source.EndOperation(ole::S_OK, ole::DROPEFFECT_COPY), ole::E_FAIL);  // none started
  // The permission has to come before the mode: the same SetAsyncMode call was turned down above
  // while this flag was off.
  source.AllowAsyncTransfer = true;
  source.DragTypes = DragTypeBit(dtCopy) | DragTypeBit(dtMove);
  ASSERT_EQ(source.SetAsyncMode(true), ole::S_OK);
  source.GetAsyncMode(async);
  EXPECT_TRUE(async);
  ASSERT_EQ(source.StartOperation(), ole::S_OK);
  bool in_operation = false;
  source.InOperation(in_operation);
  EXPECT_TRUE(in_operation);
  // The target moved the files and says so: not optimized, the source
  // deletes what it offered.
  source.WritePerformedEffect(ole::DROPEFFECT_MOVE);
  EXPECT_EQ(source.EndOperation(ole::S_OK, ole::DROPEFFECT_MOVE), ole::S_OK);
  source.InOperation(in_operation);
  EXPECT_FALSE(in_operation);
  // A second operation can start once the first has ended. It ends with a failure code, which
  // gives drUnknown although the effect passed along says copy. EndOperation itself still returns
  // S_OK, as the failure belongs to the transfer and not to the call.
  ASSERT_EQ(source.StartOperation(), ole::S_OK);
  EXPECT_EQ(source.EndOperation(ole::E_FAIL, ole::DROPEFFECT_COPY), ole::S_OK);
  EXPECT_EQ(after, (std::vector<std::pair<TDragResult, bool>>{{drMoved, false}, {drUnknown, true}}));
}

TEST(DropFileSource, DragPictureFollowsItsImageList) {
  TImageList images;
  TDropFileSource source;
  source.SetShowImage(true);
  // Switching the picture on without an image list has no effect, so the request is made again
  // once the list is set.
  EXPECT_FALSE(source.ShowImage());  // no list yet
  QImage picture(16, 16, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  images.Add(picture);
  images.Add(picture);
  source.SetImages(&images);
  source.SetShowImage(true);
  EXPECT_TRUE(source.ShowImage());
  // Two pictures were added, so 0 and 1 are the valid indexes.
  source.SetImageIndex(1);
  EXPECT_EQ(source.ImageIndex(), 1);
  source.SetImageIndex(5);  // past the list: ignored
  EXPECT_EQ(source.ImageIndex(), 1);
  // A negative index is not ignored like one past the end: it resets the index to 0 and switches
  // the picture off.
  source.SetImageIndex(-1);
  EXPECT_EQ(source.ImageIndex(), 0);
  EXPECT_FALSE(source.ShowImage());
}

// Wires a target to a plain widget and records what its drop handler sees. The handler copies the
// file names out, since the target holds them only while OnDrop runs. It also keeps the effect it
// was given, which can differ from the action reported back to the source.
class DropFileTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    widget_.resize(200, 200);
    target_.Register(&widget_);
    target_.OnDrop = [this](std::uint32_t, QPoint, std::uint32_t& effect) {
      dropped_ = target_.Files();
      effect_ = effect;
    };
  }
  // Enter and drop with the given keys; the drop event's action.
  Qt::DropAction DragAndDrop(const std::vector<std::string>& paths, Qt::DropActions offered,
                             Qt::KeyboardModifiers keys) {
    // Both events keep only a pointer to the mime data, so it has to outlive them. sendEvent
    // delivers at once, which lets the drop's action be read right afterwards. The drop is sent
    // even after a refused enter, and a drop that is not accepted counts as IgnoreAction.
    QMimeData mime;
    mime.setData("text/uri-list", QByteArray::fromStdString(ole::UriListFromPaths(paths)));
    QDragEnterEvent enter(QPoint(50, 50), offered, &mime, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(&widget_, &enter);
    QDropEvent drop(QPointF(50, 50), offered, &mime, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(&widget_, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
  }

  // Members are destroyed in reverse order, so the target goes away while the widget it is
  // registered on still exists.
  QWidget widget_;
  TDropFileTarget target_;
  std::vector<std::string> dropped_;
  std::uint32_t effect_ = 0;
};

TEST_F(DropFileTargetTest, ChoosesTheEffectFromItsDragTypesAndTheKeys) {
  struct Case {
    const char* what;
    TDragTypes types;
    Qt::DropActions offered;
    Qt::KeyboardModifiers keys;
    Qt::DropAction expected;
  };
  // Ctrl+Shift asks for a link. With copy as the only type it falls back to copy, and with link
  // among both the types and the offer it gives a link. The last case has no effect in common,
  // copy against move, so the drop is refused.
  const Case cases[] = {
      {"copy only, no keys", DragTypeBit(dtCopy), Qt::CopyAction | Qt::MoveAction, Qt::NoModifier, Qt::CopyAction},
      {"copy only, Ctrl+Shift", DragTypeBit(dtCopy), Qt::CopyAction | Qt::LinkAction,
       Qt::ControlModifier | Qt::ShiftModifier, Qt::CopyAction},
      {"copy and link, Ctrl+Shift", DragTypeBit(dtCopy) | DragTypeBit(dtLink), Qt::CopyAction | Qt::LinkAction,
       Qt::ControlModifier | Qt::ShiftModifier, Qt::LinkAction},
      {"move only offered", DragTypeBit(dtCopy), Qt::MoveAction, Qt::NoModifier, Qt::IgnoreAction},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A refused drop never calls the handler, so without this the files of the case before would
    // still be here. The space in "/tmp/a b" checks that a name survives the trip through the URI
    // list.
    dropped_.clear();
    target_.DragTypes = c.types;
    EXPECT_EQ(DragAndDrop({"/tmp/a b", "/tmp/c"}, c.offered, c.keys), c.expected);
    if (c.expected != Qt::IgnoreAction) {
      EXPECT_EQ(dropped_, (std::vector<std::string>{"/tmp/a b", "/tmp/c"}));
    } else {
      EXPECT_TRUE(dropped_.empty());
    }
  }
  EXPECT_TRUE(target_.Files().empty());  // the data lasts while OnDrop runs

  // A move is the handler's to do (it sees a move); the source is told of a
  // copy, so it does not delete what it offered.
  target_.DragTypes = DragTypeBit(dtCopy) | DragTypeBit(dtMove);
  EXPECT_EQ(DragAndDrop({"/tmp/a"}, Qt::CopyAction | Qt::MoveAction, Qt::NoModifier), Qt::CopyAction);
  EXPECT_EQ(effect_, ole::DROPEFFECT_MOVE);
}

TEST_F(DropFileTargetTest, PastesWhatTheClipboardHoldsWithItsPreferredEffect) {
  ole::OleSetClipboard(std::make_shared<FileListDataObject>(std::vector<std::string>{"/tmp/x"},
                                                            ole::DROPEFFECT_MOVE));
  target_.DragTypes = DragTypeBit(dtCopy) | DragTypeBit(dtMove);
  // The handler moves (the cut's effect); the paste reports a copy made.
  EXPECT_EQ(target_.PasteFromOleClipboard(), ole::DROPEFFECT_COPY);
  EXPECT_EQ(effect_, ole::DROPEFFECT_MOVE);
  EXPECT_EQ(dropped_, (std::vector<std::string>{"/tmp/x"}));
  // With an empty clipboard the paste returns no effect and does not call the handler. The
  // recorded files are cleared first so that this shows.
  ole::OleSetClipboard(nullptr);
  dropped_.clear();
  EXPECT_EQ(target_.PasteFromOleClipboard(), ole::DROPEFFECT_NONE);
  EXPECT_TRUE(dropped_.empty());
}

TEST(DropTargetScrolling, AnEdgeOfAScrollingTargetScrollsItStepByStep) {
  QListWidget list;
  // 200 rows in a window 150 pixels high leave plenty of range to scroll, and the list is shown so
  // that it gets laid out. Drag events go to the viewport, where Qt item views receive them.
  for (int i = 0; i < 200; ++i) list.addItem(QString("row %1").arg(i));
  list.resize(200, 150);
  list.show();
  TDropFileTarget target;
  target.Register(&list);
  QMimeData mime;
  mime.setData("text/uri-list", "file:///tmp/x\r\n");
  auto over = [&](QPoint at) {
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &move);
  };
  QPoint middle = list.viewport()->rect().center();
  // Two pixels above the lower end of the viewport, close enough to count as the edge.
  QPoint edge(middle.x(), list.viewport()->height() - 2);
  QDragEnterEvent enter(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(list.viewport(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  over(middle);
  EXPECT_FALSE(target.Scrolling());
  over(edge);
  EXPECT_TRUE(target.Scrolling());
  // No further move event is sent, so the scrolling must come from the target's own timing, which
  // needs the event loop to turn. The limit of 3000 ms ends the loop if nothing scrolls.
  QElapsedTimer timer;
  timer.start();
  while (list.verticalScrollBar()->value() < 3 && timer.elapsed() < 3000) QCoreApplication::processEvents();
  EXPECT_GE(list.verticalScrollBar()->value(), 3);  // one line at a time, on its own
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(list.viewport(), &leave);
  EXPECT_FALSE(target.Scrolling());
}

// Posts a mouse event to the widget at a point given in its coordinates.
void PostMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  // Posted and not sent, so the event waits in the queue until DetectDragStart processes events.
  // The queue takes ownership of the event, hence the bare new.
  QPointF global = widget->mapToGlobal(QPointF(at));
  QCoreApplication::postEvent(widget, new QMouseEvent(type, QPointF(at), global, Qt::LeftButton, buttons,
                                                      Qt::NoModifier));
}

TEST(DetectDragStart, NeedsAMoveOutOfTheRectangleAfterTheDelay) {
  QWidget widget;
  widget.resize(200, 200);
  // Released first, after small moves only: no drag.
  PostMouse(&widget, QEvent::MouseMove, QPoint(51, 51), Qt::LeftButton);
  // The press point is (50, 50), and (51, 51) is one pixel away on each axis, still inside the
  // rectangle.
  PostMouse(&widget, QEvent::MouseButtonRelease, QPoint(51, 51), Qt::NoButton);
  EXPECT_FALSE(DetectDragStart(&widget, QPoint(50, 50)));

  // Far at once is too soon; far again after the delay starts the drag.
  PostMouse(&widget, QEvent::MouseMove, QPoint(150, 150), Qt::LeftButton);
  // The widget is the context of both timers, so a timer still pending when the test ends dies
  // with the widget and its captured reference is not used afterwards.
  QTimer::singleShot(kDragDelayMs + 50, &widget, [&] {
    PostMouse(&widget, QEvent::MouseMove, QPoint(160, 160), Qt::LeftButton);
  });
  QTimer::singleShot(5000, &widget, [&] {  // a safety net: never wait forever
    PostMouse(&widget, QEvent::MouseButtonRelease, QPoint(160, 160), Qt::NoButton);
  });
  QElapsedTimer timer;
  timer.start();
  EXPECT_TRUE(DetectDragStart(&widget, QPoint(50, 50)));
  // The elapsed time shows which move counted: had the early one to (150, 150) started the drag,
  // the call would have returned almost at once.
  EXPECT_GE(timer.elapsed(), kDragDelayMs);
}

}  // namespace
}  // namespace quarno
