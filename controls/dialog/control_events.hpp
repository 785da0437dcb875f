// The class library's plain notification: an event that only says who sent it.
#pragma once

#include <functional>

class QObject;

namespace quarno {

using TNotifyEvent = std::function<void(QObject* sender)>;

}  // namespace quarno
