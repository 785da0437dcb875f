// The scanners of the C-like languages (JavaScript, Java, C/C++, CSS, PHP) on
// any bytes: tokens cover each line, and every scan ends.
#include "fuzz/text/scan_lines.hpp"
#include "viewers/text/highlighters/cpp_highlighter.hpp"
#include "viewers/text/highlighters/css_highlighter.hpp"
#include "viewers/text/highlighters/java_highlighter.hpp"
#include "viewers/text/highlighters/jscript_highlighter.hpp"
#include "viewers/text/highlighters/php_highlighter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarno;
  static const auto highlighters = [] {
    std::vector<std::unique_ptr<TCodeCustomHighlighter>> list;
    list.emplace_back(new TCodeJScriptHighlighter);
    list.emplace_back(new TCodeJavaHighlighter);
    list.emplace_back(new TCodeCppHighlighter);
    list.emplace_back(new TCodeCssHighlighter);
    list.emplace_back(new TCodePHPHighlighter);
    return list;
  }();
  fuzz::ScanWithEach(highlighters, data, size);
  return 0;
}
