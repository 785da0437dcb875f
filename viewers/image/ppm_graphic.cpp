#include "viewers/image/ppm_graphic.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/strings.hpp"
#include "viewers/image/graphic_errors.hpp"

namespace quarno {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void TPPMGraphic::FillBuffer() {
  if (index_ < filled_) return;
  const std::int64_t got = stream_->Read(buffer_.data(), static_cast<std::int64_t>(kBufferSize));
  if (got <= 0) GraphicErrorEx(gesStreamReadError, {"PPM"});
  filled_ = static_cast<std::size_t>(got);
  index_ = 0;
}

char TPPMGraphic::GetChar() {
  FillBuffer();
  return buffer_[index_++];
}

void TPPMGraphic::ReadBlock(std::uint8_t* target, std::size_t count) {
  while (count > 0) {
    FillBuffer();
    const std::size_t n = std::min(count, filled_ - index_);
    std::memcpy(target, buffer_.data() + index_, n);
    index_ += n;
    target += n;
    count -= n;
  }
}

char TPPMGraphic::PeekChar() {
  if (index_ >= filled_) {
    const std::int64_t got = stream_->Read(buffer_.data(), static_cast<std::int64_t>(kBufferSize));
    filled_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    index_ = 0;
    if (filled_ == 0) return 0;
  }
  return buffer_[index_];
}

void TPPMGraphic::SkipComment() {
  for (char c = GetChar(); c != '\n' && c != '\r'; c = GetChar()) {
  }
}

std::string TPPMGraphic::ReadMagic() {
  std::string magic(1, GetChar());
  magic += GetChar();
  return magic;
}

std::uint64_t TPPMGraphic::ReadNumber() {
  char c = GetChar();
  while (!IsDigit(c)) {
    if (c == '#') SkipComment();
    c = GetChar();
  }
  std::uint64_t value = 0;
  while (IsDigit(c)) {
    if (value < (std::uint64_t{1} << 32)) value = value * 10 + static_cast<unsigned>(c - '0');
    // The number may end the file (a text map's last sample).
    if (PeekChar() == 0) return value;
    c = GetChar();
  }
  return value;
}

// Peers write text bitmaps with or without spaces between the digits, so
// each pixel is one digit.
bool TPPMGraphic::ReadBit() {
  char c = GetChar();
  while (!IsDigit(c)) {
    if (c == '#') SkipComment();
    c = GetChar();
  }
  return c & 1;
}

// Samples above a byte: two bytes, most significant first, in binary maps.
// A sample is shown as its share of the maximum value; one above the
// maximum counts as the maximum.
std::uint8_t TPPMGraphic::ReadSample(const std::vector<std::uint8_t>& levels, bool binary) {
  const std::size_t max_value = levels.size() - 1;
  std::uint64_t value = 0;
  if (binary) {
    value = static_cast<std::uint8_t>(GetChar());
    if (max_value > 255) value = value << 8 | static_cast<std::uint8_t>(GetChar());
  } else {
    value = ReadNumber();
  }
  return levels[std::min<std::uint64_t>(value, max_value)];
}

namespace {

// The shown level of each sample value 0..max_value, rounded to nearest.
std::vector<std::uint8_t> SampleLevels(std::uint32_t max_value) {
  std::vector<std::uint8_t> levels(std::size_t{max_value} + 1);
  for (std::uint32_t v = 0; v <= max_value; ++v)
    levels[v] = static_cast<std::uint8_t>((std::uint64_t{v} * 255 + max_value / 2) / max_value);
  return levels;
}

}  // namespace

void TPPMGraphic::ReadHeader(int& kind, std::uint64_t& width, std::uint64_t& height, std::uint32_t& max_value) {
  const std::string magic = ReadMagic();
  if (magic[0] != 'P') GraphicErrorEx(gesInvalidImage, {ShortName()});
  // Not a digit: the class library's conversion message.
  kind = StrToInt(magic.substr(1));
  if (kind < 1 || kind > 6) GraphicErrorEx(gesInvalidImage, {ShortName()});  // P7 and beyond are other formats
  // The numbers may share the magic's line ("P6 64 48 255"); reading them
  // as numbers from right after the magic takes both layouts.
  width = ReadNumber();
  height = ReadNumber();
  if (width == 0 || height == 0) GraphicErrorEx(gesInvalidImage, {ShortName()});
  max_value = 1;
  if (kind == 2 || kind == 3 || kind == 5 || kind == 6) {
    const std::uint64_t m = ReadNumber();
    if (m == 0 || m > 65535) GraphicErrorEx(gesInvalidImage, {ShortName()});
    max_value = static_cast<std::uint32_t>(m);
  }
}

bool TPPMGraphic::CanLoad(TStream& Stream) {
  return Probe(Stream, 10, [&] {
    char magic[2];
    Stream.ReadBuffer(magic, 2);
    return magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '6';
  });
}

bool TPPMGraphic::ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) {
  TImageLibGraphic::ReadImageProperties(Stream, ImageIndex);
  stream_ = &Stream;
  index_ = filled_ = 0;
  int kind = 0;
  std::uint64_t width = 0, height = 0;
  std::uint32_t max_value = 0;
  ReadHeader(kind, width, height, max_value);
  auto& p = properties_;
  p.Compression = cmNone;
  switch (kind) {
    case 1:
    case 4: p.ColorScheme = csIndexed, p.BitsPerSample = 1, p.SamplesPerPixel = 1; break;
    case 2:
    case 5: p.ColorScheme = csIndexed, p.BitsPerSample = 8, p.SamplesPerPixel = 1; break;
    case 3:
    case 6: p.ColorScheme = csRGB, p.BitsPerSample = 8, p.SamplesPerPixel = 3; break;
    default: return false;
  }
  // Kept below 2^32; the bitmap's caps refuse what is still too large.
  p.Width = static_cast<std::uint32_t>(std::min<std::uint64_t>(width, 0xFFFFFFFFu));
  p.Height = static_cast<std::uint32_t>(std::min<std::uint64_t>(height, 0xFFFFFFFFu));
  p.BitsPerPixel = static_cast<std::uint8_t>(p.BitsPerSample * p.SamplesPerPixel);
  return true;
}

void TPPMGraphic::LoadFromStream(TStream& Stream) {
  stream_ = &Stream;
  BeginLoad(Stream);
  Stream.SetPosition(base_position_);
  StartProgress(gesTransfering);
  index_ = filled_ = 0;
  int kind = 0;
  std::uint64_t width = 0, height = 0;
  std::uint32_t max_value = 0;
  ReadHeader(kind, width, height, max_value);

  const bool binary = kind >= 4;
  TPalette palette;
  TPixelFormat format = pf24bit;
  if (kind == 1 || kind == 4) {
    format = pf1bit;
    palette = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  } else if (kind == 2 || kind == 5) {
    format = pf8bit;
    palette.resize(256);
    for (int i = 0; i < 256; ++i) palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0};
  }
  bitmap_.SetPixelFormat(format, ShortName());
  bitmap_.SetSize(width, height, ShortName());
  bitmap_.SetPalette(palette);

  const std::vector<std::uint8_t> levels = SampleLevels(max_value);
  // Rows of single bytes are read whole, then brought to the full range.
  const bool whole_rows = binary && max_value <= 255;
  const auto scale = [&](std::uint8_t* samples, std::size_t count) {
    if (max_value == 255) return;
    for (std::size_t i = 0; i < count; ++i) samples[i] = levels[std::min<std::size_t>(samples[i], max_value)];
  };
  const std::uint32_t w = bitmap_.Width();
  for (std::uint32_t y = 0; y < bitmap_.Height(); ++y) {
    std::uint8_t* line = bitmap_.ScanLine(y);
    switch (kind) {
      case 1:
        for (std::uint32_t x = 0; x < w; ++x)
          if (ReadBit()) line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        break;
      case 4: ReadBlock(line, (w + 7) / 8); break;
      case 2:
      case 5:
        if (whole_rows) {
          ReadBlock(line, w);
          scale(line, w);
          break;
        }
        for (std::uint32_t x = 0; x < w; ++x) line[x] = ReadSample(levels, binary);
        break;
      default:
        if (whole_rows) {
          // Whole rows at once, then red and blue exchanged in place.
          ReadBlock(line, std::size_t{w} * 3);
          scale(line, std::size_t{w} * 3);
          for (std::uint32_t x = 0; x < w; ++x) std::swap(line[3 * x], line[3 * x + 2]);
          break;
        }
        for (std::uint32_t x = 0; x < w; ++x) {
          const std::uint8_t r = ReadSample(levels, binary), g = ReadSample(levels, binary),
                             b = ReadSample(levels, binary);
          line[3 * x] = b, line[3 * x + 1] = g, line[3 * x + 2] = r;
        }
        break;
    }
    RowProgress(y);
  }
  EndProgress();
}

}  // namespace quarno
