// One member's data by its storage method:
//   1, 2 stored              3 packed (run-length)     4 squeezed (+ run-length)
//   5 crunched, old hash     6 the same + run-length   7 crunched, new hash (+ run-length)
//   8 crunched, dynamic 12 bits (+ run-length)         9 squashed, dynamic 13 bits
#pragma once

#include "formats/arc/arc_member_io.hpp"

namespace quarno {

inline constexpr int kArcLastMethod = 9;

inline bool IsKnownArcMethod(int method) { return method >= 1 && method <= kArcLastMethod; }

// Decodes the packed data of a member stored with `method` into `out` (not
// flushed). Raises EArcDataError for data that do not decode and for a
// method this extractor does not know.
void DecodeArcMember(int method, ArcPackedInput& in, ArcMemberOutput& out);

}  // namespace quarno
