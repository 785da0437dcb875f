// Enhanced metafiles made record by record: a header whose frame and
// reference device the test chooses, brushes, shapes and the end record.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace quarno::test {

class EnhancedMetafileBuilder {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // A frame of width_mm x height_mm on a device of 10 pixels a millimetre:
  // shapes are placed in those pixels, 0 to 10 x width_mm across.
  EnhancedMetafileBuilder(int width_mm, int height_mm) : width_mm_(width_mm), height_mm_(height_mm) {}

  EnhancedMetafileBuilder& Record(std::uint32_t type, std::initializer_list<std::int32_t> values) {
    return RecordOf(type, std::vector<std::int32_t>(values));
  }
  EnhancedMetafileBuilder& RecordOf(std::uint32_t type, const std::vector<std::int32_t>& values) {
    auto PutLe = [this](std::uint64_t v) {
      for (int i = 0; i < 4; ++i) records_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    PutLe(type);
    PutLe(8 + 4 * values.size());
    for (std::int32_t v : values) PutLe(static_cast<std::uint32_t>(v));
    ++count_;
    return *this;
  }
  // A record of `type` whose `values` hold, at `field` (counted from the
  // record's start), the offsets and sizes of `info` and `bits`, which
  // follow them; `values` are padded with zeros up to the field.
  EnhancedMetafileBuilder& BitmapRecord(std::uint32_t type, std::vector<std::int32_t> values, std::size_t field,
                                        const Bytes& info, const Bytes& bits) {
    values.resize(std::max(values.size(), (field - 8) / 4 + 4), 0);
    const std::size_t info_at = 8 + 4 * values.size();
    const std::size_t info_size = (info.size() + 3) / 4 * 4, bits_size = (bits.size() + 3) / 4 * 4;
    values[(field - 8) / 4] = static_cast<std::int32_t>(info_at);
    values[(field - 8) / 4 + 1] = static_cast<std::int32_t>(info.size());
    values[(field - 8) / 4 + 2] = static_cast<std::int32_t>(info_at + info_size);
    values[(field - 8) / 4 + 3] = static_cast<std::int32_t>(bits.size());
    auto PutLe = [this](std::uint64_t v) {
      for (int i = 0; i < 4; ++i) records_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    PutLe(type);
    PutLe(info_at + info_size + bits_size);
    for (std::int32_t v : values) PutLe(static_cast<std::uint32_t>(v));
    records_.insert(records_.end(), info.begin(), info.end());
    records_.resize(records_.size() + info_size - info.size(), 0);
    records_.insert(records_.end(), bits.begin(), bits.end());
    records_.resize(records_.size() + bits_size - bits.size(), 0);
    ++count_;
    return *this;
  }
  // A solid brush of colour 0x00BBGGRR made as object `index` and selected.
  EnhancedMetafileBuilder& Brush(std::uint32_t color, int index) {
    Record(39, {index, 0, static_cast<std::int32_t>(color), 0});
    return Record(37, {index});
  }
  EnhancedMetafileBuilder& NoPen() { return Record(37, {static_cast<std::int32_t>(0x80000008u)}); }
  EnhancedMetafileBuilder& Rectangle(int left, int top, int right, int bottom) {
    return Record(43, {left, top, right, bottom});
  }
  EnhancedMetafileBuilder& Ellipse(int left, int top, int right, int bottom) {
    return Record(42, {left, top, right, bottom});
  }

  // A pen `width` units wide of colour 0x00BBGGRR made as object `index` and
  // selected; dashed by `dashes` (dash, gap, ...) when there are any, solid
  // otherwise. Flat ends.
  EnhancedMetafileBuilder& Pen(std::uint32_t color, int width, int index, std::initializer_list<std::int32_t> dashes = {}) {
    std::vector<std::int32_t> values = {index, 0, 0, 0, 0};
    values.push_back(0x10200 | (dashes.size() ? 7 : 0));  // geometric, flat ends, its own dashes
    values.push_back(width);
    values.push_back(0);  // a solid brush
    values.push_back(static_cast<std::int32_t>(color));
    values.push_back(0);
    values.push_back(static_cast<std::int32_t>(dashes.size()));
    values.insert(values.end(), dashes.begin(), dashes.end());
    RecordOf(95, values);
    return Record(37, {index});
  }
  // A path of records stroked with the pen: lines from the first point to
  // each next one, closed before it is stroked when `closed`.
  EnhancedMetafileBuilder& StrokedPath(std::initializer_list<std::pair<int, int>> points, bool closed = false) {
    Record(59, {});  // begin
    bool first = true;
    for (const auto& [x, y] : points) {
      Record(first ? 27 : 54, {x, y});
      first = false;
    }
    if (closed) Record(61, {});
    Record(60, {});  // end
    return Record(64, {0, 0, -1, -1});
  }

  // The header's bounds, in device pixels with both corners inside: the
  // whole frame unless set. Drawing programs give the box their shapes cover.
  EnhancedMetafileBuilder& Bounds(int left, int top, int right, int bottom) {
    bounds_ = {left, top, right, bottom};
    return *this;
  }

  Bytes Build() const {
    auto PutLe = [](Bytes& b, std::uint64_t v, int size) {
      for (int i = 0; i < size; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    Bytes body = records_;
    PutLe(body, 14, 4);  // the end record, with no palette
    PutLe(body, 20, 4);
    PutLe(body, 0, 4);
    PutLe(body, 16, 4);
    PutLe(body, 20, 4);
    Bytes file;
    PutLe(file, 1, 4);
    PutLe(file, 88, 4);
    const std::array<int, 4> bounds =
        bounds_.value_or(std::array<int, 4>{0, 0, width_mm_ * 10 - 1, height_mm_ * 10 - 1});
    for (int v : bounds) PutLe(file, static_cast<std::uint32_t>(v), 4);
    for (int v : {0, 0, width_mm_ * 100, height_mm_ * 100}) PutLe(file, static_cast<std::uint32_t>(v), 4);
    PutLe(file, 0x464D4520, 4);
    PutLe(file, 0x10000, 4);
    PutLe(file, 88 + body.size(), 4);
    PutLe(file, count_ + 2, 4);
    PutLe(file, 8, 2);  // handles
    PutLe(file, 0, 2);
    PutLe(file, 0, 4);  // no description
    PutLe(file, 0, 4);
    PutLe(file, 0, 4);  // no palette
    for (int v : {1000, 1000, 100, 100}) PutLe(file, static_cast<std::uint32_t>(v), 4);  // device and mm
    file.insert(file.end(), body.begin(), body.end());
    return file;
  }

 private:
  int width_mm_, height_mm_;
  Bytes records_;
  int count_ = 0;
  std::optional<std::array<int, 4>> bounds_;
};

}  // namespace quarno::test
