/*
 * Holds the pixels of a decoded picture and converts them to and from QImage. The pixel format
 * comes first, since it decides the row length in SetSize and the entry count in SetPalette;
 * decoders then write through ScanLine. TPixelAllocator supplies zeroed memory for the rows, from
 * the heap or, for large blocks, from mmap, and the block size alone tells which.
 */
#include "viewers/image/bitmap_data.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <sys/mman.h>

#include "viewers/image/graphic_errors.hpp"

namespace quarno {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this the rounding up to whole huge pages would waste too much.
constexpr std::size_t kHugeFrom = 2 * kHugePage;

}  // namespace

template <class T>
T* TPixelAllocator<T>::allocate(std::size_t n) {
  const std::size_t bytes = n * sizeof(T);
  if (bytes < kHugeFrom) {
    // calloc skips the clearing where its memory is fresh from the system.
    void* p = std::calloc(n, sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  // Fresh pages from the system are zero already. Mapped a huge page
  // larger, then trimmed to start on a huge page boundary.
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  // For 5 MiB, rounded is 6 and 8 MiB are mapped. If the mapping starts 1 MiB before a boundary, 1
  // MiB is cut off in front and 1 MiB behind, leaving the aligned 6.
  void* mapped = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(mapped, aligned - start);
  if (const std::size_t tail = start + rounded + kHugePage - (aligned + rounded); tail > 0)
    munmap(reinterpret_cast<void*>(aligned + rounded), tail);
  // Only advice: where the system has no huge pages it is ignored.
  madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);
  return reinterpret_cast<T*>(aligned);
}

// Must repeat the threshold and rounding of allocate exactly: they choose between free and munmap
// and give the length still mapped after trimming.
template <class T>
void TPixelAllocator<T>::deallocate(T* p, std::size_t n) {
  const std::size_t bytes = n * sizeof(T);
  if (bytes < kHugeFrom) std::free(p);
  else munmap(p, (bytes + kHugePage - 1) / kHugePage * kHugePage);
}

// The member bodies are visible only here, so an allocator for another element type needs its own
// instantiation.
template struct TPixelAllocator<std::uint8_t>;

int BitsPerPixel(TPixelFormat format) {
  switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return 0;
  }
}

// On a bitmap that already has a size, a new format allocates blank rows and the old pixels are
// lost. Setting the same format again returns early and keeps them.
void TBitmapData::SetPixelFormat(TPixelFormat format, std::string_view format_name) {
  if (BitsPerPixel(format) == 0) GraphicErrorEx(gesInvalidColorFormat, {format_name});
  if (format == format_) return;
  format_ = format;
  if (!Empty()) SetSize(width_, height_, format_name);
  SetPalette(palette_);
}

// Rows are rounded up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, so the stride is 16
// bytes and not 15. The caps are tested by division, so no product can overflow, and before any
// member changes, so a refused size leaves the present rows alone. A width or height of zero is
// accepted.
void TBitmapData::SetSize(std::uint64_t width, std::uint64_t height, std::string_view format_name) {
  const int bits = BitsPerPixel(format_);
  if (bits == 0) GraphicErrorEx(gesInvalidColorFormat, {format_name});
  // All in 64 bits: the row size of a 32-bit width cannot overflow here.
  const std::uint64_t stride = (width * static_cast<std::uint64_t>(bits) + 31) / 32 * 4;
  if (width > 0xFFFFFFFFu || height > 0xFFFFFFFFu || (height != 0 && width > kMaxPixels / height) ||
      stride > kMaxBytes || (height != 0 && stride > kMaxBytes / height)) {
    GraphicErrorEx(gesInvalidImage, {format_name});
  }
  width_ = static_cast<std::uint32_t>(width);
  height_ = static_cast<std::uint32_t>(height);
  stride_ = static_cast<std::size_t>(stride);
  // A new block, which comes zero-filled: nothing is written twice.
  decltype(pixels_) fresh;
  // Only a new vector guarantees zeros: construct without a value writes nothing, so resizing
  // pixels_ in place could expose old pixels.
  fresh.resize(stride_ * height_);
  pixels_.swap(fresh);
}

void TBitmapData::SetPalette(const TPalette& palette) {
  const int bits = BitsPerPixel(format_);
  if (bits == 0 || bits > 8) {
    palette_.clear();
    return;
  }
  // Built apart and moved in last, because SetPixelFormat passes palette_ itself as the argument.
  TPalette padded(std::size_t{1} << bits);
  std::copy_n(palette.begin(), std::min(palette.size(), padded.size()), padded.begin());
  palette_ = std::move(padded);
}

void TBitmapData::Clear() {
  format_ = pfDevice;
  width_ = height_ = 0;
  stride_ = 0;
  pixels_.clear();
  palette_.clear();
}

std::uint8_t* TBitmapData::ScanLine(std::uint32_t y) {
  return y < height_ ? pixels_.data() + stride_ * y : nullptr;
}

const std::uint8_t* TBitmapData::ScanLine(std::uint32_t y) const {
  return y < height_ ? pixels_.data() + stride_ * y : nullptr;
}

QImage TBitmapData::ToQImage(bool has_alpha) const {
  if (Empty()) return {};
  QImage::Format qformat = QImage::Format_Invalid;
  switch (format_) {
    case pf1bit: qformat = QImage::Format_Mono; break;
    case pf4bit:
    case pf8bit: qformat = QImage::Format_Indexed8; break;
    case pf15bit: qformat = QImage::Format_RGB555; break;
    case pf16bit: qformat = QImage::Format_RGB16; break;
    case pf24bit: qformat = QImage::Format_BGR888; break;
    case pf32bit: qformat = has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32; break;
    default: return {};
  }
  // The casts fit an int, as SetSize allows at most 2^28 pixels and empty bitmaps have returned
  // above.
  QImage image(static_cast<int>(width_), static_cast<int>(height_), qformat);
  if (image.isNull()) return {};
  for (std::uint32_t y = 0; y < height_; ++y) {
    const std::uint8_t* src = ScanLine(y);
    uchar* dst = image.scanLine(static_cast<int>(y));
    if (format_ == pf4bit) {
      // QImage has no 4-bit format, so each nibble becomes a byte, the high one being the left
      // pixel: 0x3A gives 3, then 10.
      for (std::uint32_t x = 0; x < width_; ++x) dst[x] = (x & 1) ? src[x / 2] & 0x0F : src[x / 2] >> 4;
    } else {
      // Takes the shorter of the two row lengths, so neither buffer is overrun should their
      // padding differ.
      std::memcpy(dst, src, std::min<std::size_t>(stride_, static_cast<std::size_t>(image.bytesPerLine())));
    }
  }
  if (!palette_.empty()) {
    QList<QRgb> table;
    for (const auto& e : palette_) table.append(qRgb(e.Red, e.Green, e.Blue));
    image.setColorTable(table);
  }
  return image;
}

// Replaces format, size and pixels alike. Rows of 32-bit pixels need no padding, so width times 4
// is the full stride. A null image has no width or height and leaves the bitmap empty.
void TBitmapData::FromQImage(const QImage& image, std::string_view format_name) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  SetPixelFormat(pf32bit, format_name);
  SetSize(static_cast<std::uint64_t>(argb.width()), static_cast<std::uint64_t>(argb.height()), format_name);
  for (std::uint32_t y = 0; y < height_; ++y) {
    std::memcpy(ScanLine(y), argb.constScanLine(static_cast<int>(y)), std::size_t{width_} * 4);
  }
}

}  // namespace quarno
