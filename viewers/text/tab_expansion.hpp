// Tab expansion of one line: a tab reaches the next multiple of the tab width.
// The line store and the painting use it to show lines in display columns.
#pragma once

#include <QString>

namespace quarno {

// Expands `text` for tab width `width`; `had_tabs` tells whether there was one.
// A text without tabs is returned as it is (shared, not copied).
using TConvertTabsProc = QString (*)(const QString& text, int width, bool& had_tabs);

// The routine that suits the width: one blank per tab below 2, a masking one
// for powers of two, the general one otherwise. All give the same result.
TConvertTabsProc BestConvertTabsProc(int width);

QString ConvertTabs(const QString& text, int width, bool& had_tabs);

}  // namespace quarno
