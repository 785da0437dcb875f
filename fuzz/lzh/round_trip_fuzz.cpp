// Compresses arbitrary bytes with the method the first byte names, handed over in
// pieces of the size the second byte picks, and decodes them with the plain decoder:
// the bytes must come back whole, and the stream must hold no byte more.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/lzh/fuzz_method.hpp"
#include "fuzz/support/input_length.hpp"
#include "platform/libs/unlha32/codec/lzh_decoder.hpp"
#include "platform/libs/unlha32/codec/lzh_encoder.hpp"

using namespace quarno::lzh;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  AllowInputsUpTo(argc, argv, kFuzzInputLimit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const Method method = MethodFromByte(data[0]);
  // 0 hands everything over in one write; otherwise pieces of 1..255 bytes.
  const std::size_t piece = data[1] == 0 ? size : data[1];
  data += 2;
  size -= 2;

  std::vector<uint8_t> packed;
  Encoder encoder(method, [&](const uint8_t* bytes, std::size_t count) {
    packed.insert(packed.end(), bytes, bytes + count);
    return true;
  });
  for (std::size_t at = 0; at < size; at += piece) {
    if (!encoder.Write(data + at, std::min(piece, size - at))) std::abort();
  }
  if (!encoder.Finish() || encoder.PackedSize() != packed.size()) std::abort();

  std::vector<uint8_t> out;
  const Sink collect = [&](const uint8_t* bytes, std::size_t count) {
    out.insert(out.end(), bytes, bytes + count);
    return true;
  };
  if (!Decode(method, packed.data(), packed.size(), size, collect)) std::abort();
  if (out.size() != size || (size != 0 && std::memcmp(out.data(), data, size) != 0)) std::abort();
  out.clear();
  if (Decode(method, packed.data(), packed.size(), size + 1, collect)) std::abort();
  return 0;
}
