/*
 * Inflates zlib data piece by piece into buffers the caller owns. DecodeInit has to come first,
 * since Decode returns at once without it; the zlib state and its last status then carry over from
 * one Decode to the next until DecodeEnd.
 */
#include "viewers/image/deflate_decoder.hpp"

#include <algorithm>

#include <zlib.h>

namespace quarno {

struct TLZ77Decoder::Stream {
  z_stream z{};
};

TLZ77Decoder::TLZ77Decoder(std::int32_t FlushMode, bool AutoReset)
    : stream_(std::make_unique<Stream>()), flush_mode_(FlushMode), auto_reset_(AutoReset) {}

TLZ77Decoder::~TLZ77Decoder() {
  if (initialised_) inflateEnd(&stream_->z);
}

void TLZ77Decoder::DecodeInit() {
  // A repeated DecodeInit must free the old zlib state before the fields are wiped, or its memory
  // would leak.
  if (initialised_) inflateEnd(&stream_->z);
  stream_->z = z_stream{};
  status_ = 0;
  if (inflateInit2(&stream_->z, 15) < 0) CompressionError("LZ77 decompression error.");
  initialised_ = true;
}

void TLZ77Decoder::DecodeEnd() {
  if (!initialised_) return;
  // Cleared before inflateEnd, so that if the error is raised the destructor does not end the
  // stream a second time.
  initialised_ = false;
  if (inflateEnd(&stream_->z) < 0) CompressionError("LZ77 decompression error.");
}

void TLZ77Decoder::Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
                          std::int32_t PackedSize, std::int32_t UnpackedSize) {
  if (!initialised_) return;
  z_stream& z = stream_->z;
  // Sizes come from the file: never past the buffers the caller owns.
  const auto in = static_cast<uInt>(std::clamp<std::int64_t>(PackedSize, 0, static_cast<std::int64_t>(Source.size())));
  const auto out = static_cast<uInt>(std::clamp<std::int64_t>(UnpackedSize, 0, static_cast<std::int64_t>(Target.size())));
  z.next_in = const_cast<Bytef*>(Source.data());
  z.avail_in = in;
  // The reset also replaces an end or error status left by the previous buffer, which would
  // otherwise stop the next line.
  if (auto_reset_) status_ = inflateReset(&z);
  if (status_ != Z_OK) return;
  z.next_out = Target.data();
  z.avail_out = out;
  status_ = inflate(&z, flush_mode_);
  // Needing more input or room is no error for a stream fed piece by piece.
  if (status_ == Z_BUF_ERROR) status_ = Z_OK;
  // avail_in now holds what zlib left over: 100 bytes offered with 30 left move Source on by 70.
  Source = Source.subspan(in - z.avail_in);
  Target = Target.subspan(out - z.avail_out);
}

std::uint32_t TLZ77Decoder::AvailableInput() const { return stream_->z.avail_in; }

std::uint32_t TLZ77Decoder::AvailableOutput() const { return stream_->z.avail_out; }

}  // namespace quarno
