// The text viewer's editor: a highlighted file with line numbers, a selection
// and a bookmark, and the read-only viewer as the main window shows it.
#include "tests/gallery/code_editor.hpp"
#include "tests/gallery/gallery.hpp"
#include "tests/viewers/text/sample_highlighter.hpp"
#include "viewers/text/code_edit.hpp"

namespace quarno {
namespace {

const char* const kSample =
    "{ A sample in the tests' little language:\n"
    "  keywords, comments, strings and numbers }\n"
    "var count\n"
    "begin\n"
    "  if count then\n"
    "    count := count + 42;\n"
    "  message := 'done';\n"
    "end\n";

std::unique_ptr<TCodeEdit> SampleEditor() {
  auto edit = FixedPitchEditor();
  edit->SetHighlighter(new testing::TCodeSampleHighlighter(edit.get()));
  edit->SetText(kSample);
  edit->resize(460, 200);
  return edit;
}

QUARNO_GALLERY_SHOT("TCodeEdit-highlighted", [] {
  auto edit = SampleEditor();
  TCodeEditorModel& m = edit->Model();
  m.Gutter().SetShowLineNumbers(true);
  m.SetRightEdge(44);
  m.PlaceBookmark(1, 1, 5);
  m.SetCaretPos({14, 6});
  m.SetSelAnchor({5, 6});
  m.SetSelEnd({14, 6});
  return std::unique_ptr<QWidget>(std::move(edit));
});

QUARNO_GALLERY_SHOT("TCodeEdit-viewer", [] {
  auto edit = SampleEditor();
  TCodeEditorModel& m = edit->Model();
  m.Gutter().SetVisible(false);
  m.SetReadOnly(true);
  return std::unique_ptr<QWidget>(std::move(edit));
});

}  // namespace
}  // namespace quarno
