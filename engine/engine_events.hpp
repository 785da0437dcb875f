// The engine's events. Each is a std::function with the design's parameters;
// `var` parameters are references. The engine raises every event with a null
// Sender.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quarno {

class TObject;

// Status texts and errors; ErrCode is 0 for the engine's own messages.
using TCMsgEvent =
    std::function<void(TObject* Sender, int ErrCode, const std::string& Message)>;
using TCProgEvent = std::function<void(TObject* Sender, const std::string& FileName,
                                       std::int64_t FileSize, std::int64_t Completed)>;
using TCFoundEvent = std::function<void(TObject* Sender, const std::string& FileName,
                                        std::int64_t FileSize)>;
using TCOverEvent = std::function<void(TObject* Sender, const std::string& FileName,
                                       bool& Overwrite, bool& ApplyToAll)>;
using TCPwdEvent =
    std::function<void(TObject* Sender, const std::string& Archive,
                       const std::string& FileName, std::string& NewPassword)>;
using TCCrytoEvent = std::function<void(TObject* Sender, int& Key1, int& Key2, int& Key3)>;

}  // namespace quarno
