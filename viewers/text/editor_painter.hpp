// Painting the editor: the gutter (line numbers, mark glyphs, edge), a 2-pixel
// margin and the text area, where each visible line is cut into tokens by the
// highlighter, equal-looking tokens are merged into runs, and the selection is
// drawn over them. Every pixel of the clip is painted; text goes through the
// model's text drawer.
#pragma once

#include <QPainter>

#include "platform/gui/geometry.hpp"

namespace quarno {

class TCodeEditorModel;

class TCodeEditPainter {
 public:
  TCodeEditPainter(TCodeEditorModel& model, QPainter& painter, bool focused)
      : model_(model), painter_(painter), focused_(focused) {}
  void Paint(const TRect& clip);
  void DrawGutter(const TRect& clip, int first_line, int last_line);
  void DrawTextArea(const TRect& clip, int first_line, int last_line, int first_col, int last_col);

 private:
  TCodeEditorModel& model_;
  QPainter& painter_;
  bool focused_;
};

}  // namespace quarno
