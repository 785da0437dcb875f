// VBScript: the Visual Basic scanner with the script dialect's shorter
// keyword list; characters without a rule scan as identifier tokens.
#pragma once

#include "viewers/text/highlighters/vb_highlighter.hpp"

namespace quarno {

class TCodeVBScriptHighlighter : public TCodeVBHighlighter {
  Q_OBJECT

 public:
  explicit TCodeVBScriptHighlighter(QObject* owner = nullptr);
};

}  // namespace quarno
