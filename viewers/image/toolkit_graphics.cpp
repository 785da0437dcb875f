#include "viewers/image/toolkit_graphics.hpp"

#include "viewers/image/compression_bounds.hpp"
#include "viewers/image/graphic_errors.hpp"

namespace quarno {
namespace {

// An icon may hold a PNG picture of one bit a pixel: eight pixels for each
// byte deflate gives.
constexpr std::uint64_t kIconPixelsPerByte = 8 * compression_bounds::kDeflateBytes;

}  // namespace

void TIcon::LoadFromStream(TStream& Stream) {
  has_alpha_ = LoadWithToolkitReader(Stream, "ICO", "ICO", bitmap_, kIconPixelsPerByte);
}

void TJPEGImage::LoadFromStream(TStream& Stream) {
  has_alpha_ = LoadWithToolkitReader(Stream, "JPEG", "JPEG", bitmap_, compression_bounds::JpegBytes(1));
}

}  // namespace quarno
