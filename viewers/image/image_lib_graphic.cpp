/*
 * Supplies the steps that format classes share during a load: reading properties, shaping the
 * bitmap, refusing impossible sizes and reporting progress. BeginLoad comes first and fills the
 * properties that RequireFillable quotes in its message; PrepareBitmap must precede the progress
 * calls, which take their measurements from the bitmap.
 */
#include "viewers/image/image_lib_graphic.hpp"

#include "viewers/image/graphic_errors.hpp"

namespace quarno {

void TImageLibGraphic::Assign(const TGraphic& Source) {
  // A source that is only a TBitmap leaves the current properties as they were.
  if (const auto* other = dynamic_cast<const TImageLibGraphic*>(&Source)) properties_ = other->properties_;
  TBitmap::Assign(Source);
}

bool TImageLibGraphic::CanLoad(const std::string& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  return CanLoad(stream);
}

bool TImageLibGraphic::CanLoad(TStream&) { return false; }

bool TImageLibGraphic::ReadImageProperties(TStream&, std::uint32_t) {
  // Starting from a fresh record keeps the previous file's values from showing through.
  properties_ = TImageProperties{};
  properties_.FileGamma = 1.0f;
  return false;
}

void TImageLibGraphic::BeginLoad(TStream& Stream, std::uint32_t ImageIndex) {
  bitmap_.Clear();
  // Noted before the properties are read, since reading them moves the stream.
  base_position_ = Stream.Position();
  if (!ReadImageProperties(Stream, ImageIndex)) GraphicErrorEx(gesInvalidImage, {ShortName()});
}

void TImageLibGraphic::PrepareBitmap(std::uint64_t width, std::uint64_t height, const TPalette& palette) {
  bitmap_.Clear();
  bitmap_.SetPixelFormat(color_manager_.PixelFormatFor(1), ShortName());
  bitmap_.SetSize(width, height, ShortName());
  bitmap_.SetPalette(palette);
}

// The need is rounded up to whole bytes: 17 units at 8 a byte take 3 bytes, so 2 present are
// refused and 3 pass. A negative present counts as 0.
void TImageLibGraphic::RequireFillable(std::uint64_t needed, std::int64_t present, std::uint64_t most_per_byte) const {
  const std::uint64_t bytes = present > 0 ? static_cast<std::uint64_t>(present) : 0;
  // Divided rather than multiplied, so no claim can overflow.
  if (most_per_byte == 0 || needed / most_per_byte + (needed % most_per_byte != 0) > bytes) {
    GraphicErrorEx("Cannot load image. The %s file claims %u x %u pixels but holds only %u bytes for them.",
                   {ShortName(), properties_.Width, properties_.Height, bytes});
  }
}

void TImageLibGraphic::StartProgress(const char* stage) {
  progress_rect_ = Rect(0, 0, static_cast<int>(bitmap_.Width()), 0);
  Progress(psStarting, 0, false, progress_rect_, stage);
}

void TImageLibGraphic::RowProgress(std::uint32_t row) {
  const std::uint32_t height = bitmap_.Height();
  progress_rect_ = Rect(0, static_cast<int>(row), static_cast<int>(bitmap_.Width()), static_cast<int>(row) + 1);
  // Row 50 of 200 gives 25. The product is made in 64 bits because row * 100 can pass 32; a row
  // below the height stays under 100, so the result fits the byte.
  const auto percent = height ? static_cast<std::uint8_t>(std::uint64_t{row} * 100 / height) : 0;
  Progress(psRunning, percent, false, progress_rect_, "");
}

// The final event carries percentage 0 and the last rectangle reported, so listeners must go by
// the stage.
void TImageLibGraphic::EndProgress() { Progress(psEnding, 0, false, progress_rect_, ""); }

}  // namespace quarno
