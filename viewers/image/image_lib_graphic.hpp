// The base of the picture library's own format classes: a bitmap graphic
// with a colour manager and the image properties of the file last read.
//
// A load follows one protocol: clear the bitmap, note the stream position
// (all offsets of the file count from it), ReadImageProperties, read what
// precedes the pixels, set the colour manager and the bitmap from the
// properties (PrepareBitmap), convert the rows, report progress.
#pragma once

#include <cstdint>
#include <string>

#include "viewers/image/color_manager.hpp"
#include "viewers/image/graphic.hpp"
#include "viewers/image/image_properties.hpp"

namespace quarno {

// Stage texts of a load's progress.
inline constexpr const char* gesPreparing = "Preparing...";
inline constexpr const char* gesLoadingData = "Loading data...";
inline constexpr const char* gesUpsampling = "Upsampling...";
inline constexpr const char* gesTransfering = "Transfering...";

class TImageLibGraphic : public TBitmap {
 public:
  // Copies the image properties as well when the source is one of ours.
  void Assign(const TGraphic& Source) override;
  bool CanLoad(const std::string& FileName);
  // From the stream's position; the stream is put back. The base: false.
  virtual bool CanLoad(TStream& Stream);
  // The base clears the properties and sets FileGamma 1.0; answers false.
  virtual bool ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex);

  TColorManager& ColorManager() { return color_manager_; }
  const TImageProperties& ImageProperties() const { return properties_; }
  TImageProperties& ImageProperties() { return properties_; }
  std::int64_t BasePosition() const { return base_position_; }

 protected:
  // The frame of a CanLoad: `test` reads from the stream's position when more
  // than `more_than` bytes follow it; the stream is put back either way.
  template <typename Test>
  static bool Probe(TStream& Stream, std::int64_t more_than, Test test) {
    const std::int64_t start = Stream.Position();
    const bool ok = Stream.Size() - start > more_than && test();
    Stream.SetPosition(start);
    return ok;
  }
  // The format's short name for messages ("TGA", "PCX").
  virtual const char* ShortName() const { return "image"; }
  // The first steps of a load: clear the bitmap, note the stream position
  // and read the properties; properties that do not read make the file an
  // invalid image.
  void BeginLoad(TStream& Stream, std::uint32_t ImageIndex = 0);
  // Sets the bitmap's pixel format (from the colour manager's target side),
  // its palette and its size, checked against the caps; a custom format gives
  // "Invalid color format in %s file.".
  void PrepareBitmap(std::uint64_t width, std::uint64_t height, const TPalette& palette = {});
  // Refuses the picture as damaged ("Cannot load image. The %s file claims
  // W x H pixels but holds only N bytes for them.") when `needed` units
  // cannot come from the `present` bytes left in the file, each byte giving
  // at most `most_per_byte` of them: a few bytes claiming a huge picture are
  // refused before anything of the claimed size is made.
  void RequireFillable(std::uint64_t needed, std::int64_t present, std::uint64_t most_per_byte) const;
  // Pictures cut short show their missing rows blank, however little of them
  // the file holds, up to this size; a larger one must hold enough for an
  // eighth of its `needed` bytes, each byte present giving at most
  // `most_per_byte`.
  static constexpr std::uint64_t kCutShownBlankPixels = std::uint64_t{4096} * 4096;
  void RequireEighth(std::uint64_t width, std::uint64_t height, std::uint64_t needed, std::int64_t present,
                     std::uint64_t most_per_byte = 1) const {
    if (width * height > kCutShownBlankPixels) RequireFillable(needed, present, 8 * most_per_byte);
  }
  void StartProgress(const char* stage);
  void RowProgress(std::uint32_t row);
  void EndProgress();

  TColorManager color_manager_;
  TImageProperties properties_;
  std::int64_t base_position_ = 0;
  TRect progress_rect_;
};

}  // namespace quarno
