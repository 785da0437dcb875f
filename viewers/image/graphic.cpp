#include "viewers/image/graphic.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "viewers/image/compression_bounds.hpp"
#include "viewers/image/graphic_errors.hpp"
#include "viewers/image/mask_packed_bitmap.hpp"
#include "viewers/image/short_header_bitmap.hpp"

namespace quarno {

void TGraphic::LoadFromFile(const std::string& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TGraphic::SaveToStream(TStream&) { GraphicError("Cannot save this kind of picture."); }

void TGraphic::Assign(const TGraphic&) {}

void TGraphic::Progress(TProgressStage Stage, std::uint8_t PercentDone, bool RedrawNow, const TRect& R,
                        const std::string& Msg) {
  if (OnProgress) OnProgress(*this, Stage, PercentDone, RedrawNow, R, Msg);
}

void TBitmap::LoadFromStream(TStream& Stream) {
  // Pixels packed by masks are read here: the toolkit's reader widens five
  // bits to eight by shifting alone (white shows as 248) and refuses the
  // short headers that carry the masks. Lower depths behind those headers
  // hold no masked pixels: they go to the toolkit with the header cut to 40
  // bytes.
  const std::int64_t start = Stream.Position();
  std::array<std::uint8_t, 70> head{};
  const std::int64_t got = Stream.Read(head.data(), static_cast<std::int64_t>(head.size()));
  Stream.SetPosition(start);
  const std::span<const std::uint8_t> known(head.data(), static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
  const bool mask_packed = IsMaskPackedBitmap(known), short_header = IsShortHeaderBitmap(known);
  if (!mask_packed && !short_header) {
    has_alpha_ = LoadWithToolkitReader(Stream, "BMP", "BMP", bitmap_, compression_bounds::kBitmapRunPixels);
    return;
  }
  bitmap_.Clear();
  const std::int64_t left = Stream.Size() - start;
  if (static_cast<std::uint64_t>(left) > TBitmapData::kMaxBytes) GraphicErrorEx(gesInvalidImage, {"BMP"});
  std::vector<std::uint8_t> file(static_cast<std::size_t>(left));
  Stream.ReadBuffer(file.data(), left);
  if (mask_packed) {
    has_alpha_ = LoadMaskPackedBitmap(file, bitmap_, "BMP");
    return;
  }
  const std::optional<std::vector<std::uint8_t>> plain = WithPlainHeader(file);
  if (!plain) GraphicErrorEx(gesInvalidImage, {"BMP"});
  TStringStream rewritten(std::string(plain->begin(), plain->end()));
  has_alpha_ = LoadWithToolkitReader(rewritten, "BMP", "BMP", bitmap_, compression_bounds::kBitmapRunPixels);
}

void TBitmap::SaveToStream(TStream& Stream) {
  if (bitmap_.Empty()) return;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!ToQImage().save(&buffer, "BMP")) GraphicError("Cannot save the bitmap.");
  Stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TBitmap::Assign(const TGraphic& Source) {
  if (const auto* other = dynamic_cast<const TBitmap*>(&Source)) {
    bitmap_ = other->bitmap_;
    has_alpha_ = other->has_alpha_;
  }
}

bool LoadWithToolkitReader(TStream& stream, const char* qt_format, const char* short_name, TBitmapData& into,
                           std::uint64_t most_pixels_per_byte) {
  into.Clear();
  // Pictures of this kind are small; the reader needs the bytes at hand. The
  // size comes from the stream, never from the file's own fields.
  const std::int64_t left = stream.Size() - stream.Position();
  if (left <= 0 || static_cast<std::uint64_t>(left) > TBitmapData::kMaxBytes)
    GraphicErrorEx(gesInvalidImage, {short_name});
  QByteArray bytes(static_cast<qsizetype>(left), '\0');
  stream.ReadBuffer(bytes.data(), left);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, qt_format);
  reader.setDecideFormatFromContent(false);
  // The reader's own bound is far below the bitmap's (a photograph of 34
  // million pixels passes it): the bitmap's caps are the ones that hold.
  reader.setAllocationLimit(static_cast<int>(TBitmapData::kMaxBytes >> 20));
  const QSize size = reader.size();
  const std::uint64_t pixels =
      size.isValid() ? static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) : 0;
  const bool fillable = pixels / most_pixels_per_byte < static_cast<std::uint64_t>(left);
  // A size no bytes here could fill is damage; one they could is a picture
  // past what the viewer holds.
  if (pixels > TBitmapData::kMaxPixels) {
    if (!fillable) GraphicErrorEx(gesInvalidImage, {short_name});
    GraphicErrorEx(gesTooLarge, {short_name, size.width(), size.height()});
  }
  if (!fillable) {
    GraphicErrorEx("Cannot load image. The %s file claims %u x %u pixels but holds only %u bytes for them.",
                   {short_name, size.width(), size.height(), left});
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) GraphicErrorEx(gesInvalidImage, {short_name});
  into.FromQImage(image, short_name);
  return image.hasAlphaChannel();
}

}  // namespace quarno
