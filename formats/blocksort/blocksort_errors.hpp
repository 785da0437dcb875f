// Exceptions of the block-sorting archive format and its codec.
#pragma once

#include "platform/base/exceptions.hpp"

namespace quarno {

// A record of the archive does not start with the tag expected there.
QUARNO_EXCEPTION(ESignatureWrong, Exception);
// The user answered a question so that the whole operation stops.
QUARNO_EXCEPTION(EUserCancel, Exception);
// The user chose not to overwrite an existing file: that one member is skipped.
QUARNO_EXCEPTION(EFileNotExtracted, Exception);
// A block's stream or header does not describe a block this format can hold:
// a counter, index or symbol out of range, or a stream that runs out. Only the
// member it belongs to fails.
QUARNO_EXCEPTION(EBlockCorrupt, Exception);
// A size or offset that does not fit the format's 32-bit fields.
QUARNO_EXCEPTION(EFormatLimit, Exception);

}  // namespace quarno
