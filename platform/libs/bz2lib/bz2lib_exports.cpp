// "BZ2LIB.DLL": one-call bzip2 coding of a buffer into a buffer, on libbz2's stream
// coder. Only the two buffer entries are exported; the stream coder underneath is
// always libbz2's own.
#include <bzlib.h>

#include <climits>

namespace {

// Runs one whole stream through the coder; the answer is libbz2's result code, with
// BZ_OUTBUFF_FULL when the output does not fit.
template <typename Step, typename End>
int RunStream(bz_stream& stream, char* dest, unsigned int* dest_len, char* source,
              unsigned int source_len, Step step, End end) {
  stream.next_in = source;
  stream.avail_in = source_len;
  stream.next_out = dest;
  stream.avail_out = *dest_len;
  int result = step(stream);
  if (result == BZ_STREAM_END) {
    *dest_len -= stream.avail_out;
    end(stream);
    return BZ_OK;
  }
  end(stream);
  // Room ran out before the end: the caller's buffer is too small.
  if (result == BZ_FINISH_OK || (result == BZ_OK && stream.avail_out == 0)) return BZ_OUTBUFF_FULL;
  // Input ran out before the end of the stream: the data is cut short.
  if (result == BZ_OK) return BZ_UNEXPECTED_EOF;
  return result;
}

}  // namespace

extern "C" {

int BZ2_bzBuffToBuffCompress(char* dest, unsigned int* dest_len, char* source,
                             unsigned int source_len, int block_size_100k, int verbosity,
                             int work_factor) {
  if (!dest || !dest_len || (!source && source_len > 0) || block_size_100k < 1 ||
      block_size_100k > 9 || verbosity < 0 || verbosity > 4 || work_factor < 0 ||
      work_factor > 250) {
    return BZ_PARAM_ERROR;
  }
  bz_stream stream{};
  const int init = BZ2_bzCompressInit(&stream, block_size_100k, verbosity, work_factor);
  if (init != BZ_OK) return init;
  return RunStream(
      stream, dest, dest_len, source, source_len,
      [](bz_stream& s) { return BZ2_bzCompress(&s, BZ_FINISH); },
      [](bz_stream& s) { BZ2_bzCompressEnd(&s); });
}

int BZ2_bzBuffToBuffDecompress(char* dest, unsigned int* dest_len, char* source,
                               unsigned int source_len, int small, int verbosity) {
  if (!dest || !dest_len || (!source && source_len > 0) || (small != 0 && small != 1) ||
      verbosity < 0 || verbosity > 4) {
    return BZ_PARAM_ERROR;
  }
  bz_stream stream{};
  const int init = BZ2_bzDecompressInit(&stream, verbosity, small);
  if (init != BZ_OK) return init;
  return RunStream(
      stream, dest, dest_len, source, source_len,
      [](bz_stream& s) { return BZ2_bzDecompress(&s); },
      [](bz_stream& s) { BZ2_bzDecompressEnd(&s); });
}

}  // extern "C"
