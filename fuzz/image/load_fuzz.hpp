// Loads fuzz input as one picture kind from a memory stream. A refused file
// raises the library's message and is fine; a crash, a sanitizer report or
// an allocation past the pixel cap is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/exceptions.hpp"
#include "platform/base/streams.hpp"

namespace quarno {

template <class Graphic>
int FuzzLoad(const std::uint8_t* data, std::size_t size) {
  TStringStream stream(std::string(reinterpret_cast<const char*>(data), size));
  Graphic graphic;
  try {
    graphic.LoadFromStream(stream);
    (void)graphic.ToQImage();
  } catch (const Exception&) {
  }
  return 0;
}

}  // namespace quarno
