/*
 * Recognises RLA pictures, takes their properties from the fixed-size header and decodes the rows
 * into an 8-bit BGR or BGRA bitmap. The probe and the property reader parse the same raw header
 * bytes; loading then works from properties_. For each row the loader seeks to its table offset,
 * unpacks one channel after another into a buffer of its own through TRLADecoder, and hands the
 * planes to the colour manager, which writes the scan line.
 */
#include "viewers/image/rla_graphic.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "viewers/image/graphic_errors.hpp"
#include "viewers/image/run_length_decoders.hpp"

namespace quarno {

namespace {

constexpr std::size_t kHeaderSize = 740;

std::int16_t Be16(const std::uint8_t* p) { return static_cast<std::int16_t>((p[0] << 8) | p[1]); }

// A field without a NUL is taken whole, since find then answers npos and the minimum picks the
// size. Callers can compare with lower-case names only.
std::string Text(const std::uint8_t* p, std::size_t size) {
  std::string s(reinterpret_cast<const char*>(p), size);
  s.resize(std::min(s.find('\0'), s.size()));
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::array<std::uint8_t, kHeaderSize> ReadHeader(TStream& stream) {
  std::array<std::uint8_t, kHeaderSize> b;
  stream.ReadBuffer(b.data(), kHeaderSize);
  return b;
}

}  // namespace

bool TRLAGraphic::CanLoad(TStream& Stream) {
  return Probe(Stream, static_cast<std::int64_t>(kHeaderSize), [&] {
    const auto h = ReadHeader(Stream);
    const std::string type = Text(&h[580], 32);
    // Be16 is signed, so its result is cast back first; as -2 it would never equal 0xFFFE.
    return static_cast<std::uint16_t>(Be16(&h[26])) == 0xFFFE &&
           (type.rfind("rgb", 0) == 0 || type.rfind("xyz", 0) == 0);
  });
}

bool TRLAGraphic::ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) {
  TImageLibGraphic::ReadImageProperties(Stream, ImageIndex);
  const auto h = ReadHeader(Stream);
  auto& p = properties_;
  p.Flags = ifBigEndian;
  const int channels = Be16(&h[20]), mattes = Be16(&h[22]), bits = Be16(&h[658]);
  // Checked as ints before the narrowing to eight bits below, where 256 would turn into 0.
  if (channels < 0 || channels > 255 || bits <= 0 || bits > 255) return false;
  p.SamplesPerPixel = static_cast<std::uint8_t>(std::min(channels + (mattes == 1 ? 1 : 0), 255));
  p.BitsPerSample = static_cast<std::uint8_t>(bits);
  p.BitsPerPixel = static_cast<std::uint8_t>(std::min(p.SamplesPerPixel * bits, 255));
  const std::string type = Text(&h[580], 32);
  if (type.rfind("xyz", 0) == 0) return false;
  if (type.rfind("rgb", 0) == 0) p.ColorScheme = mattes == 0 ? csRGB : csRGBA;
  const std::string gamma = Text(&h[28], 16);
  char* end = nullptr;
  const float value = std::strtof(gamma.c_str(), &end);
  // The whole field must parse as a positive number: "2.2" is taken, while "2.2x" or an empty
  // field leaves FileGamma as it was.
  if (!gamma.empty() && end && *end == '\0' && value > 0) p.FileGamma = value;
  p.Compression = cmRunLength;
  const int left = Be16(&h[8]), right = Be16(&h[10]), bottom = Be16(&h[12]), top = Be16(&h[14]);
  // A window whose right edge lies left of its left one is damage.
  if (right < left) return false;
  // Both edges belong to the picture: left 0 and right 639 make 640 columns. Bottom 0 and top 479
  // make 480 rows and set BottomUp.
  p.Width = static_cast<std::uint32_t>(right - left + 1);
  p.Height = static_cast<std::uint32_t>(std::abs(bottom - top) + 1);
  p.BottomUp = bottom < top;
  return true;
}

void TRLAGraphic::LoadFromStream(TStream& Stream) {
  // A header we cannot read says so, rather than leaving a blank picture.
  BeginLoad(Stream);
  const auto& p = properties_;
  if (p.ColorScheme == csUnknown || p.SamplesPerPixel < 3) GraphicErrorEx(gesInvalidColorFormat, {ShortName()});
  if (p.BitsPerSample != 8 && p.BitsPerSample != 16) GraphicErrorEx(gesInvalidColorFormat, {ShortName()});
  StartProgress(gesTransfering);
  const bool alpha = p.ColorScheme == csRGBA;
  const std::uint8_t samples = alpha ? 4 : 3;
  color_manager_.SetSourceOptions(cfSwapBytes);
  color_manager_.SetSourceSamplesPerPixel(samples);
  color_manager_.SetTargetSamplesPerPixel(samples);
  color_manager_.SetSourceBitsPerSample(p.BitsPerSample);
  color_manager_.SetTargetBitsPerSample(8);
  color_manager_.SetSourceColorScheme(alpha ? csRGBA : csRGB);
  color_manager_.SetTargetColorScheme(alpha ? csBGRA : csBGR);
  if (p.FileGamma != 1.0f) {
    // The text names the display the samples were made for ("2.2": stored
    // ready for a common screen). The table's exponent is 1 / (main x
    // display), so the file's gamma goes in as its inverse: the picture is
    // corrected from its display to ours once, and 2.2 shows as stored.
    color_manager_.SetGamma(1.0f / p.FileGamma, 2.2f);
    color_manager_.SetTargetOptions(color_manager_.TargetOptions() | cfGamma);
    properties_.Flags |= ifUseGamma;
  }
  has_alpha_ = alpha;
  // A run of two bytes gives at most 128 bytes of a channel's row.
  RequireFillable(std::uint64_t{p.Width} * p.Height * (p.BitsPerSample / 8) * samples, Stream.Size() - Stream.Position(), 64);
  PrepareBitmap(p.Width, p.Height);

  // The offset table must fit in the file.
  const std::int64_t table_size = std::int64_t{p.Height} * 4;
  if (table_size > Stream.Size() - Stream.Position()) GraphicErrorEx(gesInvalidImage, {ShortName()});
  std::vector<std::uint8_t> table(static_cast<std::size_t>(table_size));
  Stream.ReadBuffer(table.data(), table_size);

  const std::size_t row_bytes = std::size_t{p.Width} * (p.BitsPerSample / 8);
  std::vector<std::vector<std::uint8_t>> rows(samples, std::vector<std::uint8_t>(row_bytes));
  std::vector<std::uint8_t> packed;
  std::vector<const void*> planes(samples);
  TRLADecoder decoder;
  // The matte follows the colour channels: skip any beyond three.
  const unsigned colour_channels = std::max<unsigned>(3, p.SamplesPerPixel - (alpha ? 1 : 0));
  for (std::uint32_t y = 0; y < p.Height; ++y) {
    const std::uint8_t* t = &table[4 * y];
    const std::uint32_t offset = (std::uint32_t{t[0]} << 24) | (t[1] << 16) | (t[2] << 8) | t[3];
    // Offsets count from base_position_, and each row seeks afresh, so the rows may lie in any
    // order.
    Stream.SetPosition(base_position_ + offset);
    for (unsigned c = 0; c < colour_channels + (alpha ? 1 : 0); ++c) {
      std::uint8_t length_bytes[2];
      Stream.ReadBuffer(length_bytes, 2);
      const std::size_t length = static_cast<std::uint16_t>(Be16(length_bytes));
      packed.resize(length);
      // Channels that are dropped below are read as well, because the next channel's length
      // follows directly after these bytes.
      Stream.ReadBuffer(packed.data(), static_cast<std::int64_t>(length));
      // With alpha and five colour channels, c 0 to 2 go to slots 0 to 2, c 3 and 4 are dropped,
      // and c 5, the matte, goes to slot 3.
      const unsigned slot = c < 3 ? c : (alpha && c == colour_channels ? 3 : samples);
      if (slot >= samples) continue;
      // The decoder leaves the rest of its target untouched when the data runs short; without
      // clearing, the previous row would show there.
      std::fill(rows[slot].begin(), rows[slot].end(), 0);
      std::span<const std::uint8_t> source(packed);
      std::span<std::uint8_t> target(rows[slot]);
      decoder.Decode(source, target, static_cast<std::int32_t>(length), static_cast<std::int32_t>(row_bytes));
      planes[slot] = rows[slot].data();
    }
    for (unsigned c = 0; c < samples; ++c) planes[c] = rows[c].data();
    color_manager_.ConvertPixelRow(planes, bitmap_.ScanLine(p.BottomUp ? p.Height - 1 - y : y), p.Width);
    RowProgress(y);
  }
  EndProgress();
}

}  // namespace quarno
