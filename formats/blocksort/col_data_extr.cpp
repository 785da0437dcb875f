/*
 * Supplies the cell text and sort order of list columns, each class reading one aspect of a
 * member's header. Text and order are kept apart: sizes, times and ratios compare as numbers, so 9
 * sorts before 10, while names and type names compare as strings.
 */
#include "formats/blocksort/col_data_extr.hpp"

#include "platform/base/strings.hpp"

namespace quarno {
namespace {

// Compares instead of subtracting, since the difference of two unsigned sizes would wrap: 1 - 2 is
// 4294967295, not negative.
template <typename T>
int Order(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

std::string TNameColDataExtr::GetText(TCentralFileHeader& h) const { return h.Name(); }
int TNameColDataExtr::Compare(TCentralFileHeader& a, TCentralFileHeader& b) const {
  return Order(CompareStr(a.Name(), b.Name()), 0);
}

std::string TSizeColDataExtr::GetText(TCentralFileHeader& h) const {
  return IntToStr(h.UncompressedSize);
}
int TSizeColDataExtr::Compare(TCentralFileHeader& a, TCentralFileHeader& b) const {
  return Order(a.UncompressedSize, b.UncompressedSize);
}

std::string TPackedColDataExtr::GetText(TCentralFileHeader& h) const {
  return IntToStr(h.PackedSize);
}
int TPackedColDataExtr::Compare(TCentralFileHeader& a, TCentralFileHeader& b) const {
  return Order(a.PackedSize, b.PackedSize);
}

std::string TTimeColDataExtr::GetText(TCentralFileHeader& h) const { return h.DateText(); }
int TTimeColDataExtr::Compare(TCentralFileHeader& a, TCentralFileHeader& b) const {
  return Order(a.DateTime, b.DateTime);
}

int64_t TRatioColDataExtr::Ratio(const TCentralFileHeader& h) {
  // An empty member has no ratio, and this keeps the division from failing.
  if (h.UncompressedSize < 1) return 0;
  // Space saved in percent: 300 packed from 1000 gives 70, and 1200 from 1000 gives -20. The
  // 64-bit product cannot overflow.
  return 100 - int64_t{h.PackedSize} * 100 / int64_t{h.UncompressedSize};
}
std::string TRatioColDataExtr::GetText(TCentralFileHeader& h) const {
  return IntToStr(Ratio(h)) + "%";
}
int TRatioColDataExtr::Compare(TCentralFileHeader& a, TCentralFileHeader& b) const {
  return Order(Ratio(a), Ratio(b));
}

std::string TTypeNameColDataExtr::GetText(TCentralFileHeader& h) const { return h.TypeName(); }
int TTypeNameColDataExtr::Compare(TCentralFileHeader& a, TCentralFileHeader& b) const {
  return Order(CompareStr(a.TypeName(), b.TypeName()), 0);
}

std::string TNumBlocksColDataExtr::GetText(TCentralFileHeader& h) const {
  return IntToStr(h.Blocks);
}

}  // namespace quarno
