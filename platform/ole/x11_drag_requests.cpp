#include "platform/ole/x11_drag_requests.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace quarno::ole {
namespace {

xcb_atom_t Atom(xcb_connection_t* x, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

std::string AtomName(xcb_connection_t* x, xcb_atom_t atom) {
  xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(x, xcb_get_atom_name(x, atom), nullptr);
  if (!reply) return {};
  std::string name(xcb_get_atom_name_name(reply), static_cast<size_t>(xcb_get_atom_name_name_length(reply)));
  std::free(reply);
  return name;
}

// The MIME type a target names: GTK asks for text as UTF-8 by either name.
QString MimeTypeOfTarget(const std::string& target) {
  if (target == "UTF8_STRING" || target == "text/plain;charset=utf-8") return QStringLiteral("text/plain");
  return QString::fromStdString(target);
}

class RequestAnswerer : public QAbstractNativeEventFilter {
 public:
  explicit RequestAnswerer(xcb_connection_t* x) : x_(x), selection_(Atom(x, "XdndSelection")) {}

  void Offer(const QMimeData* offered) { offered_ = offered; }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || !offered_) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST) return false;
    const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
    if (request->selection != selection_ || selection_ == XCB_ATOM_NONE) return false;
    const QString mime = MimeTypeOfTarget(AtomName(x_, request->target));
    // Anything else (old text names, pictures) Qt converts as it does for
    // the requests it answers itself.
    if (mime.isEmpty() || !offered_->hasFormat(mime)) return false;
    // An old requester names no property: the target's name stands for it.
    const xcb_atom_t property = request->property == XCB_ATOM_NONE ? request->target : request->property;
    const QByteArray bytes = offered_->data(mime);
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    // Data the source could not give (a member that did not come out whole)
    // is refused, not handed out empty.
    notify.property = XCB_ATOM_NONE;
    if (!bytes.isEmpty()) {
      xcb_change_property(x_, XCB_PROP_MODE_REPLACE, request->requestor, property, request->target, 8,
                          static_cast<std::uint32_t>(bytes.size()), bytes.constData());
      notify.property = property;
    }
    xcb_send_event(x_, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(x_);
    return true;
  }

 private:
  xcb_connection_t* x_;
  xcb_atom_t selection_;
  QPointer<const QMimeData> offered_;
};

// Made on the first drag under X11, for the application it runs in.
RequestAnswerer* Answerer() {
  static std::unique_ptr<RequestAnswerer> answerer;
  static QPointer<QCoreApplication> made_for;
  QCoreApplication* app = QCoreApplication::instance();
  if (made_for != app || !app) {
    answerer.reset();
    made_for = app;
    auto* gui = qobject_cast<QGuiApplication*>(app);
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return nullptr;
    answerer = std::make_unique<RequestAnswerer>(x11->connection());
    gui->installNativeEventFilter(answerer.get());
  }
  return answerer.get();
}

}  // namespace

void AnswerDragDataRequests(const QMimeData* offered) {
  if (RequestAnswerer* answerer = Answerer()) answerer->Offer(offered);
}

}  // namespace quarno::ole
