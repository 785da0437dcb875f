// Deflated data for the format tests, made by zlib itself so the readers
// are checked against a real compressor.
#pragma once

#include <zlib.h>

#include <string>

#include "tests/viewers/image/load_helpers.hpp"

namespace quarno::test {

// A whole zlib stream (header, deflated data, checksum) of `raw`.
inline Bytes Deflate(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  out.resize(size);
  return out;
}

inline Bytes DeflateText(const std::string& text) { return Deflate(Bytes(text.begin(), text.end())); }

}  // namespace quarno::test
