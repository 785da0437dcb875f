// The highlighters the main window's text page owns, one per language, with
// the window's filters and colours; the page finds one by file extension
// (CollectHighlighters, FindHighlighterForExtension).
#pragma once

class QObject;

namespace quarno {

void CreateViewerHighlighters(QObject* owner);

}  // namespace quarno
