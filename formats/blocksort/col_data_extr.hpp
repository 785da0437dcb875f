// The member list's columns: each turns a central file header into the text
// of one cell and compares two headers for sorting by that column.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "formats/blocksort/central_dir.hpp"

namespace quarno {

class TColDataExtr {
 public:
  TColDataExtr(std::string caption, int width) : Caption(std::move(caption)), Width(width) {}
  virtual ~TColDataExtr() = default;

  std::string Caption;
  int Width;

  virtual std::string GetText(TCentralFileHeader& header) const = 0;
  // 1, 0 or -1 (ascending); 0 for a column that does not sort.
  virtual int Compare(TCentralFileHeader& a, TCentralFileHeader& b) const = 0;
};

class TNameColDataExtr : public TColDataExtr {
 public:
  TNameColDataExtr() : TColDataExtr("Name", 140) {}
  std::string GetText(TCentralFileHeader& h) const override;
  int Compare(TCentralFileHeader& a, TCentralFileHeader& b) const override;
};

class TSizeColDataExtr : public TColDataExtr {
 public:
  TSizeColDataExtr() : TColDataExtr("Size", 100) {}
  std::string GetText(TCentralFileHeader& h) const override;
  int Compare(TCentralFileHeader& a, TCentralFileHeader& b) const override;
};

class TPackedColDataExtr : public TColDataExtr {
 public:
  TPackedColDataExtr() : TColDataExtr("Packed", 100) {}
  std::string GetText(TCentralFileHeader& h) const override;
  int Compare(TCentralFileHeader& a, TCentralFileHeader& b) const override;
};

class TTimeColDataExtr : public TColDataExtr {
 public:
  TTimeColDataExtr() : TColDataExtr("Time", 120) {}
  std::string GetText(TCentralFileHeader& h) const override;
  int Compare(TCentralFileHeader& a, TCentralFileHeader& b) const override;
};

class TRatioColDataExtr : public TColDataExtr {
 public:
  TRatioColDataExtr() : TColDataExtr("Ratio", 50) {}
  std::string GetText(TCentralFileHeader& h) const override;
  int Compare(TCentralFileHeader& a, TCentralFileHeader& b) const override;
  // 100 - packed x 100 / size (integer division; 64-bit, so large members do
  // not overflow), 0 for an empty member.
  static int64_t Ratio(const TCentralFileHeader& h);
};

class TTypeNameColDataExtr : public TColDataExtr {
 public:
  TTypeNameColDataExtr() : TColDataExtr("Type", 130) {}
  std::string GetText(TCentralFileHeader& h) const override;
  int Compare(TCentralFileHeader& a, TCentralFileHeader& b) const override;
};

class TNumBlocksColDataExtr : public TColDataExtr {
 public:
  TNumBlocksColDataExtr() : TColDataExtr("Blocks", 50) {}
  std::string GetText(TCentralFileHeader& h) const override;
  int Compare(TCentralFileHeader&, TCentralFileHeader&) const override { return 0; }
};

}  // namespace quarno
