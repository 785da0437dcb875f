#include "shell/drop_file_source.hpp"

namespace quarno {

TDropFileSource::TDropFileSource()
    : files_(std::make_unique<TFileDataFormat>(this)), names_(std::make_unique<TFileMapDataFormat>(this)) {}

// The clipboard may still hold this source: let it go while the formats are
// still there to flush.
TDropFileSource::~TDropFileSource() { ReleaseOleClipboard(); }

}  // namespace quarno
