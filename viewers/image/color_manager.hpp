// Turns rows of decoded samples, in whatever layout a picture file keeps them,
// into rows of the bitmap that is shown, and makes palettes for paletted and
// grey pictures. A loader sets both sides from the file's header, then calls
// ConvertPixelRow once per row (or per pass of an interlaced row).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "viewers/image/bitmap_data.hpp"

namespace quarno {

enum TColorScheme {
  csUnknown, csIndexed, csGray, csGrayAlpha, csRGB, csRGBA, csBGR, csBGRA,
  csCMY, csCMYK, csCIELab, csYCbCr, csPhotoYCC
};

enum TConvertFlag : std::uint8_t {
  cfAlpha = 1, cfGamma = 2, cfSwapBytes = 4, cfLabScaled = 8, cfLabOffset = 16
};
using TConvertFlags = std::uint8_t;

// Layouts of BuildColorPalette's data.
enum TPaletteLayout {
  pfInterlaced8Triple = 0, pfInterlaced8Quad = 1, pfPlane8Triple = 2, pfPlane8Quad = 3,
  pfInterlaced16Triple = 4, pfInterlaced16Quad = 5, pfPlane16Triple = 6, pfPlane16Quad = 7
};

class TColorManager {
 public:
  TColorManager();

  // Bits 1..16 and samples 1..4, else EColorConversionError (old value kept).
  void SetSourceBitsPerSample(std::uint8_t bits);
  void SetTargetBitsPerSample(std::uint8_t bits);
  void SetSourceSamplesPerPixel(std::uint8_t samples);
  void SetTargetSamplesPerPixel(std::uint8_t samples);
  void SetSourceColorScheme(TColorScheme scheme);
  void SetTargetColorScheme(TColorScheme scheme);
  void SetSourceOptions(TConvertFlags flags) { source_flags_ = flags; }
  void SetTargetOptions(TConvertFlags flags) { target_flags_ = flags; }
  // Values not above 0 (or NaN) fall back to 1.0 and 2.2.
  void SetGamma(float main_gamma, float display_gamma = 2.2f);
  // One to three coefficients (Kr, Kg, Kb); subsampling 1, 2 or 4.
  void SetYCbCrParameters(std::span<const float> coefficients, std::uint8_t horizontal,
                          std::uint8_t vertical);

  std::uint8_t SourceBitsPerSample() const { return source_bits_; }
  std::uint8_t TargetBitsPerSample() const { return target_bits_; }
  std::uint8_t SourceSamplesPerPixel() const { return source_samples_; }
  std::uint8_t TargetSamplesPerPixel() const { return target_samples_; }
  TColorScheme SourceColorScheme() const { return source_scheme_; }
  TColorScheme TargetColorScheme() const { return target_scheme_; }
  TConvertFlags SourceOptions() const { return source_flags_; }
  TConvertFlags TargetOptions() const { return target_flags_; }
  float MainGamma() const { return main_gamma_; }
  float DisplayGamma() const { return display_gamma_; }
  std::uint8_t HorizontalSubsampling() const { return horizontal_subsampling_; }
  std::uint8_t VerticalSubsampling() const { return vertical_subsampling_; }
  const std::array<std::uint8_t, 256>& GammaTable() const { return gamma_table_; }

  // Converts count pixels. One source pointer: interleaved samples; more:
  // one plane per sample in the scheme's order. Of the pixels, only those
  // whose bit is set in mask (128 first, rotating right) are converted.
  void ConvertPixelRow(std::span<const void* const> source, void* target, std::uint32_t count,
                       std::uint8_t mask = 0xFF);
  TPalette BuildColorPalette(std::span<const void* const> data, TPaletteLayout layout,
                             std::uint32_t color_count, bool reverse_order);
  TPalette BuildGrayPalette(bool minimum_is_white);
  // Which: 0 the source side, 1 the target side.
  TPixelFormat PixelFormatFor(int which) const;

 private:
  using Converter = void (TColorManager::*)(std::span<const void* const>, void*, std::uint32_t,
                                            std::uint8_t);
  void SelectConverter();
  void BuildGammaTable();
  void BuildChromaTables();
  void ConvertPacked(std::span<const void* const>, void*, std::uint32_t, std::uint8_t);
  void ConvertGray(std::span<const void* const>, void*, std::uint32_t, std::uint8_t);
  void ConvertRGB(std::span<const void* const>, void*, std::uint32_t, std::uint8_t);
  void ConvertCMYK(std::span<const void* const>, void*, std::uint32_t, std::uint8_t);
  void ConvertLab(std::span<const void* const>, void*, std::uint32_t, std::uint8_t);
  void ConvertYCbCr(std::span<const void* const>, void*, std::uint32_t, std::uint8_t);
  void ConvertIndexed16To16(std::span<const void* const>, void*, std::uint32_t, std::uint8_t);
  void ConvertIndexed16ToN(std::span<const void* const>, void*, std::uint32_t, std::uint8_t);
  void ConvertIndexedNTo16(std::span<const void* const>, void*, std::uint32_t, std::uint8_t);

  bool settings_changed_ = true;
  std::uint8_t source_bits_ = 8;
  std::uint8_t target_bits_ = 8;
  std::uint8_t source_samples_ = 3;
  std::uint8_t target_samples_ = 3;
  float main_gamma_ = 1.0f;
  float display_gamma_ = 2.2f;
  std::array<std::uint8_t, 256> gamma_table_{};
  std::array<float, 3> chroma_ = {0.299f, 0.587f, 0.114f};
  std::uint8_t horizontal_subsampling_ = 1;
  std::uint8_t vertical_subsampling_ = 1;
  std::array<std::int32_t, 256> cr_to_red_{};
  std::array<std::int32_t, 256> cb_to_blue_{};
  std::array<std::int32_t, 256> cr_to_green_{};
  std::array<std::int32_t, 256> cb_to_green_{};
  TColorScheme source_scheme_ = csRGB;
  TColorScheme target_scheme_ = csBGR;
  Converter row_converter_ = nullptr;
  bool reverse_channels_ = false;  // the converter writes samples 0 and 2 exchanged
  TConvertFlags source_flags_ = 0;
  TConvertFlags target_flags_ = 0;
};

}  // namespace quarno
