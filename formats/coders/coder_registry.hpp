// The coders known by their content-transfer names, for callers that pick a
// coder by name and direction.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/coders/enc_coder.hpp"

namespace quarno {

inline constexpr int kCoderEncoder = 0;
inline constexpr int kCoderDecoder = 128;

struct TEncCoderEntry {
  std::string class_name;
  int direction;  // kCoderEncoder or kCoderDecoder
  int number;
  std::string content_transfer;  // "application/octet-stream", "base64", "x-uu", "x-xx"
  std::function<std::unique_ptr<TEncCoder>()> create;
};

const std::vector<TEncCoderEntry>& CoderRegistry();

// A new coder for the name (any case) and direction; nullptr when unknown.
std::unique_ptr<TEncCoder> CreateCoder(std::string_view content_transfer, int direction);

}  // namespace quarno
