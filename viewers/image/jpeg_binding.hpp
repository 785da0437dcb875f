// The picture library's binding to libjpeg: one error manager whose error
// exit ends the call with EInvalidGraphic "JPEG error #<code>" (the library
// itself prints nothing), and a decompressor over bytes in memory that hands
// out blue-green-red rows.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace quarno {

class TJPEGDecompressor {
 public:
  // Reads the header; raises EInvalidGraphic on any error of the library.
  explicit TJPEGDecompressor(std::span<const std::uint8_t> data);
  ~TJPEGDecompressor();
  TJPEGDecompressor(const TJPEGDecompressor&) = delete;
  TJPEGDecompressor& operator=(const TJPEGDecompressor&) = delete;

  std::uint32_t Width() const;
  std::uint32_t Height() const;
  // Starts decompressing to three bytes a pixel, blue first.
  void Start();
  // The next row into row (Width() * 3 bytes); false after the last one.
  bool ReadRow(std::span<std::uint8_t> row);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace quarno
