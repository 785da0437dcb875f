/*
 * Each function here hands out one shared, constant descriptor for a picture kind: a name paired
 * with a callable that builds a new object of that kind. Readable makes the descriptor, and the
 * macro wraps it in a function that keeps it in a local static. Repeated calls of one function
 * return the same object, so a caller can hold the reference.
 */
#include "viewers/image/graphic_classes.hpp"

#include "viewers/image/autodesk_graphic.hpp"
#include "viewers/image/cut_graphic.hpp"
#include "viewers/image/metafile_graphic.hpp"
#include "viewers/image/pcd_graphic.hpp"
#include "viewers/image/pcx_graphic.hpp"
#include "viewers/image/png_graphic.hpp"
#include "viewers/image/ppm_graphic.hpp"
#include "viewers/image/psd_graphic.hpp"
#include "viewers/image/psp_graphic.hpp"
#include "viewers/image/rla_graphic.hpp"
#include "viewers/image/sgi_graphic.hpp"
#include "viewers/image/targa_graphic.hpp"
#include "viewers/image/tiff_graphic.hpp"
#include "viewers/image/toolkit_graphics.hpp"

namespace quarno {

namespace {

template <class T>
TGraphicClass Readable(const char* name) {
  // T needs its full definition and a default constructor here, hence the include of the kinds'
  // headers. The object is later deleted as a TGraphic, which works because that base has a
  // virtual destructor.
  return {name, [] { return std::unique_ptr<TGraphic>(new T); }};
}

}  // namespace

// The static is built on the first call, so code running during another file's static
// initialization still gets a finished descriptor. The variadic parameter lets a descriptor be
// written as a braced list, whose commas would otherwise split it into several macro arguments.
#define QUARNO_GRAPHIC_CLASS(Function, ...)     \
  const TGraphicClass& Function() {             \
    static const TGraphicClass kClass = __VA_ARGS__; \
    return kClass;                              \
  }

QUARNO_GRAPHIC_CLASS(BitmapClass, Readable<TBitmap>("TBitmap"))
QUARNO_GRAPHIC_CLASS(IconClass, Readable<TIcon>("TIcon"))
QUARNO_GRAPHIC_CLASS(MetafileClass, Readable<TMetafile>("TMetafile"))
QUARNO_GRAPHIC_CLASS(JPEGImageClass, Readable<TJPEGImage>("TJPEGImage"))
QUARNO_GRAPHIC_CLASS(TargaGraphicClass, Readable<TTargaGraphic>("TTargaGraphic"))
QUARNO_GRAPHIC_CLASS(TIFFGraphicClass, Readable<TTIFFGraphic>("TTIFFGraphic"))
QUARNO_GRAPHIC_CLASS(EPSGraphicClass, Readable<TEPSGraphic>("TEPSGraphic"))
QUARNO_GRAPHIC_CLASS(PCXGraphicClass, Readable<TPCXGraphic>("TPCXGraphic"))
QUARNO_GRAPHIC_CLASS(RLAGraphicClass, Readable<TRLAGraphic>("TRLAGraphic"))
QUARNO_GRAPHIC_CLASS(SGIGraphicClass, Readable<TSGIGraphic>("TSGIGraphic"))
QUARNO_GRAPHIC_CLASS(PSDGraphicClass, Readable<TPSDGraphic>("TPSDGraphic"))
QUARNO_GRAPHIC_CLASS(PPMGraphicClass, Readable<TPPMGraphic>("TPPMGraphic"))
QUARNO_GRAPHIC_CLASS(AutodeskGraphicClass, Readable<TAutodeskGraphic>("TAutodeskGraphic"))
QUARNO_GRAPHIC_CLASS(PCDGraphicClass, Readable<TPCDGraphic>("TPCDGraphic"))
QUARNO_GRAPHIC_CLASS(CUTGraphicClass, Readable<TCUTGraphic>("TCUTGraphic"))
QUARNO_GRAPHIC_CLASS(PSPGraphicClass, Readable<TPSPGraphic>("TPSPGraphic"))
QUARNO_GRAPHIC_CLASS(PNGGraphicClass, Readable<TPNGGraphic>("TPNGGraphic"))

}  // namespace quarno
