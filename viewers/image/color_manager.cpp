/*
 * Converts rows of pixels between colour schemes and bit depths, and builds palettes to go with
 * them. The depth, sample count and scheme setters check and store a value and mark the settings
 * as changed; the next ConvertPixelRow then has SelectConverter pick one member function, which
 * serves the following rows until a setting changes again. With a mask, the source holds just the
 * selected pixels, packed together, while the target is a full row whose other pixels stay as they
 * were. The gamma table is built by the constructor and SetGamma, the chroma tables only while a
 * converter is being picked.
 */
#include "viewers/image/color_manager.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "viewers/image/graphic_errors.hpp"
#include "viewers/image/pixel_order.hpp"

namespace quarno {

namespace {

constexpr const char* kBadBits = "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.";
constexpr const char* kBadSamples = "Sample count per pixel does not correspond to the given color scheme.";
constexpr const char* kIndexedMix = "Conversion between indexed and non-indexed pixel formats is not supported.";
constexpr const char* kNoConverter = "Color conversion failed. Could not find a proper method.";
constexpr const char* kBadSubsampling = "Subsampling value is invalid. Allowed are 1, 2 and 4.";
constexpr const char* kVerticalSubsampling =
    "Vertical subsampling value must be <= horizontal subsampling value.";

unsigned Load16(const std::uint8_t* p) {
  std::uint16_t w;
  // Copied rather than read through a cast pointer, since a row may start at an odd address. The
  // word comes out in the machine's own byte order.
  std::memcpy(&w, p, 2);
  return w;
}
void Store16(std::uint8_t* p, unsigned v) {
  const auto w = static_cast<std::uint16_t>(v);
  std::memcpy(p, &w, 2);
}
unsigned Swap16(unsigned v) { return ((v & 0xFF) << 8) | ((v >> 8) & 0xFF); }
int Clamp255(long v) { return static_cast<int>(std::clamp<long>(v, 0, 255)); }
int RoundEven(double v) { return static_cast<int>(std::lrint(v)); }
// Walks the pixels of a row that a mask selects: bit 7 stands for the first
// pixel, bit 6 for the second and so on, round again every eight pixels.
class MaskedPixels {
 public:
  explicit MaskedPixels(std::uint8_t mask) : mask_(mask) {}
  // Whether the next pixel is selected; moves on to the one after.
  bool Next() {
    // Mask 0x88, for example, selects pixels 0 and 4 of each eight. The converters call this once
    // per target pixel and step the source only when it returns true.
    const bool selected = mask_ & bit_;
    bit_ = bit_ == 1 ? 0x80 : static_cast<std::uint8_t>(bit_ >> 1);
    return selected;
  }

 private:
  std::uint8_t mask_;
  std::uint8_t bit_ = 0x80;
};
// Bit fields packed most significant first. At depths that do not divide 8
// (3, 5, 6, 7) a field straddles two bytes, so a row of n fields takes
// exactly (bits * n + 7) / 8 bytes and nothing past them is touched.
unsigned ReadField(const std::uint8_t* row, std::uint64_t bit, int bits) {
  unsigned v = 0;
  // Example at 3 bits: the third field starts at bit 6, so bytes 0x01 0x80 give the bits 0, 1 and
  // 1, which is 3.
  for (int i = 0; i < bits; ++i, ++bit) v = (v << 1) | ((row[bit >> 3] >> (7 - (bit & 7))) & 1u);
  return v;
}
void WriteField(std::uint8_t* row, std::uint64_t bit, int bits, unsigned v) {
  for (int i = bits - 1; i >= 0; --i, ++bit) {
    const auto mask = static_cast<std::uint8_t>(0x80u >> (bit & 7));
    // Sets or clears the field's own bits and keeps the rest of the byte. The target needs no
    // zeroing first, and neighbours written by an earlier masked call survive.
    row[bit >> 3] = static_cast<std::uint8_t>(((v >> i) & 1u) ? row[bit >> 3] | mask : row[bit >> 3] & ~mask);
  }
}

// Grey counts as indexed because its samples pass through as single values, with no mixing of
// channels. Grey with alpha belongs here only as a source: ConvertGray drops the alpha, and no
// converter produces it.
bool IsIndexedSource(TColorScheme s) { return s == csIndexed || s == csGray || s == csGrayAlpha; }
bool IsIndexedTarget(TColorScheme s) { return s == csIndexed || s == csGray; }

// Reads the samples of one pixel from an interleaved row or from planes.
struct SampleReader {
  const std::uint8_t* planes[4] = {};
  bool planar = false;
  int sample_bytes = 1;
  int step = 1;  // samples per pixel of an interleaved row

  SampleReader(std::span<const void* const> source, int bits, int samples_per_pixel) {
    // More than one pointer means one plane per sample; a single pointer means an interleaved row.
    // Pointers past the fourth are ignored.
    planar = source.size() > 1;
    sample_bytes = bits > 8 ? 2 : 1;
    step = samples_per_pixel;
    for (std::size_t i = 0; i < source.size() && i < 4; ++i)
      planes[i] = static_cast<const std::uint8_t*>(source[i]);
  }
  unsigned Get(int k) const {
    // A null plane, or one that was not passed, reads as 0 instead of being followed, so a pixel
    // can still be put together from the planes that are there.
    const std::uint8_t* p = planar ? planes[k] : (planes[0] ? planes[0] + k * sample_bytes : nullptr);
    if (!p) return 0;
    return sample_bytes == 1 ? *p : Load16(p);
  }
  void Next() {
    if (planar) {
      // Null planes must stay null here, as Get recognises a missing plane by that.
      for (auto*& p : planes)
        if (p) p += sample_bytes;
    } else if (planes[0]) {
      planes[0] += step * sample_bytes;
    }
  }
};

// Per-sample steps, picked once per row.
using SampleFn = unsigned (*)(const std::uint8_t* gamma, unsigned v);
unsigned SCopy(const std::uint8_t*, unsigned v) { return v; }
unsigned SGamma(const std::uint8_t* g, unsigned v) { return g[v & 0xFF]; }
unsigned SSwap(const std::uint8_t*, unsigned v) { return Swap16(v); }
template <bool kGamma, bool kSwap>
unsigned SUp(const std::uint8_t* g, unsigned v) {
  if (kGamma) v = g[v & 0xFF];
  // Times 257 repeats the byte in both halves, so 0xAB becomes 0xABAB and 255 becomes exactly
  // 65535. As both halves are equal, a byte swap leaves the value unchanged.
  v *= 257;
  return kSwap ? Swap16(v) : v;
}
template <bool kGamma, bool kSwap>
unsigned SDown(const std::uint8_t* g, unsigned v) {
  // The swap has to come before the scaling, which needs the sample's true value. The division
  // rounds down: 65535 gives 255, 257 gives 1 and 256 gives 0. The result is at most 255, so it
  // can index the gamma table.
  if (kSwap) v = Swap16(v);
  v = v * 255 / 65535;
  return kGamma ? g[v] : v;
}

SampleFn PickSampleFn(int source_bits, int target_bits, bool gamma, bool swap) {
  if (source_bits == 8 && target_bits == 8) return gamma ? SGamma : SCopy;
  if (source_bits == 8 && target_bits == 16) {
    if (gamma) return swap ? SUp<true, true> : SUp<true, false>;
    return swap ? SUp<false, true> : SUp<false, false>;
  }
  if (source_bits == 16 && target_bits == 8) {
    if (gamma) return swap ? SDown<true, true> : SDown<true, false>;
    return swap ? SDown<false, true> : SDown<false, false>;
  }
  // For 16 bits to 16 the gamma request has no effect: the table has one entry per byte value, so
  // the samples are copied or swapped only.
  return swap ? SSwap : SCopy;
}

bool Is8Or16(int bits) { return bits == 8 || bits == 16; }

// CIE L*a*b* (white at L 100, a and b 0) to linear sRGB through XYZ, with
// the white of daylight (D65) that sRGB itself takes.
void LabToLinearRgb(double l, double a, double b, double rgb[3]) {
  // Undoes the CIE lightness curve: a cube above 6/29 and a straight line below it. With L 0, fy
  // is 16/116, which equals 4/29, so the line gives 0 and black stays black. With L 100 and a and
  // b 0, all three arguments are 1 and red, green and blue each come out at about 1.
  auto inverse = [](double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); };
  const double fy = (l + 16) / 116;
  const double x = 0.95047 * inverse(fy + a / 500), y = inverse(fy), z = 1.08883 * inverse(fy - b / 200);
  rgb[0] = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
  rgb[1] = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
  rgb[2] = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
}

// Linear light to the sRGB curve, 0 to 1.
double EncodeSrgb(double v) {
  // Negative values, from colours outside sRGB, also take this branch, so pow never sees a
  // negative base. The result may lie outside 0 to 1; ConvertLab clamps it.
  if (v <= 0.0031308) return 12.92 * v;
  return 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// Writes samples of one pixel into an interleaved target row.
struct SampleWriter {
  std::uint8_t* p;
  int sample_bytes;
  int step;
  void Put(int k, unsigned v) const {
    if (sample_bytes == 1)
      p[k] = static_cast<std::uint8_t>(v);
    else
      Store16(p + 2 * k, v);
  }
  // Red, green and blue in the target's order: blue first when `reversed`.
  void PutColor(bool reversed, unsigned red, unsigned green, unsigned blue) const {
    // Samples 0 to 2 are all this touches. In a four-sample target the alpha keeps its old value
    // unless the converter writes it separately, which only ConvertRGB does.
    Put(reversed ? 2 : 0, red);
    Put(1, green);
    Put(reversed ? 0 : 2, blue);
  }
  void Next() { p += step * sample_bytes; }
};

}  // namespace

// Gives ConvertRGB and BuildColorPalette a filled gamma table even if SetGamma is never called.
TColorManager::TColorManager() { BuildGammaTable(); }

void TColorManager::SetSourceBitsPerSample(std::uint8_t bits) {
  // The check comes before any assignment, so a refused depth leaves the previous one in force.
  // The other depth and sample count setters keep to the same order.
  if (bits < 1 || bits > 16) throw EColorConversionError(kBadBits);
  // Only a real change asks for a new converter. Setting the same value again, even before every
  // row, costs no new selection.
  if (bits != source_bits_) settings_changed_ = true;
  source_bits_ = bits;
}

void TColorManager::SetTargetBitsPerSample(std::uint8_t bits) {
  if (bits < 1 || bits > 16) throw EColorConversionError(kBadBits);
  if (bits != target_bits_) settings_changed_ = true;
  target_bits_ = bits;
}

void TColorManager::SetSourceSamplesPerPixel(std::uint8_t samples) {
  if (samples < 1 || samples > 4) throw EColorConversionError(kBadSamples);
  if (samples != source_samples_) settings_changed_ = true;
  source_samples_ = samples;
}

void TColorManager::SetTargetSamplesPerPixel(std::uint8_t samples) {
  if (samples < 1 || samples > 4) throw EColorConversionError(kBadSamples);
  if (samples != target_samples_) settings_changed_ = true;
  target_samples_ = samples;
}

void TColorManager::SetSourceColorScheme(TColorScheme scheme) {
  if (scheme != source_scheme_) settings_changed_ = true;
  source_scheme_ = scheme;
}

void TColorManager::SetTargetColorScheme(TColorScheme scheme) {
  if (scheme != target_scheme_) settings_changed_ = true;
  target_scheme_ = scheme;
}

void TColorManager::SetGamma(float main_gamma, float display_gamma) {
  // Zero, negative and NaN values fall back to 1.0 and 2.2, which keeps the divisor in
  // BuildGammaTable above zero.
  main_gamma_ = (main_gamma > 0) ? main_gamma : 1.0f;  // NaN fails the test too
  display_gamma_ = (display_gamma > 0) ? display_gamma : 2.2f;
  // The table is rebuilt at once and scaled to the target depth of this moment. For a target below
  // 8 bits, set the depth before calling this.
  BuildGammaTable();
}

void TColorManager::SetYCbCrParameters(std::span<const float> coefficients, std::uint8_t horizontal,
                                       std::uint8_t vertical) {
  // A span shorter than three replaces just the leading coefficients and keeps the others. They
  // are stored before the subsampling check, so they stay changed even when that check throws.
  // Call this before the first row is converted: the coefficients take effect when SelectConverter
  // builds the chroma tables.
  for (std::size_t i = 0; i < coefficients.size() && i < 3; ++i) chroma_[i] = coefficients[i];
  auto valid = [](std::uint8_t v) { return v == 1 || v == 2 || v == 4; };
  if (!valid(horizontal) || !valid(vertical)) throw EColorConversionError(kBadSubsampling);
  if (vertical > horizontal) throw EColorConversionError(kVerticalSubsampling);
  horizontal_subsampling_ = horizontal;
  vertical_subsampling_ = vertical;
}

void TColorManager::BuildGammaTable() {
  // Entry i is (i / 255) raised to 1 / (main * display), scaled to the target's top value. With
  // gammas 1.0 and 2.2 and 8 bits, entry 128 is 186, while 0 and 255 map to themselves.
  const double factor = 1.0 / (static_cast<double>(main_gamma_) * display_gamma_);
  // Pictures below 8 bits read the table only through 8-bit palette values.
  const double source_high = 255;
  const double target_high = target_bits_ >= 8 ? 255 : (1 << target_bits_) - 1;
  for (int i = 0; i <= 255; ++i)
    gamma_table_[i] = static_cast<std::uint8_t>(RoundEven(std::pow(i / source_high, factor) * target_high));
}

void TColorManager::BuildChromaTables() {
  const double kr = chroma_[0], kg = chroma_[1], kb = chroma_[2];
  const bool photo = source_scheme_ == csPhotoYCC;
  for (int i = 0; i < 256; ++i) {
    // The zero point of each chroma sample: 128 for YCbCr, but 137 and 156 for Photo YCC.
    const double xr = photo ? i - 137 : i - 128;
    const double xb = photo ? i - 156 : i - 128;
    // With a red coefficient of 0.299 the factor is 1.402, so a YCbCr sample of 228, 100 above the
    // middle, adds 140 to red. Working this out for all 256 values leaves ConvertYCbCr with only
    // lookups and sums for each pixel.
    cr_to_red_[i] = RoundEven(xr * (2 - 2 * kr));
    cb_to_blue_[i] = RoundEven(xb * (2 - 2 * kb));
    // A zero green coefficient would divide by zero; green then simply follows the luma.
    cr_to_green_[i] = kg == 0 ? 0 : -RoundEven(xr * kr * (2 - 2 * kr) / kg);
    cb_to_green_[i] = kg == 0 ? 0 : -RoundEven(xb * kb * (2 - 2 * kb) / kg);
  }
}

void TColorManager::SelectConverter() {
  row_converter_ = nullptr;
  // Cleared before anything can throw. A pair refused below therefore leaves no converter and no
  // pending change, and the next row with the same settings fails in ConvertPixelRow with
  // kNoConverter instead.
  settings_changed_ = false;
  if (IsIndexedSource(source_scheme_) != IsIndexedTarget(target_scheme_))
    throw EColorConversionError(kIndexedMix);
  auto alpha_scheme = [](TColorScheme s) { return s == csGrayAlpha || s == csRGBA || s == csBGRA; };
  // The alpha flag follows the scheme and is set or cleared on each selection, so one left over
  // from an earlier scheme cannot make a converter step by the wrong number of samples. The other
  // flags are kept.
  source_flags_ = alpha_scheme(source_scheme_) ? (source_flags_ | cfAlpha) : (source_flags_ & ~cfAlpha);
  target_flags_ = alpha_scheme(target_scheme_) ? (target_flags_ | cfAlpha) : (target_flags_ & ~cfAlpha);

  const bool rgb_side = target_scheme_ == csRGB || target_scheme_ == csRGBA;
  const bool bgr_side = target_scheme_ == csBGR || target_scheme_ == csBGRA;
  switch (source_scheme_) {
    case csIndexed:
      if (source_bits_ == 16 && target_bits_ == 16)
        row_converter_ = &TColorManager::ConvertIndexed16To16;
      else if (source_bits_ == 16)
        row_converter_ = &TColorManager::ConvertIndexed16ToN;
      else if (target_bits_ == 16)
        row_converter_ = &TColorManager::ConvertIndexedNTo16;
      else
        row_converter_ = &TColorManager::ConvertPacked;
      return;
    case csGray:
      if (source_bits_ == 16 || target_bits_ == 16) {
        // With 16 bits on one side the other needs at least 8. A pair such as 16 to 4 leaves the
        // converter null, which ConvertPixelRow reports.
        if (source_bits_ >= 8 && target_bits_ >= 8) row_converter_ = &TColorManager::ConvertGray;
      } else {
        row_converter_ = &TColorManager::ConvertPacked;
      }
      return;
    case csGrayAlpha:
      if (Is8Or16(source_bits_) && Is8Or16(target_bits_)) row_converter_ = &TColorManager::ConvertGray;
      return;
    default:
      break;
  }
  // Colour sources can only become RGB or BGR, with or without alpha. Any other target leaves the
  // converter null.
  if (!rgb_side && !bgr_side) return;
  switch (source_scheme_) {
    case csRGB:
    case csRGBA:
      row_converter_ = &TColorManager::ConvertRGB;
      // For RGB and BGR sources the flag means that the two orders differ, not that the target is
      // blue first: BGR to BGR goes through unreversed.
      reverse_channels_ = bgr_side;
      break;
    case csBGR:
    case csBGRA:
      row_converter_ = &TColorManager::ConvertRGB;
      reverse_channels_ = rgb_side;
      break;
    case csCMYK:
      row_converter_ = &TColorManager::ConvertCMYK;
      // This converter works its result out as red, green, blue, so here the target's order alone
      // decides. The same holds for Lab and YCbCr below.
      reverse_channels_ = bgr_side;
      break;
    case csCIELab:
      row_converter_ = &TColorManager::ConvertLab;
      reverse_channels_ = bgr_side;
      break;
    case csYCbCr:
    case csPhotoYCC:
      // The tables depend on the source scheme as well as the coefficients, since Photo YCC has
      // other zero points, so they are rebuilt whenever this converter is selected.
      BuildChromaTables();
      row_converter_ = &TColorManager::ConvertYCbCr;
      reverse_channels_ = bgr_side;
      break;
    default:
      break;
  }
}

void TColorManager::ConvertPixelRow(std::span<const void* const> source, void* target,
                                    std::uint32_t count, std::uint8_t mask) {
  // `count` is the number of target pixels, selected or not; the source needs samples only for the
  // selected ones. The converter is settled before the row is looked at, so an unsupported pair
  // throws even for an empty row.
  if (settings_changed_) SelectConverter();
  if (!row_converter_) throw EColorConversionError(kNoConverter);
  if (source.empty() || !target || count == 0) return;
  (this->*row_converter_)(source, target, count, mask);
}

// Indexed and grey samples of up to 8 bits, packed most significant first.
void TColorManager::ConvertPacked(std::span<const void* const> source, void* target, std::uint32_t count,
                                  std::uint8_t mask) {
  const int sb = source_bits_, tb = target_bits_;
  if (sb > 8 || tb > 8) return;
  const auto* src = static_cast<const std::uint8_t*>(source[0]);
  auto* dst = static_cast<std::uint8_t*>(target);
  // With equal depths and every pixel selected, source and target bits line up and whole bytes can
  // be copied: 9 pixels of 1 bit take 2 bytes. A partial mask rules this out, as its source pixels
  // sit closer together than their target places.
  if (sb == tb && mask == 0xFF) {
    std::memcpy(dst, src, (static_cast<std::size_t>(sb) * count + 7) / 8);
    return;
  }
  const unsigned source_max = (1u << sb) - 1, target_max = (1u << tb) - 1;
  std::uint64_t source_bit = 0;
  MaskedPixels selected(mask);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (selected.Next()) {
      const unsigned v = ReadField(src, source_bit, sb);
      source_bit += sb;
      // Scaling maps the top value to the top value and rounds down in between. From 4 bits to 8,
      // index 5 becomes 85, the slot where BuildColorPalette puts entry 5. From 4 bits to 1, only
      // 15 gives 1.
      WriteField(dst, std::uint64_t{i} * tb, tb, v * target_max / source_max);
    }
  }
}

void TColorManager::ConvertGray(std::span<const void* const> source, void* target, std::uint32_t count,
                                std::uint8_t mask) {
  const int sb = source_bits_, tb = target_bits_;
  if (!Is8Or16(sb) || !Is8Or16(tb)) return;
  const bool swap = source_flags_ & cfSwapBytes;
  SampleFn fn = PickSampleFn(sb, tb, false, sb == 16 && swap);
  if (sb == 8 && tb == 16) fn = SUp<false, false>;  // the swap flag describes 16-bit sources only
  // With alpha the reader steps two samples per pixel but only the first is taken, so the target
  // is plain grey. Planes need no such step: each moves on by one sample.
  SampleReader in(source, sb, (source_flags_ & cfAlpha) ? 2 : 1);
  SampleWriter out{static_cast<std::uint8_t*>(target), tb / 8, 1};
  MaskedPixels selected(mask);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (selected.Next()) {
      out.Put(0, fn(nullptr, in.Get(0)));
      in.Next();
    }
    out.Next();
  }
}

void TColorManager::ConvertRGB(std::span<const void* const> source, void* target, std::uint32_t count,
                               std::uint8_t mask) {
  const int sb = source_bits_, tb = target_bits_;
  if (!Is8Or16(sb) || !Is8Or16(tb)) return;
  const bool swap = source_flags_ & cfSwapBytes;
  const SampleFn color = PickSampleFn(sb, tb, target_flags_ & cfGamma, swap);
  // Alpha changes depth like the colours but never goes through the gamma table, as it is a share
  // of coverage and not a brightness.
  const SampleFn alpha = PickSampleFn(sb, tb, false, swap);
  const bool source_alpha = source_flags_ & cfAlpha, target_alpha = target_flags_ & cfAlpha;
  const bool copy_alpha = source_alpha && target_alpha;
  SampleReader in(source, sb, source_alpha ? 4 : 3);
  SampleWriter out{static_cast<std::uint8_t*>(target), tb / 8, target_alpha ? 4 : 3};
  // Where the source's first and third samples land in the target; 0 and 2, or 2 and 0 when the
  // orders differ.
  const int first = reverse_channels_ ? 2 : 0, last = 2 - first;
  if (!source.empty() && tb == 8 && !(target_flags_ & cfGamma) && mask == 0xFF && (copy_alpha || !target_alpha)) {
    // Every pixel to bytes: the same result without the per-sample calls,
    // which decide how fast whole pictures load.
    const int in_step = source_alpha ? 4 : 3, out_step = target_alpha ? 4 : 3;
    auto* d = static_cast<std::uint8_t*>(target);
    const std::uint8_t* p[4] = {};
    const bool planar = source.size() > 1;
    for (std::size_t k = 0; k < source.size() && k < 4; ++k) p[k] = static_cast<const std::uint8_t*>(source[k]);
    // Checked once here because the loops below use the pointers without testing them. If a needed
    // plane is missing, the row is left as it was.
    if (!p[0] || (planar && (!p[1] || !p[2] || (copy_alpha && !p[3])))) return;
    if (sb == 8 && !planar && in_step == 3 && out_step == 3) {
      // The common case, three bytes to three: whole rows at once.
      if (reverse_channels_) SwapRedBlue24(p[0], d, count);
      else std::memmove(d, p[0], std::size_t{count} * 3);
    } else if (sb == 8) {
      // The index is widened before the multiplication, so long rows do not overflow 32 bits.
      auto at = [&](int k, std::uint32_t i) { return planar ? p[k][i] : p[0][std::size_t{i} * in_step + k]; };
      for (std::uint32_t i = 0; i < count; ++i, d += out_step) {
        d[first] = at(0, i), d[1] = at(1, i), d[last] = at(2, i);
        if (copy_alpha) d[3] = at(3, i);
      }
    } else {
      auto at = [&](int k, std::uint32_t i) {
        const std::uint8_t* q = planar ? p[k] + 2 * std::size_t{i} : p[0] + 2 * (std::size_t{i} * in_step + k);
        // Puts the sample together low byte first, or high byte first when the source is marked as
        // swapped. The scaling on the next line rounds down just as SDown does.
        const unsigned v = swap ? (q[0] << 8) | q[1] : q[0] | (q[1] << 8);
        return static_cast<std::uint8_t>(v * 255 / 65535);
      };
      for (std::uint32_t i = 0; i < count; ++i, d += out_step) {
        d[first] = at(0, i), d[1] = at(1, i), d[last] = at(2, i);
        if (copy_alpha) d[3] = at(3, i);
      }
    }
    return;
  }
  MaskedPixels selected(mask);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (selected.Next()) {
      // The three samples are taken in source order, so for a BGR source the argument named red
      // holds blue. The reverse flag was chosen with that in mind.
      out.PutColor(reverse_channels_, color(gamma_table_.data(), in.Get(0)), color(gamma_table_.data(), in.Get(1)),
                   color(gamma_table_.data(), in.Get(2)));
      if (copy_alpha) out.Put(3, alpha(nullptr, in.Get(3)));
      in.Next();
    }
    out.Next();
  }
}

void TColorManager::ConvertCMYK(std::span<const void* const> source, void* target, std::uint32_t count,
                                std::uint8_t mask) {
  const int sb = source_bits_, tb = target_bits_;
  if (!Is8Or16(sb) || !Is8Or16(tb)) return;
  const bool swap = (source_flags_ & cfSwapBytes) && sb == 16;
  SampleReader in(source, sb, 4);
  SampleWriter out{static_cast<std::uint8_t*>(target), tb / 8, (target_flags_ & cfAlpha) ? 4 : 3};
  MaskedPixels selected(mask);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (selected.Next()) {
      unsigned k = in.Get(3);
      // Black is fetched and swapped once per pixel, since it darkens all three inks.
      if (swap) k = Swap16(k);
      unsigned result[3];
      for (int c = 0; c < 3; ++c) {
        long v = in.Get(c);
        if (sb == 8) {
          // Ink and black combine as v + k - v * k / 255, which never passes 255, and the light
          // left over is the colour. Ink 128 with black 64 gives 128 + 64 - 32 = 160, so the
          // result is 95.
          const int r = Clamp255(255 - (v + k - v * k / 255));
          result[c] = tb == 8 ? r : r * 257u;
        } else {
          if (swap) v = Swap16(static_cast<unsigned>(v));
          const long t = v + k - v * k / 65535;
          // The 16-bit sum is brought down to 8 bits before it is subtracted: 32768 becomes 127,
          // and the result is 128.
          result[c] = tb == 8 ? Clamp255(255 - t * 255 / 65535)
                              : static_cast<unsigned>(std::clamp<long>(65535 - t, 0, 65535));
        }
      }
      out.PutColor(reverse_channels_, result[0], result[1], result[2]);
      in.Next();
    }
    out.Next();
  }
}

void TColorManager::ConvertLab(std::span<const void* const> source, void* target, std::uint32_t count,
                               std::uint8_t mask) {
  const int sb = source_bits_, tb = target_bits_;
  if (!Is8Or16(sb) || !Is8Or16(tb)) return;
  const bool scaled = source_flags_ & cfLabScaled, offset = source_flags_ & cfLabOffset;
  const bool swap = (source_flags_ & cfSwapBytes) && sb == 16;
  const double top = sb == 16 ? 65535 : 255;
  SampleReader in(source, sb, 3);
  SampleWriter out{static_cast<std::uint8_t*>(target), tb / 8, (target_flags_ & cfAlpha) ? 4 : 3};
  // a and b: around the middle of the range with the offset, else signed
  // numbers; a 16-bit sample counts 256 steps for one.
  auto chroma = [&](unsigned raw) -> double {
    // In 16 bits with the offset, 33024 means 1. In 8 bits, 138 with the offset and 10 without it
    // both mean 10, while 0xF6 without it means -10.
    if (sb == 16) return offset ? (static_cast<double>(raw) - 32768) / 256 : static_cast<std::int16_t>(raw) / 256.0;
    return offset ? static_cast<double>(raw) - 128 : static_cast<std::int8_t>(raw & 0xFF);
  };
  // Bytes are swapped before the number is interpreted, because the sign of a and b sits in the
  // high byte.
  auto sample = [&](int k) { return swap ? Swap16(in.Get(k)) : in.Get(k); };
  MaskedPixels selected(mask);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (selected.Next()) {
      // Scaled lightness spreads 0 to 100 over the sample's whole range, so 255 in 8 bits means
      // 100. Otherwise the sample is the lightness itself.
      const double l = scaled ? sample(0) * 100 / top : sample(0);
      double linear[3];
      LabToLinearRgb(l, chroma(sample(1)), chroma(sample(2)), linear);
      unsigned result[3];
      for (int c = 0; c < 3; ++c) {
        // Lab can describe colours that sRGB cannot show. Their channels fall outside 0 to 1 and
        // are cut to the nearest end before rounding to an integer.
        const double v = std::clamp(EncodeSrgb(linear[c]), 0.0, 1.0);
        result[c] = static_cast<unsigned>(std::lrint(v * (tb == 16 ? 65535 : 255)));
      }
      out.PutColor(reverse_channels_, result[0], result[1], result[2]);
      in.Next();
    }
    out.Next();
  }
}

void TColorManager::ConvertYCbCr(std::span<const void* const> source, void* target, std::uint32_t count,
                                 std::uint8_t mask) {
  const int sb = source_bits_, tb = target_bits_;
  if (!Is8Or16(sb) || !Is8Or16(tb)) return;
  const bool swap = (source_flags_ & cfSwapBytes) && sb == 16;
  SampleReader in(source, sb, 3);
  SampleWriter out{static_cast<std::uint8_t*>(target), tb / 8, (target_flags_ & cfAlpha) ? 4 : 3};
  MaskedPixels selected(mask);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (selected.Next()) {
      // Each selected pixel takes one sample of all three components, so subsampled chroma has to
      // be spread to full width before it gets here. The subsampling factors are not consulted.
      unsigned s[3] = {in.Get(0), in.Get(1), in.Get(2)};
      if (swap)
        for (auto& v : s) v = Swap16(v);
      unsigned result[3];
      if (sb == 16 && tb == 16) {
        // The Photo YCC constants are the one 16-bit formula there is.
        const double y = 1.3584 * s[0], c1 = s[1] - 40092.0, c2 = s[2] - 35209.0;
        const long r = std::lrint(y + 1.8215 * c2), g = std::lrint(y - 0.927144 * c2 - 0.430273 * c1),
                   b = std::lrint(y + 2.2179 * c1);
        result[0] = static_cast<std::uint16_t>(r);
        result[1] = static_cast<std::uint16_t>(g);
        result[2] = static_cast<std::uint16_t>(b);
      } else {
        // The chroma tables have 256 entries, so 16-bit samples must be reduced to bytes before
        // they serve as indexes.
        if (sb == 16)
          for (auto& v : s) v = v * 255 / 65535;
        const long y = s[0];
        const unsigned cb = s[1], cr = s[2];
        // Luma plus chroma can leave the byte range at either end: 200 plus 140 is cut to 255.
        result[0] = Clamp255(y + cr_to_red_[cr]);
        result[1] = Clamp255(y + cb_to_green_[cb] + cr_to_green_[cr]);
        result[2] = Clamp255(y + cb_to_blue_[cb]);
        if (tb == 16)
          for (auto& v : result) v *= 257;
      }
      out.PutColor(reverse_channels_, result[0], result[1], result[2]);
      in.Next();
    }
    out.Next();
  }
}

void TColorManager::ConvertIndexed16To16(std::span<const void* const> source, void* target,
                                         std::uint32_t count, std::uint8_t mask) {
  const bool swap = source_flags_ & cfSwapBytes;
  const auto* src = static_cast<const std::uint8_t*>(source[0]);
  auto* dst = static_cast<std::uint8_t*>(target);
  // A straight copy needs both conditions: a swap changes the bytes, and a partial mask spreads
  // the source pixels out.
  if (mask == 0xFF && !swap) {
    std::memcpy(dst, src, std::size_t{count} * 2);
    return;
  }
  MaskedPixels selected(mask);
  for (std::uint32_t i = 0; i < count; ++i, dst += 2) {
    if (selected.Next()) {
      const unsigned v = Load16(src);
      Store16(dst, swap ? Swap16(v) : v);
      src += 2;
    }
  }
}

void TColorManager::ConvertIndexed16ToN(std::span<const void* const> source, void* target,
                                        std::uint32_t count, std::uint8_t mask) {
  const int tb = target_bits_;
  if (tb > 8) return;
  const bool swap = source_flags_ & cfSwapBytes;
  const auto* src = static_cast<const std::uint8_t*>(source[0]);
  auto* dst = static_cast<std::uint8_t*>(target);
  const unsigned target_max = (1u << tb) - 1;
  MaskedPixels selected(mask);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (selected.Next()) {
      unsigned v = Load16(src);
      src += 2;
      if (swap) v = Swap16(v);
      // At 4 bits each target step covers 4369 source values: 4368 still gives 0, 4369 gives 1,
      // and only 65535 gives 15.
      WriteField(dst, std::uint64_t{i} * tb, tb, v * target_max / 65535);
    }
  }
}

void TColorManager::ConvertIndexedNTo16(std::span<const void* const> source, void* target,
                                        std::uint32_t count, std::uint8_t mask) {
  const int sb = source_bits_;
  if (sb > 8) return;
  const bool swap = source_flags_ & cfSwapBytes;
  const auto* src = static_cast<const std::uint8_t*>(source[0]);
  auto* dst = static_cast<std::uint8_t*>(target);
  const unsigned source_max = (1u << sb) - 1;
  std::uint64_t source_bit = 0;
  MaskedPixels selected(mask);
  for (std::uint32_t i = 0; i < count; ++i, dst += 2) {
    if (selected.Next()) {
      unsigned v = ReadField(src, source_bit, sb);
      source_bit += sb;
      // Stretches the full source range over 16 bits: at 4 bits, 1 becomes 4369 and 15 becomes
      // 65535.
      v = v * 65535 / source_max;
      Store16(dst, swap ? Swap16(v) : v);
    }
  }
}

TPalette TColorManager::BuildColorPalette(std::span<const void* const> data, TPaletteLayout layout,
                                          std::uint32_t color_count, bool reverse_order) {
  const std::uint32_t count = std::min<std::uint32_t>(color_count, 256);
  TPalette palette(count);
  const bool gamma = target_flags_ & cfGamma;
  const bool swap = source_flags_ & cfSwapBytes;
  auto plane = [&](std::size_t k) {
    // A plane that was not passed counts as null, and its colour component then stays 0.
    return k < data.size() ? static_cast<const std::uint8_t*>(data[k]) : nullptr;
  };
  auto word_to_8 = [&](const std::uint8_t* p) {
    unsigned v = Load16(p);
    if (swap) v = Swap16(v);
    return static_cast<std::uint8_t>(v * 255 / 65535);
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t rgb[3] = {0, 0, 0};
    switch (layout) {
      case pfInterlaced8Triple:
      case pfInterlaced8Quad: {
        const auto* p = plane(0);
        if (!p) break;
        // A quad entry has a fourth byte that is stepped over but never read.
        p += i * (layout == pfInterlaced8Quad ? 4 : 3);
        rgb[0] = p[reverse_order ? 2 : 0];
        rgb[1] = p[1];
        rgb[2] = p[reverse_order ? 0 : 2];
        break;
      }
      case pfPlane8Triple:
      case pfPlane8Quad:
        // Planes are taken as red, green, blue in the order passed; `reverse_order` matters only
        // for interleaved entries.
        for (int c = 0; c < 3; ++c)
          if (plane(c)) rgb[c] = plane(c)[i];
        break;
      case pfInterlaced16Triple:
      case pfInterlaced16Quad: {
        const auto* p = plane(0);
        if (!p) break;
        // Three or four 16-bit words per entry, thus 6 or 8 bytes; the fourth word is skipped.
        p += i * (layout == pfInterlaced16Quad ? 8 : 6);
        // Reversed, the first word is blue, as with 8-bit entries.
        rgb[0] = word_to_8(p + (reverse_order ? 4 : 0));
        rgb[1] = word_to_8(p + 2);
        rgb[2] = word_to_8(p + (reverse_order ? 0 : 4));
        break;
      }
      case pfPlane16Triple:
      case pfPlane16Quad:
        for (int c = 0; c < 3; ++c)
          if (plane(c)) rgb[c] = word_to_8(plane(c) + 2 * i);
        break;
    }
    // Gamma comes after the reduction to 8 bits because the table is indexed by a byte.
    if (gamma)
      for (auto& v : rgb) v = gamma_table_[v];
    palette[i] = {rgb[0], rgb[1], rgb[2], 0};
  }
  if (target_bits_ <= 8) {
    const std::uint32_t source_max = (1u << source_bits_) - 1, target_max = (1u << target_bits_) - 1;
    // Depths that differ call for a palette with one slot per target index. From 8 bits to 4, slot
    // 3 takes entry 3 * 255 / 15 = 51. With equal depths, or a target above 8 bits, the palette
    // keeps the entries as read, at most 256 of them.
    if (source_max != target_max) {
      // Indexes past what was read (sources above 8 bits) take the last entry.
      TPalette resampled(target_max + 1);
      for (std::uint32_t i = 0; i <= target_max; ++i) {
        const std::uint64_t from = std::uint64_t{i} * source_max / target_max;
        // With no entries read, `count - 1` would wrap around, so the slots keep their initial
        // value.
        if (count) resampled[i] = palette[std::min<std::uint64_t>(from, count - 1)];
      }
      palette = std::move(resampled);
    }
  }
  return palette;
}

TPalette TColorManager::BuildGrayPalette(bool minimum_is_white) {
  // All samples of a pixel count together, up to 8 bits, so the palette has 2 to 256 entries and
  // the divisor below is at least 1.
  const int bits = std::min(target_bits_ * target_samples_, 8);
  const int n = 1 << bits;
  // The whole-number step is exact for 1, 2, 4 and 8 bits (255, 85, 17 and 1). At 3 bits it is 36,
  // so the brightest entry before gamma is 252.
  const int step = 255 / (n - 1);
  const bool gamma = target_flags_ & cfGamma;
  TPalette palette(n);
  for (int i = 0; i < n; ++i) {
    const auto v = static_cast<std::uint8_t>(gamma ? gamma_table_[i * step] : i * step);
    // When the minimum is white the ramp is stored back to front, so index 0 gets the brightest
    // grey.
    palette[minimum_is_white ? n - 1 - i : i] = {v, v, v, 0};
  }
  return palette;
}

TPixelFormat TColorManager::PixelFormatFor(int which) const {
  // 0 asks about the source; any other value asks about the target.
  const int bits = which == 0 ? source_bits_ : target_bits_;
  const int samples = which == 0 ? source_samples_ : target_samples_;
  switch (samples) {
    case 1:
      if (bits == 1) return pf1bit;
      // Two and three bits are widened to the 4-bit format and 9 to 16 bits are given as 8-bit.
      // Depths 5 to 7 have no match and end as pfCustom.
      if (bits >= 2 && bits <= 4) return pf4bit;
      if (bits >= 8 && bits <= 16) return pf8bit;
      return pfCustom;
    case 3: return bits <= 5 ? pf15bit : pf24bit;
    case 4: return bits < 8 ? pfCustom : pf32bit;
    default: return pfCustom;
  }
}

}  // namespace quarno
