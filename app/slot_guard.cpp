#include "app/slot_guard.hpp"

#include <string>

#include "platform/base/exceptions.hpp"
#include "platform/base/message_box.hpp"

namespace quarno {

void ShowCurrentException() noexcept {
  std::string message;
  try {
    throw;
  } catch (const EAbort&) {
    return;  // a silent stop, as the user asked for it
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "Unknown error";
  }
  try {
    MessageDlg(message, mtError, TMsgDlgButtons{mbOK});
  } catch (...) {
    // Nothing more can be done for this event; the window stays usable.
  }
}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException();
    return false;
  }
}

}  // namespace quarno
