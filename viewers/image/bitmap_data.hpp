// The in-memory bitmap every picture decoder fills: a pixel format, a width
// and a height, rows padded to 4 bytes, and for paletted formats a palette of
// exactly 2^bits entries. It turns into a QImage for display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QImage>

namespace quarno {

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

struct TPaletteEntry {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  std::uint8_t Flags = 0;
  bool operator==(const TPaletteEntry&) const = default;
};
using TPalette = std::vector<TPaletteEntry>;

// Bits per pixel of a format; 0 for pfDevice and pfCustom.
int BitsPerPixel(TPixelFormat format);

// Storage for pixels, handed out zero-filled. Blocks of many megabytes are
// mapped from the system, already zero, and asked for in huge pages, so a
// fresh picture is neither cleared twice nor filled through one page fault
// per 4 KiB. Small blocks come cleared from the heap. As the
// memory is zero already, elements made without a value are left alone.
template <class T>
struct TPixelAllocator {
  using value_type = T;
  TPixelAllocator() = default;
  template <class U>
  TPixelAllocator(const TPixelAllocator<U>&) {}
  T* allocate(std::size_t n);
  void deallocate(T* p, std::size_t n);
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const TPixelAllocator<U>&) const { return true; }
};

class TBitmapData {
 public:
  // Pictures above these are refused as damaged rather than allocated.
  static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;
  static constexpr std::uint64_t kMaxBytes = std::uint64_t{1} << 30;

  // The format name stands for "%s" in the messages raised (EInvalidGraphic):
  // a custom or device format gives "Invalid color format in %s file.".
  void SetPixelFormat(TPixelFormat format, std::string_view format_name);
  // Allocates zero-filled rows; a size whose rows or whole would pass the caps
  // gives "Cannot load image. Invalid or unexpected %s image format.". The
  // pixel format must be set first.
  void SetSize(std::uint64_t width, std::uint64_t height, std::string_view format_name);
  // Fills the palette to 2^bits entries (black beyond what is given; extra
  // entries are dropped). Ignored for formats without a palette.
  void SetPalette(const TPalette& palette);
  void Clear();

  TPixelFormat PixelFormat() const { return format_; }
  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  std::size_t Stride() const { return stride_; }
  const TPalette& Palette() const { return palette_; }
  // Row y, top row first; nullptr outside the picture.
  std::uint8_t* ScanLine(std::uint32_t y);
  const std::uint8_t* ScanLine(std::uint32_t y) const;

  // Rows stride-padded and converted: 1/4/8 bit indexed, 15/16 bit as 5-5-5
  // and 5-6-5, 24 bit as blue-green-red, 32 bit as blue-green-red-alpha.
  // With has_alpha false the fourth byte of 32-bit pixels is ignored.
  QImage ToQImage(bool has_alpha = true) const;
  // Takes the pixels of a QImage (as 32-bit, alpha kept).
  void FromQImage(const QImage& image, std::string_view format_name);

 private:
  TPixelFormat format_ = pfDevice;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::size_t stride_ = 0;
  std::vector<std::uint8_t, TPixelAllocator<std::uint8_t>> pixels_;
  TPalette palette_;
};

}  // namespace quarno
