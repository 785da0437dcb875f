// The page layout values a caller of the page recorder reads while laying out
// its pages: margins, header, footer, page-number settings and four fonts.
#pragma once

#include <string>

#include "platform/gui/fonts.hpp"

namespace quarno {

enum TDrawStyle { dsStandard, dsOwnerDrawFixed, dsOwnerDrawVariable };
// A group with no button checked stores -1, so both carry a full int.
enum TPrintAlignment : int { taLeftJustify, taRightJustify, taCenter };
enum TPrintPageNumber : int { pnBottom, pnTop, pnNone };

struct TTextOptions {
  TTextOptions();

  TDrawStyle DrawStyle = dsStandard;
  double MarginLeft = 1.0, MarginTop = 1.0, MarginRight = 1.0, MarginBottom = 1.0;
  TFont BodyFont;
  TFont HeaderFont;
  TFont FooterFont;
  TFont PageNumFont;
  std::string Header, Footer;
  double HeaderMargin = 0.5;
  double FooterMargin = 0.75;
  TPrintAlignment HeaderAlign = taCenter, FooterAlign = taCenter;
  TPrintPageNumber PrintPageNumber = pnBottom;
  TPrintAlignment PageNumAlign = taRightJustify;
  std::string PageNumText = "Page %d";
};

}  // namespace quarno
