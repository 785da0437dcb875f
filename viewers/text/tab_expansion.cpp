/*
 * Replaces tabs by blanks up to the next tab stop. BestConvertTabsProc picks a routine by width,
 * and ConvertTabs picks and runs one in a single call. The routines for widths from 2 up share
 * ExpandWith and differ only in how they compute the next stop.
 */
#include "viewers/text/tab_expansion.hpp"

namespace quarno {
namespace {

QString SingleBlankTabs(const QString& text, int, bool& had_tabs) {
  had_tabs = text.contains(u'\t');
  if (!had_tabs) return text;
  QString out = text;
  out.replace(u'\t', u' ');
  return out;
}

// Sizes the result first, then builds it in one pass.
template <typename NextStop>
QString ExpandWith(const QString& text, bool& had_tabs, NextStop next_stop) {
  had_tabs = text.contains(u'\t');
  if (!had_tabs) return text;
  qsizetype p = 0;
  for (QChar c : text) p = c == u'\t' ? next_stop(p) : p + 1;
  // The blanks are already in place, so a tab only moves the write position. Both passes must use
  // the same next_stop, or the writes would not fit the size.
  QString out(p, u' ');
  QChar* dst = out.data();
  p = 0;
  for (QChar c : text) {
    if (c == u'\t') {
      p = next_stop(p);
    } else {
      dst[p++] = c;
    }
  }
  return out;
}

QString GeneralTabs(const QString& text, int width, bool& had_tabs) {
  return ExpandWith(text, had_tabs, [width](qsizetype p) { return p + width - p % width; });
}

QString MaskingTabs(const QString& text, int width, bool& had_tabs) {
  // Clearing the low bits rounds down to a multiple only for powers of two. Width 8 at column 2: 2
  // + 8 = 10, masked to 8.
  const qsizetype mask = ~qsizetype(width - 1);
  return ExpandWith(text, had_tabs, [width, mask](qsizetype p) { return (p + width) & mask; });
}

}  // namespace

TConvertTabsProc BestConvertTabsProc(int width) {
  // This also keeps a width of 0 away from the remainder in GeneralTabs.
  if (width < 2) return SingleBlankTabs;
  if (width <= 65536 && (width & (width - 1)) == 0) return MaskingTabs;
  return GeneralTabs;
}

QString ConvertTabs(const QString& text, int width, bool& had_tabs) {
  return BestConvertTabsProc(width)(text, width, had_tabs);
}

}  // namespace quarno
