#include "viewers/image/whole_deflate_decoder.hpp"

#include <algorithm>

#include <libdeflate.h>

namespace quarno {

TWholeDeflateDecoder::TWholeDeflateDecoder() : streaming_(1 /* Z_PARTIAL_FLUSH */, true) {}

TWholeDeflateDecoder::~TWholeDeflateDecoder() {
  if (whole_) libdeflate_free_decompressor(whole_);
}

void TWholeDeflateDecoder::DecodeInit() {
  if (!whole_) whole_ = libdeflate_alloc_decompressor();
  if (!whole_) CompressionError("LZ77 decompression error.");
  streaming_.DecodeInit();
}

void TWholeDeflateDecoder::DecodeEnd() { streaming_.DecodeEnd(); }

void TWholeDeflateDecoder::Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
                                  std::int32_t PackedSize, std::int32_t UnpackedSize) {
  if (!whole_) return;
  // Sizes come from the file: never past the buffers the caller owns.
  const auto in = static_cast<std::size_t>(std::clamp<std::int64_t>(PackedSize, 0, static_cast<std::int64_t>(Source.size())));
  const auto out = static_cast<std::size_t>(std::clamp<std::int64_t>(UnpackedSize, 0, static_cast<std::int64_t>(Target.size())));
  std::size_t used = 0, made = 0;
  // A success means the whole stream fitted and its Adler-32 matched.
  if (libdeflate_zlib_decompress_ex(whole_, Source.data(), in, Target.data(), out, &used, &made) == LIBDEFLATE_SUCCESS) {
    std::fill(Target.begin() + static_cast<std::ptrdiff_t>(made), Target.begin() + static_cast<std::ptrdiff_t>(out),
              std::uint8_t{0});
    Source = Source.subspan(used);
    Target = Target.subspan(made);
    return;
  }
  // The one pass may have left anything in the room: clear it, then let
  // the streaming decoder write what it gets out of the damaged stream.
  std::fill_n(Target.begin(), out, std::uint8_t{0});
  streaming_.Decode(Source, Target, static_cast<std::int32_t>(in), static_cast<std::int32_t>(out));
}

}  // namespace quarno
