/*
 * Pins the colour manager's pixel conversion, palettes, gamma table and pixel format choice to
 * literal expected values. A conversion test describes both sides in a Sides value, Apply hands it
 * to the manager's setters, and ConvertPixelRow then picks a converter from the combined settings.
 * Bad single values are refused by the setters, while an impossible pair of sides is noticed only
 * when a row is converted. Managers are created inside the tests or helpers, so no settings pass
 * from one test to another.
 */
#include "viewers/image/color_manager.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "viewers/image/graphic_errors.hpp"

namespace quarno {
namespace {

// Depths and sample counts are ints so that the tables can use plain literals; Apply narrows them.
// Flags left out of an initializer are 0.
struct Sides {
  int source_bits, target_bits, source_samples, target_samples;
  TColorScheme source, target;
  TConvertFlags source_flags = 0, target_flags = 0;
};

// The setters take one value at a time, so a half-applied setup may be a pair that cannot be
// converted. That does no harm, because the pair is judged in ConvertPixelRow.
void Apply(TColorManager& m, const Sides& s) {
  m.SetSourceBitsPerSample(static_cast<std::uint8_t>(s.source_bits));
  m.SetTargetBitsPerSample(static_cast<std::uint8_t>(s.target_bits));
  m.SetSourceSamplesPerPixel(static_cast<std::uint8_t>(s.source_samples));
  m.SetTargetSamplesPerPixel(static_cast<std::uint8_t>(s.target_samples));
  m.SetSourceColorScheme(s.source);
  m.SetTargetColorScheme(s.target);
  m.SetSourceOptions(s.source_flags);
  m.SetTargetOptions(s.target_flags);
}

// Converts one interleaved row on a new manager. count is in pixels, not bytes, and target_size
// must have room for all of them. The default mask 0xFF converts every pixel; a nonzero fill makes
// target bytes that were not written recognizable.
std::vector<std::uint8_t> Convert(const Sides& s, std::vector<std::uint8_t> source, std::size_t target_size,
                                  std::uint32_t count, std::uint8_t mask = 0xFF, std::uint8_t fill = 0) {
  TColorManager m;
  Apply(m, s);
  std::vector<std::uint8_t> target(target_size, fill);
  const void* rows[] = {source.data()};
  m.ConvertPixelRow(rows, target.data(), count, mask);
  return target;
}

// Lays 16-bit samples out low byte first, as a little-endian machine holds them in memory: 0x8000
// becomes 0x00, 0x80. Cases with cfSwapBytes spell out their bytes instead.
std::vector<std::uint8_t> Words(std::initializer_list<std::uint16_t> words) {
  std::vector<std::uint8_t> bytes;
  for (auto w : words) {
    bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  return bytes;
}

// The size of expected is also the size of the target buffer, so it must cover count pixels in the
// target format.
struct RowCase {
  const char* name;
  Sides setup;
  std::vector<std::uint8_t> source;
  std::uint32_t count;
  std::vector<std::uint8_t> expected;
};

// Narrowing rounds down: the 16-bit value 0x8000 is 127.5 on the 8-bit scale and gives 127, and
// 182 * 7 / 255 = 4.996 gives the 3-bit field 4. Widening stretches to the full range, so the
// 4-bit value 8 becomes 8 * 17 = 136. Results outside the range are clamped: in "ycbcr red" the
// red is 1.402 * 127 = 178, while the negative green becomes 0.
TEST(ColorManager, RowConvertersAgainstReferenceValues) {
  // With cfLabScaled, L runs from 0 to 255 instead of 0 to 100. cfLabOffset stores a and b with
  // 128 as their zero; without it they are signed, so neutral colours have 0 there.
  const TConvertFlags lab = cfLabScaled | cfLabOffset;
  const std::vector<RowCase> cases = {
      {"packed 4 to 8", {4, 8, 1, 1, csIndexed, csIndexed}, {0xF8}, 2, {255, 136}},
      {"packed 1 to 8", {1, 8, 1, 1, csGray, csGray}, {0xA0}, 3, {255, 0, 255}},
      {"packed 8 to 4 keeps fields", {8, 4, 1, 1, csGray, csGray}, {255, 0, 136}, 3, {0xF0, 0x80}},
      // Odd depths pack their fields across byte ends: 111 000 101 and 111 000 100.
      {"packed 3 to 8 across bytes", {3, 8, 1, 1, csGray, csGray}, {0xE2, 0x80}, 3, {255, 0, 182}},
      {"packed 8 to 3 across bytes", {8, 3, 1, 1, csGray, csGray}, {255, 0, 182}, 3, {0xE2, 0x00}},
      {"packed same depth copies", {4, 4, 1, 1, csIndexed, csIndexed}, {0x12, 0x34}, 4, {0x12, 0x34}},
      {"grey 8 to 16", {8, 16, 1, 1, csGray, csGray}, {0x12}, 1, Words({0x1212})},
      {"grey 16 to 8", {16, 8, 1, 1, csGray, csGray}, Words({0xFFFF, 0x8000}), 2, {255, 127}},
      {"grey 16 swapped to 8", {16, 8, 1, 1, csGray, csGray, cfSwapBytes}, {0xFF, 0x00}, 1, {254}},
      {"grey alpha drops alpha", {8, 8, 2, 1, csGrayAlpha, csGray}, {10, 99, 20, 99}, 2, {10, 20}},
      {"rgb to bgr", {8, 8, 3, 3, csRGB, csBGR}, {1, 2, 3}, 1, {3, 2, 1}},
      {"bgr to bgr", {8, 8, 3, 3, csBGR, csBGR}, {1, 2, 3}, 1, {1, 2, 3}},
      {"rgba to bgra keeps alpha", {8, 8, 4, 4, csRGBA, csBGRA}, {1, 2, 3, 4}, 1, {3, 2, 1, 4}},
      {"rgb 16 to bgr 8", {16, 8, 3, 3, csRGB, csBGR}, Words({0xFFFF, 0, 0x8000}), 1, {127, 0, 255}},
      {"rgb 16 swapped to 8", {16, 8, 3, 3, csRGB, csRGB, cfSwapBytes}, {0xFF, 0, 0, 0, 0x80, 0}, 1,
       {254, 0, 127}},
      {"rgb 8 to 16", {8, 16, 3, 3, csRGB, csRGB}, {1, 0, 255}, 1, Words({0x0101, 0, 0xFFFF})},
      {"cmyk black", {8, 8, 4, 3, csCMYK, csBGR}, {0, 0, 0, 255}, 1, {0, 0, 0}},
      {"cmyk white", {8, 8, 4, 3, csCMYK, csBGR}, {0, 0, 0, 0}, 1, {255, 255, 255}},
      {"cmyk cyan to rgb", {8, 8, 4, 3, csCMYK, csRGB}, {255, 0, 0, 0}, 1, {0, 255, 255}},
      {"cmyk 16 to 16", {16, 16, 4, 3, csCMYK, csRGB}, Words({0, 0, 0xFFFF, 0}), 1, Words({0xFFFF, 0xFFFF, 0})},
      {"ycbcr grey", {8, 8, 3, 3, csYCbCr, csRGB}, {100, 128, 128}, 1, {100, 100, 100}},
      {"ycbcr red", {8, 8, 3, 3, csYCbCr, csRGB}, {0, 128, 255}, 1, {178, 0, 0}},
      {"ycbcr red bgr", {8, 8, 3, 3, csYCbCr, csBGR}, {0, 128, 255}, 1, {0, 0, 178}},
      {"lab white", {8, 8, 3, 3, csCIELab, csRGB, lab}, {255, 128, 128}, 1, {255, 255, 255}},
      {"lab black", {8, 8, 3, 3, csCIELab, csRGB, lab}, {0, 128, 128}, 1, {0, 0, 0}},
      {"lab signed white", {8, 8, 3, 3, csCIELab, csRGB, cfLabScaled}, {255, 0, 0}, 1, {255, 255, 255}},
      // Between white and black the sRGB curve applies: L 53.7 is the middle
      // grey, L 9.8 a +30 b +15 the dark red 64 0 0 (D65 white).
      {"lab signed mid grey", {8, 8, 3, 3, csCIELab, csRGB, cfLabScaled}, {137, 0, 0}, 1, {128, 128, 128}},
      {"lab offset mid grey", {8, 8, 3, 3, csCIELab, csRGB, lab}, {137, 128, 128}, 1, {128, 128, 128}},
      {"lab signed dark red", {8, 8, 3, 3, csCIELab, csRGB, cfLabScaled}, {25, 30, 15}, 1, {64, 0, 1}},
      // 16-bit a and b are signed words of 256 steps a unit: red, then a
      // green of a -21.6 b +19.5.
      {"lab 16 red", {16, 8, 3, 3, csCIELab, csRGB, cfLabScaled}, Words({34891, 20480, 17152}), 1, {255, 1, 1}},
      {"lab 16 negative a", {16, 8, 3, 3, csCIELab, csRGB, cfLabScaled}, Words({20000, 60000, 5000}), 1,
       {45, 80, 40}},
      {"indexed 16 to 16 swapped", {16, 16, 1, 1, csIndexed, csIndexed, cfSwapBytes}, {0x12, 0x34}, 1,
       {0x34, 0x12}},
      {"indexed 16 to 8", {16, 8, 1, 1, csIndexed, csIndexed}, Words({0xFFFF, 0x0101}), 2, {255, 1}},
      {"indexed 4 to 16", {4, 16, 1, 1, csIndexed, csIndexed}, {0xF1}, 2, Words({0xFFFF, 0x1111})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(c.setup, c.source, c.expected.size(), c.count), c.expected) << c.name;
  }
}

// The mask's top bit stands for the leftmost pixel. The target moves on for every pixel but the
// source only for marked ones, so a source row holds just the marked pixels; reading it for a
// skipped pixel would run past its end.
TEST(ColorManager, MaskConvertsOnlyMarkedPixelsAndReadsOnlyThose) {
  const Sides rgb{8, 8, 3, 3, csRGB, csRGB};
  // 0x80 of eight: the first pixel only, the rest of the target untouched.
  std::vector<std::uint8_t> expected(24, 0xEE);
  expected[0] = 1, expected[1] = 2, expected[2] = 3;
  EXPECT_EQ(Convert(rgb, {1, 2, 3}, 24, 8, 0x80, 0xEE), expected);
  // 0x41 marks pixels 1 and 7 of eight: they take source pixels 0 and 1.
  std::vector<std::uint8_t> pass(24, 0);
  pass[3] = 1, pass[4] = 2, pass[5] = 3, pass[21] = 4, pass[22] = 5, pass[23] = 6;
  EXPECT_EQ(Convert(rgb, {1, 2, 3, 4, 5, 6}, 24, 8, 0x41), pass);
  // The mask wraps after eight pixels.
  EXPECT_EQ(Convert({8, 8, 1, 1, csGray, csGray}, {7, 8}, 10, 10, 0x80), (std::vector<std::uint8_t>{7, 0, 0, 0, 0, 0, 0, 0, 8, 0}));
  // Packed 1-bit with a mask keeps the other bits of the target byte.
  EXPECT_EQ(Convert({1, 1, 1, 1, csIndexed, csIndexed}, {0x80}, 1, 8, 0x10, 0x00), (std::vector<std::uint8_t>{0x10}));
}

// The setup is that of the interleaved "cmyk cyan to rgb" case; what differs is the array of four
// row pointers instead of one. Pixel 0 has only k at 255 and turns black, pixel 1 has only c at
// 255 and turns 0, 255, 255.
TEST(ColorManager, PlanarSourcesTakeOnePlanePerSample) {
  TColorManager m;
  Apply(m, {8, 8, 4, 3, csCMYK, csRGB});
  const std::uint8_t c[] = {0, 255}, mg[] = {0, 0}, y[] = {0, 0}, k[] = {255, 0};
  const void* planes[] = {c, mg, y, k};
  std::uint8_t out[6] = {};
  m.ConvertPixelRow(planes, out, 2);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 6), (std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255}));
}

TEST(ColorManager, FailuresRaiseTheirTexts) {
  TColorManager m;
  // Returns the text of the raised error, or "no error" when the call succeeds, so a missing
  // exception shows up as a text mismatch. Exceptions of another type pass through and fail the
  // test.
  auto message = [&](auto call) -> std::string {
    try {
      call();
    } catch (const EColorConversionError& e) {
      return e.Message();
    }
    return "no error";
  };
  EXPECT_EQ(message([&] { m.SetSourceBitsPerSample(0); }),
            "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.");
  EXPECT_EQ(message([&] { m.SetTargetBitsPerSample(17); }),
            "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.");
  EXPECT_EQ(m.SourceBitsPerSample(), 8) << "a failed setter keeps the old value";
  EXPECT_NO_THROW(m.SetSourceBitsPerSample(12));
  EXPECT_EQ(message([&] { m.SetTargetSamplesPerPixel(5); }),
            "Sample count per pixel does not correspond to the given color scheme.");
  EXPECT_EQ(message([&] { m.SetYCbCrParameters({}, 3, 1); }), "Subsampling value is invalid. Allowed are 1, 2 and 4.");
  // 2 and 4 are both allowed values, so this call gets past the first check and fails on their
  // order.
  EXPECT_EQ(message([&] { m.SetYCbCrParameters({}, 2, 4); }),
            "Vertical subsampling value must be <= horizontal subsampling value.");

  std::uint8_t buffer[16] = {};
  const void* rows[] = {buffer};
  const struct {
    Sides setup;
    const char* text;
  } cases[] = {
      {{8, 8, 1, 3, csIndexed, csBGR}, "Conversion between indexed and non-indexed pixel formats is not supported."},
      {{8, 8, 3, 1, csRGB, csGray}, "Conversion between indexed and non-indexed pixel formats is not supported."},
      {{8, 8, 3, 3, csCMY, csBGR}, "Color conversion failed. Could not find a proper method."},
      {{8, 8, 3, 3, csUnknown, csBGR}, "Color conversion failed. Could not find a proper method."},
      {{4, 4, 2, 1, csGrayAlpha, csGray}, "Color conversion failed. Could not find a proper method."},
      {{8, 8, 3, 3, csRGB, csCMYK}, "Color conversion failed. Could not find a proper method."},
  };
  // Apply runs outside message, so an exception from a setter would end the test. The expected
  // text therefore has to come from ConvertPixelRow.
  for (const auto& c : cases) {
    TColorManager fresh;
    Apply(fresh, c.setup);
    EXPECT_EQ(message([&] { fresh.ConvertPixelRow(rows, buffer, 1); }), c.text);
  }
}

TEST(ColorManager, GammaTableAndSafeFallbacks) {
  TColorManager m;
  // factor 1/2.2: mid grey brightens.
  EXPECT_EQ(m.GammaTable()[0], 0);
  EXPECT_EQ(m.GammaTable()[255], 255);
  // 255 * (128 / 255)^(1 / 2.2) is 186.4, stored as 186.
  EXPECT_EQ(m.GammaTable()[128], 186);
  const auto before = m.GammaTable();
  // Values that are not positive fall back to the defaults, main 1.0 and display 2.2, which leaves
  // the table as it was.
  m.SetGamma(0, 0);
  EXPECT_EQ(m.MainGamma(), 1.0f);
  EXPECT_EQ(m.DisplayGamma(), 2.2f);
  EXPECT_EQ(m.GammaTable(), before);
  // NaN compares false with everything, so a plain test for values <= 0 would let it through and
  // spoil the table.
  m.SetGamma(std::numeric_limits<float>::quiet_NaN(), -1);
  EXPECT_EQ(m.GammaTable(), before);
  // 8-bit colour through the table with cfGamma on the target.
  m.SetSourceColorScheme(csRGB);
  m.SetTargetColorScheme(csRGB);
  // Scheme and depth are equal on both sides here, yet the row must not simply be copied: the flag
  // sends the samples through the table, and 128 comes out as 186.
  m.SetTargetOptions(cfGamma);
  const std::uint8_t in[] = {128, 0, 255};
  std::uint8_t out[3] = {};
  const void* rows[] = {in};
  m.ConvertPixelRow(rows, out, 1);
  EXPECT_EQ(out[0], 186);
}

TEST(ColorManager, Palettes) {
  TColorManager m;
  m.SetTargetBitsPerSample(1);
  m.SetTargetSamplesPerPixel(1);
  // A grey palette has 2^bits entries for the target depth, here two. Passing true reverses it, so
  // that index 0 is white.
  EXPECT_EQ(m.BuildGrayPalette(false), (TPalette{{0, 0, 0, 0}, {255, 255, 255, 0}}));
  EXPECT_EQ(m.BuildGrayPalette(true), (TPalette{{255, 255, 255, 0}, {0, 0, 0, 0}}));
  m.SetTargetBitsPerSample(4);
  const TPalette grey16 = m.BuildGrayPalette(false);
  ASSERT_EQ(grey16.size(), 16u);
  // Sixteen levels spread over 0 to 255 lie 255 / 15 = 17 apart.
  EXPECT_EQ(grey16[1].Red, 17);

  // Interleaved triples, reversed for files that store blue first.
  TColorManager c;
  c.SetSourceBitsPerSample(8);
  c.SetTargetBitsPerSample(8);
  const std::uint8_t triples[] = {1, 2, 3, 4, 5, 6};
  const void* data[] = {triples};
  TPalette p = c.BuildColorPalette(data, pfInterlaced8Triple, 2, true);
  ASSERT_EQ(p.size(), 2u) << "same depth on both sides: as many entries as given";
  EXPECT_EQ(p[0], (TPaletteEntry{3, 2, 1, 0}));
  EXPECT_EQ(p[1], (TPaletteEntry{6, 5, 4, 0}));
  // Equal depths again keep the given count, two entries rather than the four that 2 bits could
  // index. Without the reversal the triple 4, 5, 6 stays in order.
  c.SetSourceBitsPerSample(2);
  c.SetTargetBitsPerSample(2);
  p = c.BuildColorPalette(data, pfInterlaced8Triple, 2, false);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1], (TPaletteEntry{4, 5, 6, 0}));
  // 16-bit planes (the TIFF colour map), and a 2-bit map spread over 4 bits.
  const auto red = Words({0xFFFF, 0}), green = Words({0, 0xFFFF}), blue = Words({0, 0});
  const void* planes[] = {red.data(), green.data(), blue.data()};
  c.SetSourceBitsPerSample(1);
  c.SetTargetBitsPerSample(4);
  p = c.BuildColorPalette(planes, pfPlane16Triple, 2, false);
  // The target depth sets the size when the depths differ: two map entries are stretched over 2^4
  // = 16, the first at index 0 and the second at index 15. Their 16-bit samples are reduced to 8
  // bits, 0xFFFF to 255.
  ASSERT_EQ(p.size(), 16u);
  EXPECT_EQ(p[0], (TPaletteEntry{255, 0, 0, 0}));
  EXPECT_EQ(p[15], (TPaletteEntry{0, 255, 0, 0}));
  // A 16-bit source spread over 8 bits reads only the entries it has.
  c.SetSourceBitsPerSample(16);
  c.SetTargetBitsPerSample(8);
  p = c.BuildColorPalette(planes, pfPlane16Triple, 2, false);
  // Each plane holds only two words, so the palette gets its full 2^8 entries without that many
  // being read.
  EXPECT_EQ(p.size(), 256u);
}

// Depths without a format of their own take a neighbouring one where the table has it: 2 bits use
// pf4bit, and 16-bit samples use the 8-bit formats. Combinations such as 5x1 or 8x2 give pfCustom.
TEST(ColorManager, PixelFormatForEachSide) {
  const struct {
    int bits, samples;
    TPixelFormat format;
  } cases[] = {{1, 1, pf1bit}, {2, 1, pf4bit}, {4, 1, pf4bit}, {5, 1, pfCustom}, {8, 1, pf8bit},
               {16, 1, pf8bit}, {5, 3, pf15bit}, {8, 3, pf24bit}, {16, 3, pf24bit}, {4, 4, pfCustom},
               {8, 4, pf32bit}, {8, 2, pfCustom}};
  for (const auto& c : cases) {
    TColorManager m;
    m.SetTargetBitsPerSample(static_cast<std::uint8_t>(c.bits));
    m.SetTargetSamplesPerPixel(static_cast<std::uint8_t>(c.samples));
    m.SetSourceBitsPerSample(static_cast<std::uint8_t>(c.bits));
    m.SetSourceSamplesPerPixel(static_cast<std::uint8_t>(c.samples));
    // The argument selects the side. Both sides are set alike above, so both calls must give the
    // same format.
    EXPECT_EQ(m.PixelFormatFor(1), c.format) << c.bits << "x" << c.samples;
    EXPECT_EQ(m.PixelFormatFor(0), c.format) << c.bits << "x" << c.samples;
  }
}

}  // namespace
}  // namespace quarno
