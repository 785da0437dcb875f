/*
 * Unpacks run-length coded picture data of several formats and packs pixels for Targa. The Targa
 * code counts in pixels and does its own bounds arithmetic; the other decoders run a Cursor over
 * the caller's spans, whose Copy and Fill clip each packet. The formats differ in which control
 * values mean a run and how the count is coded, so the loops look alike but are not
 * interchangeable. The Targa and PCX decoders keep a cut packet for the next call, and the Targa
 * and CUT decoders move the caller's Source forward.
 */
#include "viewers/image/run_length_decoders.hpp"

#include <algorithm>
#include <cstring>

namespace quarno {

void CompressionError(const std::string& message) { throw EGraphicCompression(message); }

namespace {

// A read position inside the caller's input and a write position inside its
// output; every step is bounded by what is left of each.
struct Cursor {
  std::span<const std::uint8_t> in;
  std::span<std::uint8_t> out;
  std::size_t in_pos = 0;
  std::size_t out_pos = 0;
  std::size_t out_limit;  // may be below out.size() when the caller asks for less

  // A negative wanted means the whole target, and one beyond the target is cut to its size. As
  // out_pos never passes out_limit, OutLeft cannot wrap below zero.
  Cursor(std::span<const std::uint8_t> source, std::span<std::uint8_t> target, std::int64_t wanted)
      : in(source), out(target),
        out_limit(wanted < 0 ? target.size() : std::min<std::size_t>(target.size(), wanted)) {}

  std::size_t InLeft() const { return in.size() - in_pos; }
  std::size_t OutLeft() const { return out_limit - out_pos; }
  bool ReadByte(std::uint8_t& b) {
    if (in_pos >= in.size()) return false;
    b = in[in_pos++];
    return true;
  }
  // Copies up to n bytes; false when either end cut the copy short.
  bool Copy(std::size_t n) {
    const std::size_t k = std::min({n, InLeft(), OutLeft()});
    std::memcpy(out.data() + out_pos, in.data() + in_pos, k);
    in_pos += k;
    out_pos += k;
    return k == n;
  }
  // Writes value n times; false when the output end cut the run short.
  bool Fill(std::uint8_t value, std::size_t n) {
    const std::size_t k = std::min(n, OutLeft());
    std::memset(out.data() + out_pos, value, k);
    out_pos += k;
    return k == n;
  }
};

}  // namespace

// Depth 15 takes two bytes like 16. An unsupported depth gives 0, on which Decode returns before
// dividing by it.
int TTargaRLEDecoder::PixelSize() const {
  switch (ColorDepth) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
  }
}

void TTargaRLEDecoder::Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
                              std::int32_t, std::int32_t UnpackedSize) {
  const int ps = PixelSize();
  if (ps == 0 || UnpackedSize < 1) return;
  std::uint64_t left = std::min<std::uint64_t>(static_cast<std::uint64_t>(UnpackedSize), Target.size() / ps);
  std::size_t in = 0, out = 0;
  while (left > 0) {
    // A header is read only once the last packet is used up. With rows of 10 pixels and a run of
    // 16, the first call writes 10 and keeps 6 pending; the next writes those 6 from run_pixel_
    // before it reads Source.
    if (pending_ == 0) {
      if (in >= Source.size()) break;
      const std::uint8_t h = Source[in++];
      pending_ = (h & 0x7Fu) + 1;
      pending_run_ = h & 0x80;
      if (pending_run_) {
        if (Source.size() - in < static_cast<std::size_t>(ps)) {
          in = Source.size();
          pending_ = 0;
          break;
        }
        std::memcpy(run_pixel_.data(), Source.data() + in, ps);
        in += ps;
      }
    }
    std::uint64_t k = std::min<std::uint64_t>(pending_, left);
    if (pending_run_) {
      for (std::uint64_t i = 0; i < k; ++i, out += ps) std::memcpy(Target.data() + out, run_pixel_.data(), ps);
    } else {
      // Only whole pixels are copied. If the input ends inside a literal packet, the rest of the
      // packet is dropped, so a later call starts at a header.
      const std::uint64_t available = (Source.size() - in) / ps;
      const bool short_input = available < k;
      k = std::min(k, available);
      std::memcpy(Target.data() + out, Source.data() + in, k * ps);
      in += k * ps;
      out += k * ps;
      if (short_input) {
        pending_ = 0;
        in = Source.size();
        break;
      }
    }
    pending_ -= static_cast<std::uint32_t>(k);
    left -= k;
  }
  Source = Source.subspan(in);
}

std::uint64_t TTargaRLEDecoder::MaxEncodedSize(std::uint32_t count) const {
  // The worst case is a header for each pixel: 10 pixels at depth 24 need up to 40 bytes. Adding
  // one before dividing makes depth 15 two bytes.
  const std::uint64_t ps = (ColorDepth + 1) / 8;
  return std::uint64_t{count} * (ps + 1);
}

void TTargaRLEDecoder::Encode(std::span<const std::uint8_t> Source, std::span<std::uint8_t> Target,
                              std::uint32_t Count, std::uint32_t& BytesStored) {
  BytesStored = 0;
  const std::size_t ps = static_cast<std::size_t>(std::max(0, (ColorDepth + 1) / 8));
  if (Count == 0 || ps == 0) return;
  const std::size_t total = std::min<std::size_t>(Count, Source.size() / ps);
  auto pixel = [&](std::size_t i) { return Source.data() + i * ps; };
  auto equal = [&](std::size_t a, std::size_t b) { return std::memcmp(pixel(a), pixel(b), ps) == 0; };
  std::size_t pos = 0, out = 0;
  while (pos < total) {
    const std::size_t left = total - pos;
    // d counts pixels that differ from their right neighbour, s the equal ones from pos on. Either
    // d > 0 or s > 1 holds in each pass, so the loop always advances: one-byte pixels A B B give
    // 00 A, then 81 B.
    std::size_t d = 0;
    if (left == 1) {
      d = 1;
    } else {
      while (pos + d + 1 < total && !equal(pos + d, pos + d + 1)) ++d;
    }
    std::size_t s = 1;
    while (pos + s < total && equal(pos, pos + s)) ++s;
    d = std::min<std::size_t>(d, 128);
    s = std::min<std::size_t>(s, 128);
    if (d > 0) {
      // Returning here leaves BytesStored at the whole packets written so far.
      if (Target.size() - out < d * ps + 1) return;
      Target[out++] = static_cast<std::uint8_t>(d - 1);
      std::memcpy(Target.data() + out, pixel(pos), d * ps);
      out += d * ps;
      pos += d;
      BytesStored += static_cast<std::uint32_t>(d * ps + 1);
    }
    if (s > 1) {
      if (Target.size() - out < ps + 1) return;
      Target[out++] = static_cast<std::uint8_t>((s - 1) | 0x80);
      std::memcpy(Target.data() + out, pixel(pos), ps);
      out += ps;
      pos += s;
      BytesStored += static_cast<std::uint32_t>(ps + 1);
    }
  }
}

void TPackbitsRLEDecoder::Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
                                 std::int32_t PackedSize, std::int32_t UnpackedSize) {
  if (PackedSize < 1 || UnpackedSize < 1) return;
  Cursor c(Source.first(std::min<std::size_t>(Source.size(), PackedSize)), Target, UnpackedSize);
  std::uint8_t b;
  while (c.OutLeft() > 0 && c.ReadByte(b)) {
    // Read as signed, 0x02 copies 3 bytes, 0xFE is -2 and repeats the next byte 3 times, and -128
    // does nothing.
    const auto n = static_cast<std::int8_t>(b);
    if (n >= 0) {
      c.Copy(static_cast<std::size_t>(n) + 1);
    } else if (n != -128) {
      std::uint8_t value;
      if (!c.ReadByte(value)) break;
      c.Fill(value, static_cast<std::size_t>(1 - n));
    }
  }
}

void TPCXRLEDecoder::Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
                            std::int32_t, std::int32_t UnpackedSize) {
  if (UnpackedSize < 1) return;
  Cursor c(Source, Target, UnpackedSize);
  if (pending_ > 0) {
    const std::size_t k = std::min<std::size_t>(pending_, c.OutLeft());
    c.Fill(run_value_, k);
    pending_ -= static_cast<std::uint32_t>(k);
  }
  std::uint8_t b;
  while (c.OutLeft() > 0 && c.ReadByte(b)) {
    // Both top bits mark a run and the low six hold its count: 0xC5 repeats the next byte 5 times.
    // A literal of 0xC0 or more therefore has to be coded as a run of one.
    if ((b & 0xC0) == 0xC0) {
      std::uint8_t value;
      if (!c.ReadByte(value)) break;
      const std::size_t n = b & 0x3F;
      const std::size_t k = std::min(n, c.OutLeft());
      c.Fill(value, k);
      run_value_ = value;
      // In a row of 10 bytes, a run of 14 writes 10 and leaves 4 for the next call.
      pending_ = static_cast<std::uint32_t>(n - k);
    } else {
      c.Fill(b, 1);
    }
  }
}

// A set high bit means literals here and a clear one a run, the reverse of the CUT coding. Both
// size arguments are ignored; the spans and the zero count bound the work.
void TSGIRLEDecoder::Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
                            std::int32_t, std::int32_t) {
  Cursor c(Source, Target, -1);
  if (SampleSize == 16) {
    while (c.InLeft() >= 2) {
      const unsigned control = (c.in[c.in_pos] << 8) | c.in[c.in_pos + 1];
      c.in_pos += 2;
      // n counts samples, so literals take 2 * n bytes. The control 0x0003 followed by 0x1234
      // writes that pair three times, in its stored byte order.
      const std::size_t n = control & 0x7F;
      if (n == 0) break;
      if (control & 0x80) {
        if (!c.Copy(2 * n)) break;
      } else {
        if (c.InLeft() < 2) break;
        const std::uint8_t value[2] = {c.in[c.in_pos], c.in[c.in_pos + 1]};
        c.in_pos += 2;
        for (std::size_t i = 0; i < n && c.OutLeft() >= 2; ++i) {
          c.Fill(value[0], 1);
          c.Fill(value[1], 1);
        }
      }
    }
    return;
  }
  std::uint8_t control;
  while (c.ReadByte(control)) {
    const std::size_t n = control & 0x7F;
    if (n == 0) break;
    if (control & 0x80) {
      if (!c.Copy(n)) break;
    } else {
      std::uint8_t value;
      if (!c.ReadByte(value) || !c.Fill(value, n)) break;
    }
  }
}

void TCUTRLEDecoder::Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
                            std::int32_t, std::int32_t) {
  Cursor c(Source, Target, -1);
  // Clipped for input shorter than two bytes, where in_pos would otherwise pass the end and make
  // InLeft wrap.
  c.in_pos = std::min<std::size_t>(2, Source.size());
  std::uint8_t control;
  while (c.ReadByte(control)) {
    if (control == 0) break;
    const std::size_t n = control & 0x7F;
    if (control & 0x80) {
      std::uint8_t value;
      if (!c.ReadByte(value) || !c.Fill(value, n)) break;
    } else if (!c.Copy(n)) {
      break;
    }
  }
  Source = Source.subspan(c.in_pos);
}

void TPSPRLEDecoder::Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
                            std::int32_t PackedSize, std::int32_t) {
  if (PackedSize < 1) return;
  Cursor c(Source.first(std::min<std::size_t>(Source.size(), PackedSize)), Target, -1);
  std::uint8_t control;
  while (c.ReadByte(control)) {
    // Below 128 the control is the literal count itself, from 128 on the run count plus 128: 0x05
    // copies 5 bytes, 0x85 repeats one 5 times. Zero copies nothing and goes on, so it is no end
    // mark.
    if (control < 128) {
      if (!c.Copy(control)) break;
    } else {
      std::uint8_t value;
      if (!c.ReadByte(value) || !c.Fill(value, control - 128u)) break;
    }
  }
}

void TRLADecoder::Decode(std::span<const std::uint8_t>& Source, std::span<std::uint8_t>& Target,
                         std::int32_t PackedSize, std::int32_t) {
  if (PackedSize < 1) return;
  Cursor c(Source.first(std::min<std::size_t>(Source.size(), PackedSize)), Target, -1);
  std::uint8_t control;
  while (c.ReadByte(control)) {
    // The signs mean the opposite of PackBits: 0x02 repeats the next byte 3 times, 0xFD is -3 and
    // copies 3 bytes. The negation is done as int, so -128 gives 128.
    const auto n = static_cast<std::int8_t>(control);
    if (n >= 0) {
      std::uint8_t value;
      if (!c.ReadByte(value) || !c.Fill(value, static_cast<std::size_t>(n) + 1)) break;
    } else if (!c.Copy(static_cast<std::size_t>(-n))) {
      break;
    }
  }
}

}  // namespace quarno
