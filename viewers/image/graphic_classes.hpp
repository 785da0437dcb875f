// The picture kinds the registry knows, one descriptor each. A kind whose
// reader is not built yet has no constructor; the picture object then says
// that it cannot read the file.
#pragma once

#include "viewers/image/picture.hpp"

namespace quarno {

const TGraphicClass& BitmapClass();
const TGraphicClass& IconClass();
const TGraphicClass& MetafileClass();
const TGraphicClass& JPEGImageClass();
const TGraphicClass& TargaGraphicClass();
const TGraphicClass& TIFFGraphicClass();
const TGraphicClass& EPSGraphicClass();
const TGraphicClass& PCXGraphicClass();
const TGraphicClass& RLAGraphicClass();
const TGraphicClass& SGIGraphicClass();
const TGraphicClass& PSDGraphicClass();
const TGraphicClass& PPMGraphicClass();
const TGraphicClass& AutodeskGraphicClass();
const TGraphicClass& PCDGraphicClass();
const TGraphicClass& CUTGraphicClass();
const TGraphicClass& PSPGraphicClass();
const TGraphicClass& PNGGraphicClass();

}  // namespace quarno
