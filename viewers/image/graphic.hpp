// The class library's picture objects: TGraphic, the base every picture kind
// derives from, and TBitmap, the graphic that holds one in-memory bitmap.
// Pictures load from streams or files; a load reports its progress through
// OnProgress.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QImage>

#include "platform/base/streams.hpp"
#include "platform/gui/geometry.hpp"
#include "viewers/image/bitmap_data.hpp"

namespace quarno {

enum TProgressStage { psStarting, psRunning, psEnding };

class TGraphic;
using TProgressEvent = std::function<void(TGraphic& Sender, TProgressStage Stage, std::uint8_t PercentDone,
                                          bool RedrawNow, const TRect& R, const std::string& Msg)>;

class TGraphic {
 public:
  virtual ~TGraphic() = default;
  // Opens the file read-only (others may read, not write) and loads from it.
  virtual void LoadFromFile(const std::string& FileName);
  virtual void LoadFromStream(TStream& Stream) = 0;
  // Kinds that cannot write raise EInvalidGraphic.
  virtual void SaveToStream(TStream& Stream);
  virtual void Assign(const TGraphic& Source);
  virtual bool Empty() const = 0;
  virtual std::uint32_t Width() const = 0;
  virtual std::uint32_t Height() const = 0;
  // What is shown; a null image when empty.
  virtual QImage ToQImage() const = 0;

  TProgressEvent OnProgress;

 protected:
  void Progress(TProgressStage Stage, std::uint8_t PercentDone, bool RedrawNow, const TRect& R,
                const std::string& Msg);
};

// A graphic holding one bitmap. Loading a .bmp file goes through the
// toolkit's own reader.
class TBitmap : public TGraphic {
 public:
  void LoadFromStream(TStream& Stream) override;
  // Writes a .bmp file; an empty bitmap writes nothing.
  void SaveToStream(TStream& Stream) override;
  void Assign(const TGraphic& Source) override;
  bool Empty() const override { return bitmap_.Empty(); }
  std::uint32_t Width() const override { return bitmap_.Width(); }
  std::uint32_t Height() const override { return bitmap_.Height(); }
  QImage ToQImage() const override { return bitmap_.ToQImage(has_alpha_); }

  TBitmapData& Bitmap() { return bitmap_; }
  const TBitmapData& Bitmap() const { return bitmap_; }
  // Whether the fourth byte of 32-bit pixels is alpha (else unused).
  void SetHasAlpha(bool value) { has_alpha_ = value; }
  bool HasAlpha() const { return has_alpha_; }

 protected:
  TBitmapData bitmap_;
  bool has_alpha_ = true;
};

// Reads a whole stream (from its position) with the toolkit's reader for the
// given format ("BMP", "ICO", "JPEG"); raises the library's invalid-image
// message with short_name when the reader refuses the bytes. Answers whether
// the picture has an alpha channel. A picture claiming more pixels than
// `most_pixels_per_byte` for each byte of the stream is refused before the
// reader makes it: readers fill what the bytes leave out, however much.
bool LoadWithToolkitReader(TStream& stream, const char* qt_format, const char* short_name, TBitmapData& into,
                           std::uint64_t most_pixels_per_byte);

}  // namespace quarno
