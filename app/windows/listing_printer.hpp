// Lays a list out as a table on the pages of the page recorder: a title
// block, column headers, optional shading of every second row and icons, and
// a page number at the foot of each page.
#pragma once

#include <string>

#include "app/windows/preview_printer.hpp"
#include "app/windows/printed_list.hpp"
#include "platform/gui/fonts.hpp"

namespace quarno {

struct TListingStyle {
  // The design's face, or the installed one that stands in for it.
  std::string font_name = SubstituteFontName("Abadi MT Condensed Light");
  int font_size = 8;
  TPrinterOrientation orientation = poPortrait;
  bool images = true;
  bool colour_rows = false;
  std::string caption;  // the main window's, naming what is listed
};

// Records the listing's pages (BeginDoc..EndDoc); the caller prints or
// previews them.
void LayOutListing(TPreviewPrinter& printer, const TPrintedList& list, const TListingStyle& style);

}  // namespace quarno
