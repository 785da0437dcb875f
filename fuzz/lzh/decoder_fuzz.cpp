// Feeds arbitrary streams to the plain decoder: the first byte names the method,
// the next three the size the stream claims to hold (up to 16 MB), the rest is the
// stream. The decoder may refuse, but it never gives more bytes than claimed and,
// when it succeeds, exactly that many.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/lzh/fuzz_method.hpp"
#include "fuzz/support/input_length.hpp"
#include "platform/libs/unlha32/codec/lzh_decoder.hpp"

using namespace quarno::lzh;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  AllowInputsUpTo(argc, argv, kFuzzInputLimit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const Method method = MethodFromByte(data[0]);
  const std::uint64_t claimed = data[1] | (data[2] << 8) | (std::uint64_t{data[3]} << 16);
  std::uint64_t produced = 0;
  const bool ok =
      Decode(method, data + 4, size - 4, claimed, [&](const uint8_t*, std::size_t count) {
        produced += count;
        return produced <= claimed;
      });
  if (produced > claimed || (ok && produced != claimed)) std::abort();
  return 0;
}
