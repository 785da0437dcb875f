// Windows metafiles made record by record: a placeable header whose frame
// the test chooses, pens, brushes, shapes and the end record.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace quarno::test {

class WindowsMetafileBuilder {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // A frame of width x height units at `inch` units per inch; the picture is
  // drawn at 72 dots per inch.
  WindowsMetafileBuilder(int width, int height, int inch) : width_(width), height_(height), inch_(inch) {}

  // A record of 16-bit words after its size and function.
  WindowsMetafileBuilder& Record(std::uint16_t function, std::initializer_list<std::int32_t> words) {
    PutLe(records_, 3 + words.size(), 4);
    PutLe(records_, function, 2);
    for (std::int32_t w : words) PutLe(records_, static_cast<std::uint16_t>(w), 2);
    ++objects_;
    return *this;
  }
  // A stretched device-independent bitmap drawn over the box (0, 0, 100,
  // 100): a header of width x height at `bits` per pixel packed by
  // `compression`, two colours black and white when `bits` is 8 or fewer,
  // then `data`.
  WindowsMetafileBuilder& StretchBitmap(int width, int height, int bits, std::uint32_t compression,
                                        const Bytes& data) {
    Bytes dib;
    for (std::uint32_t v : {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}) PutLe(dib, v, 4);
    PutLe(dib, 1, 2);
    PutLe(dib, static_cast<std::uint64_t>(bits), 2);
    PutLe(dib, compression, 4);
    for (int i = 0; i < 3; ++i) PutLe(dib, 0, 4);
    PutLe(dib, bits <= 8 ? 2 : 0, 4);
    PutLe(dib, 0, 4);
    if (bits <= 8) PutLe(dib, 0x00FFFFFF00000000ull, 8);
    dib.insert(dib.end(), data.begin(), data.end());
    if (dib.size() % 2) dib.push_back(0);
    PutLe(records_, 3 + 11 + dib.size() / 2, 4);
    PutLe(records_, 0x0F43, 2);
    for (int w : {0x0020, 0x00CC, 0, height, width, 0, 0, 100, 100, 0, 0}) PutLe(records_, static_cast<std::uint16_t>(w), 2);
    records_.insert(records_.end(), dib.begin(), dib.end());
    ++objects_;
    return *this;
  }
  // A record of `function` with `words` before a bitmap whose header,
  // colours and pixels are `packed` (padded to whole words).
  WindowsMetafileBuilder& BitmapRecord(std::uint16_t function, std::initializer_list<std::int32_t> words,
                                       Bytes packed) {
    if (packed.size() % 2) packed.push_back(0);
    PutLe(records_, 3 + words.size() + packed.size() / 2, 4);
    PutLe(records_, function, 2);
    for (std::int32_t w : words) PutLe(records_, static_cast<std::uint16_t>(w), 2);
    records_.insert(records_.end(), packed.begin(), packed.end());
    ++objects_;
    return *this;
  }
  // The window's origin and extent: logical units mapped onto the frame.
  WindowsMetafileBuilder& Window(int x, int y, int width, int height) {
    Record(0x020B, {y, x});
    return Record(0x020C, {height, width});
  }
  // A solid brush of colour 0x00BBGGRR, selected at once (object `index`).
  WindowsMetafileBuilder& Brush(std::uint32_t color, int index) {
    Record(0x02FC, {0, static_cast<std::int32_t>(color & 0xFFFF), static_cast<std::int32_t>(color >> 16), 0});
    return Record(0x012D, {index});
  }
  // A solid pen `width` units wide of colour 0x00BBGGRR, selected at once.
  WindowsMetafileBuilder& Pen(std::uint32_t color, int width, int index) {
    Record(0x02FA, {0, width, 0, static_cast<std::int32_t>(color & 0xFFFF), static_cast<std::int32_t>(color >> 16)});
    return Record(0x012D, {index});
  }
  // A null pen: shapes without outlines.
  WindowsMetafileBuilder& NoPen(int index) {
    Record(0x02FA, {5, 0, 0, 0, 0});
    return Record(0x012D, {index});
  }
  WindowsMetafileBuilder& Rectangle(int left, int top, int right, int bottom) {
    return Record(0x041B, {bottom, right, top, left});
  }
  WindowsMetafileBuilder& Ellipse(int left, int top, int right, int bottom) {
    return Record(0x0418, {bottom, right, top, left});
  }
  WindowsMetafileBuilder& Polyline(std::initializer_list<std::pair<int, int>> points) {
    PutLe(records_, 4 + 2 * points.size(), 4);
    PutLe(records_, 0x0325, 2);
    PutLe(records_, points.size(), 2);
    for (const auto& [x, y] : points) {
      PutLe(records_, static_cast<std::uint16_t>(x), 2);
      PutLe(records_, static_cast<std::uint16_t>(y), 2);
    }
    ++objects_;
    return *this;
  }
  // A set of polygons filled as one shape; a polygon may have no points.
  WindowsMetafileBuilder& PolyPolygon(std::initializer_list<std::vector<std::pair<int, int>>> polygons) {
    std::size_t points = 0;
    for (const auto& polygon : polygons) points += polygon.size();
    PutLe(records_, 4 + polygons.size() + 2 * points, 4);
    PutLe(records_, 0x0538, 2);
    PutLe(records_, polygons.size(), 2);
    for (const auto& polygon : polygons) PutLe(records_, polygon.size(), 2);
    for (const auto& polygon : polygons) {
      for (const auto& [x, y] : polygon) {
        PutLe(records_, static_cast<std::uint16_t>(x), 2);
        PutLe(records_, static_cast<std::uint16_t>(y), 2);
      }
    }
    ++objects_;
    return *this;
  }
  // Text drawn from (x, y) in the font of the moment.
  WindowsMetafileBuilder& Text(int x, int y, const std::string& text) {
    std::string padded = text;
    if (padded.size() % 2) padded += '\0';
    PutLe(records_, 3 + 1 + padded.size() / 2 + 2, 4);
    PutLe(records_, 0x0521, 2);
    PutLe(records_, text.size(), 2);
    records_.insert(records_.end(), padded.begin(), padded.end());
    PutLe(records_, static_cast<std::uint16_t>(y), 2);
    PutLe(records_, static_cast<std::uint16_t>(x), 2);
    ++objects_;
    return *this;
  }
  // The background mode: 1 transparent, 2 opaque.
  WindowsMetafileBuilder& BackgroundMode(int mode) { return Record(0x0102, {mode}); }

  // Arcs, pies and chords of the ellipse in the box, counterclockwise from
  // where the line from its centre through `start` meets it to where the
  // line through `end` does.
  struct Curve {
    int left, top, right, bottom;
    std::pair<int, int> start, end;
  };
  WindowsMetafileBuilder& Arc(const Curve& c) { return CurveRecord(0x0817, c); }
  WindowsMetafileBuilder& Pie(const Curve& c) { return CurveRecord(0x081A, c); }
  WindowsMetafileBuilder& Chord(const Curve& c) { return CurveRecord(0x0830, c); }

  Bytes Build() const {
    Bytes placeable;
    PutLe(placeable, 0x9AC6CDD7u, 4);
    PutLe(placeable, 0, 2);
    for (int v : {0, 0, width_, height_}) PutLe(placeable, static_cast<std::uint16_t>(v), 2);
    PutLe(placeable, static_cast<std::uint16_t>(inch_), 2);
    PutLe(placeable, 0, 4);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) sum ^= static_cast<std::uint16_t>(placeable[i] | placeable[i + 1] << 8);
    PutLe(placeable, sum, 2);
    Bytes body = records_;
    PutLe(body, 3, 4);  // end of file
    PutLe(body, 0, 2);
    Bytes header;
    PutLe(header, 1, 2);  // in memory
    PutLe(header, 9, 2);
    PutLe(header, 0x0300, 2);
    PutLe(header, (18 + body.size()) / 2, 4);
    PutLe(header, objects_, 2);
    PutLe(header, 8, 4);
    PutLe(header, 0, 2);
    Bytes file = placeable;
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), body.begin(), body.end());
    return file;
  }

 private:
  static void PutLe(Bytes& b, std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  WindowsMetafileBuilder& CurveRecord(std::uint16_t function, const Curve& c) {
    return Record(function, {c.end.second, c.end.first, c.start.second, c.start.first, c.bottom, c.right, c.top,
                             c.left});
  }

  int width_, height_, inch_;
  Bytes records_;
  int objects_ = 0;
};

}  // namespace quarno::test
