// libemf2svg writes the strokes of enhanced metafiles other than their
// records say: it ends every path it strokes with a close, so a chart's
// polyline gets a segment back to its start and an open curve becomes a lens,
// and it draws a pen with its own dash pattern solid. The file it is given
// and the document it writes are mended here around it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarno {

// A pen with its own dashes: the colour the file was given for it while the
// library draws, so its strokes can be found in the document, and what it
// really is.
struct TDashedPen {
  std::uint32_t marker = 0;  // 0xRRGGBB, used by no record of the file
  std::uint32_t colour = 0;  // 0xRRGGBB
  std::uint32_t width = 0;   // in the file's units, as its dashes are
  std::vector<std::uint32_t> dashes;
};

// Gives each pen of `emf` (records already checked to lie inside it) that has
// its own dash pattern a marker colour, and returns those pens.
std::vector<TDashedPen> MarkDashedPens(std::string& emf);

// Gives each stroke drawn with a marked pen its colour back and its dashes,
// scaled as the library scaled its width.
void DashMarkedStrokes(std::string& svg, const std::vector<TDashedPen>& pens);

// Takes from each path the library stroked from a path of records (and did
// not fill) the close it adds at the end; figures the records closed stay
// closed.
void OpenStrokedPaths(std::string& svg);

}  // namespace quarno
