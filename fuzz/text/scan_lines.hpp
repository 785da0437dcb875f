// Feeds fuzz input to highlighters line by line, the way the editor does,
// and aborts when a scan leaves a gap, runs past the line or does not end.
// The first byte picks the range the first line starts in; the rest is read
// once as Latin-1 (every byte a character, 0 included) and once as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "viewers/text/highlighter.hpp"

namespace quarno::fuzz {

inline void ScanText(TCodeCustomHighlighter& h, const QString& text, TCodeRange first_range) {
  TCodeRange range = first_range;
  for (const QString& line : text.split(u'\n')) {
    h.RestoreRange(range);
    h.StartLine(line, 0);
    qsizetype covered = 0;
    for (qsizetype tokens = 0; !h.IsLineEnd(); ++tokens) {
      if (tokens > line.size() || h.TokenStart() != covered) std::abort();
      covered += h.TokenText().size();
      if (covered > line.size()) std::abort();
      (void)h.TokenAttribute();
      (void)h.TokenKind();
      h.NextToken();
    }
    if (covered != line.size()) std::abort();
    range = h.RangeState();
  }
}

inline void ScanWithEach(const std::vector<std::unique_ptr<TCodeCustomHighlighter>>& highlighters,
                         const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const TCodeRange first = data[0] % 10;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const auto length = qsizetype(size - 1);
  const QString latin1 = QString::fromLatin1(bytes, length);
  const QString utf8 = QString::fromUtf8(bytes, length);
  for (const auto& h : highlighters) {
    ScanText(*h, latin1, first);
    ScanText(*h, utf8, first);
  }
}

}  // namespace quarno::fuzz
