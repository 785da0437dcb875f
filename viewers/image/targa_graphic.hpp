// Targa pictures: colour-mapped, true colour and grey, plain or run-length
// coded. The only kind of the library that also writes its own format
// (always run-length coded).
#pragma once

#include "viewers/image/image_lib_graphic.hpp"

namespace quarno {

class TTargaGraphic : public TImageLibGraphic {
 public:
  using TImageLibGraphic::CanLoad;
  bool CanLoad(TStream& Stream) override;
  // Targa has no signature: every 18-byte header is taken.
  bool ReadImageProperties(TStream& Stream, std::uint32_t ImageIndex) override;
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  // Compressed false writes the plain variant (image types 1 and 2).
  void SaveToStream(TStream& Stream, bool Compressed);

 protected:
  const char* ShortName() const override { return "TGA"; }
};

}  // namespace quarno
