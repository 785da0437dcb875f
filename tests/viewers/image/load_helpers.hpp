// What the format tests share: building little files byte by byte and
// loading them, with the message of a refused load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/exceptions.hpp"
#include "platform/base/streams.hpp"
#include "viewers/image/graphic.hpp"

namespace quarno::test {

using Bytes = std::vector<std::uint8_t>;

inline void PutLe(Bytes& b, std::uint64_t v, int size) {
  for (int i = 0; i < size; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void PutBe(Bytes& b, std::uint64_t v, int size) {
  for (int i = size - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline void Append(Bytes& b, const std::string& more) { b.insert(b.end(), more.begin(), more.end()); }

// Loads bytes into graphic; "" when the load succeeds, else the message.
inline std::string LoadMessage(TGraphic& graphic, const Bytes& bytes) {
  TStringStream stream(std::string(bytes.begin(), bytes.end()));
  try {
    graphic.LoadFromStream(stream);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

}  // namespace quarno::test
