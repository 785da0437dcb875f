// The Pascal-like scanners (Object Pascal, form text, the keyword-list
// highlighter with every comment style) on any bytes: tokens cover each
// line, and every scan ends.
#include "fuzz/text/scan_lines.hpp"
#include "viewers/text/highlighters/dfm_highlighter.hpp"
#include "viewers/text/highlighters/general_highlighter.hpp"
#include "viewers/text/highlighters/pascal_highlighter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarno;
  static const auto highlighters = [] {
    std::vector<std::unique_ptr<TCodeCustomHighlighter>> list;
    list.emplace_back(new TCodePasHighlighter);
    list.emplace_back(new TCodeDfmHighlighter);
    auto* script = new TCodeGeneralHighlighter;
    ApplyScriptEditorSettings(*script);
    list.emplace_back(script);
    auto* all = new TCodeGeneralHighlighter;
    all->SetComments({csAnsiStyle, csPasStyle, csCStyle, csAsmStyle, csBasStyle});
    all->SetDetectPreprocessor(true);
    list.emplace_back(all);
    return list;
  }();
  fuzz::ScanWithEach(highlighters, data, size);
  return 0;
}
