#pragma once
// Compression of member data into -lh5-, -lh6- and -lh7- streams: LZSS matches over a
// sliding dictionary, written as blocks of static Huffman codes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace quarno::lzh {

// The dictionary grows with the method: 8 KB, 32 KB, 64 KB.
enum class Method { Lh5, Lh6, Lh7 };

// Receives compressed bytes in order; returns false to stop (e.g. a full disk).
using Sink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

class Encoder {
 public:
  Encoder(Method method, Sink sink);
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  bool Write(const std::uint8_t* data, std::size_t size);  // false once the sink failed
  bool Finish();                                           // flushes the last block
  std::uint64_t PackedSize() const;                        // bytes given to the sink so far

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quarno::lzh
