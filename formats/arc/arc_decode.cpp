/*
 * Picks the decoder for a member's storage method and connects the packed input to the member's
 * output. Methods with a run-length layer write into a RunLengthOutput, which expands the runs and
 * passes the bytes on to the real output; the others write to that output directly.
 */
#include "formats/arc/arc_decode.hpp"

#include <memory>
#include <string>

#include "formats/arc/arc_dynamic_lzw.hpp"
#include "formats/arc/arc_old_lzw.hpp"
#include "formats/arc/arc_squeeze.hpp"

namespace quarno {

namespace {

template <class Output>
void Copy(ArcPackedInput& in, Output& out) {
  // Get returns a negative value at the end of the packed data, so a zero byte does not end the
  // loop.
  for (int byte; (byte = in.Get()) >= 0;) out.Put(static_cast<uint8_t>(byte));
}

void CopyStored(ArcPackedInput& in, ArcMemberOutput& out) {
  uint8_t block[8192];
  for (size_t got; (got = in.Read(block, sizeof block)) > 0;) out.Write(block, got);
}

}  // namespace

void DecodeArcMember(int method, ArcPackedInput& in, ArcMemberOutput& out) {
  RunLengthOutput<ArcMemberOutput> expanded(out);
  switch (method) {
    case 1:
    case 2:
      CopyStored(in, out);
      break;
    case 3:
      Copy(in, expanded);
      break;
    case 4: {
      ArcSqueezeDecoder decoder(in);
      decoder.Decode(expanded);
      break;
    }
    case 5:
      std::make_unique<ArcOldLzwDecoder>(ArcOldLzwDecoder::Hash::kMidSquare)->Decode(in, out);
      break;
    case 6:
      std::make_unique<ArcOldLzwDecoder>(ArcOldLzwDecoder::Hash::kMidSquare)
          ->Decode(in, expanded);
      break;
    case 7:
      std::make_unique<ArcOldLzwDecoder>(ArcOldLzwDecoder::Hash::kMultiplicative)
          ->Decode(in, expanded);
      break;
    case 8:
      // This byte must be consumed before decoding, or every code after it would be read eight
      // bits out of place.
      in.Get();  // the encoder's code width, always 12
      ArcDynamicLzwDecoder(12).Decode(in, expanded);
      break;
    // No width byte is skipped here, and the decoded bytes go straight to the output without run
    // expansion.
    case 9:
      ArcDynamicLzwDecoder(13).Decode(in, out);
      break;
    default:
      // The "%s" stays in the text on purpose: the extractor puts the member's name there.
      throw EArcDataError("File %s uses a storage method this program does not know (" +
                          std::to_string(method) + ")");
  }
}

}  // namespace quarno
