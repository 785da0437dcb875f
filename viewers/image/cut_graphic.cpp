/*
 * Loads run-length coded rows of 8-bit palette indexes into a bitmap. LoadFromFile leaves the name
 * of the matching .pal file in palette_file_, because LoadFromStream gets only a stream and cannot
 * tell which file it came from. LoadFromStream then reads the six-byte header, weighs the claimed
 * size against the bytes left, picks a palette and unpacks the rows in order from one buffer.
 */
#include "viewers/image/cut_graphic.hpp"

#include <vector>

#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "viewers/image/byte_order.hpp"
#include "viewers/image/graphic_errors.hpp"
#include "viewers/image/run_length_decoders.hpp"

namespace quarno {

namespace {

using picture_bytes::Le16;

}  // namespace

void TCUTGraphic::LoadFromFile(const std::string& FileName) {
  palette_file_ = ChangeFileExt(FileName, ".pal");
  TImageLibGraphic::LoadFromFile(FileName);
  palette_file_.clear();
}

bool TCUTGraphic::ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) {
  TImageLibGraphic::ReadImageProperties(Stream, ImageIndex);
  std::uint8_t h[6];
  Stream.ReadBuffer(h, 6);
  auto& p = properties_;
  p.Width = Le16(h);
  p.Height = Le16(h + 2);
  p.ColorScheme = csIndexed;
  p.BitsPerSample = 8;
  p.SamplesPerPixel = 1;
  p.BitsPerPixel = 8;
  p.Compression = cmRunLength;
  return true;
}

// 512-byte blocks; the first starts with a 40-byte header whose word at 12
// is the highest index; entries of three words never cross a block.
TPalette TCUTGraphic::ReadPaletteFile() const {
  TPalette palette;
  try {
    TFileStream file(palette_file_, fmOpenRead | fmShareDenyNone);
    const std::int64_t size = std::min<std::int64_t>(file.Size(), 512 * 64);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    file.ReadBuffer(data.data(), size);
    if (data.size() < 40) return palette;
    // The stored word is an index, hence the added one: 255 means 256 entries. Larger values are
    // cut to 256, the most an 8-bit pixel can address.
    const std::size_t count = std::min<std::size_t>(Le16(&data[12]) + 1u, 256);
    palette.resize(count);
    std::size_t at = 40;
    for (std::size_t i = 0; i < count; ++i) {
      // An entry takes six bytes, so 506 is the last offset in a block where one fits. In the
      // first block 78 entries run from 40 up to 508, and the next one therefore starts at 512.
      if (at % 512 > 506) at = (at / 512 + 1) * 512;
      if (at + 6 > data.size()) break;
      palette[i] = {data[at], data[at + 2], data[at + 4], 0};
      at += 6;
    }
  } catch (const EStreamError&) {
    // A palette that cannot be read counts as none: LoadFromStream puts a grey ramp in place of an
    // empty one, so the picture still opens.
    return {};
  }
  return palette;
}

void TCUTGraphic::LoadFromStream(TStream& Stream) {
  bitmap_.Clear();
  base_position_ = Stream.Position();
  ReadImageProperties(Stream, 0);
  const auto& p = properties_;
  // A packet of two bytes gives at most 127 pixels: a size far beyond what
  // the file can hold is damage, not a picture to allocate.
  const auto left_in_file = static_cast<std::uint64_t>(std::max<std::int64_t>(Stream.Size() - Stream.Position(), 0));
  // For example, 320 x 200 is 64000 pixels and passes with 998 bytes left (64 x 1000), but not
  // with 997.
  if (p.Width == 0 || p.Height == 0 || std::uint64_t{p.Width} * p.Height > 64 * (left_in_file + 2))
    GraphicErrorEx(gesInvalidImage, {ShortName()});
  Stream.SetPosition(base_position_ + 6);
  StartProgress(gesTransfering);
  TPalette palette;
  if (!palette_file_.empty() && FileExists(palette_file_)) palette = ReadPaletteFile();
  if (palette.empty()) {
    palette.resize(256);
    for (int i = 0; i < 256; ++i) palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0};
  }
  bitmap_.SetPixelFormat(pf8bit, ShortName());
  bitmap_.SetSize(p.Width, p.Height, ShortName());
  bitmap_.SetPalette(palette);
  const std::int64_t left = Stream.Size() - Stream.Position();
  std::vector<std::uint8_t> data(static_cast<std::size_t>(std::max<std::int64_t>(left, 0)));
  Stream.ReadBuffer(data.data(), static_cast<std::int64_t>(data.size()));
  // Declared outside the loop and passed by reference, so that any advance the decoder makes
  // carries over to the next row, while target is made anew for each.
  std::span<const std::uint8_t> source(data);
  TCUTRLEDecoder decoder;
  for (std::uint32_t y = 0; y < p.Height; ++y) {
    std::span<std::uint8_t> target(bitmap_.ScanLine(y), p.Width);
    decoder.Decode(source, target, static_cast<std::int32_t>(std::min<std::size_t>(source.size(), 0x7FFFFFFF)),
                   static_cast<std::int32_t>(p.Width));
    RowProgress(y);
  }
  EndProgress();
}

}  // namespace quarno
