// The line-at-a-time scanners (Visual Basic, VBScript, INI, Perl) on any
// bytes: tokens cover each line, and every scan ends.
#include "fuzz/text/scan_lines.hpp"
#include "viewers/text/highlighters/ini_highlighter.hpp"
#include "viewers/text/highlighters/perl_highlighter.hpp"
#include "viewers/text/highlighters/vb_highlighter.hpp"
#include "viewers/text/highlighters/vbscript_highlighter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarno;
  static const auto highlighters = [] {
    std::vector<std::unique_ptr<TCodeCustomHighlighter>> list;
    list.emplace_back(new TCodeVBHighlighter);
    list.emplace_back(new TCodeVBScriptHighlighter);
    list.emplace_back(new TCodeIniHighlighter);
    list.emplace_back(new TCodePerlHighlighter);
    return list;
  }();
  fuzz::ScanWithEach(highlighters, data, size);
  return 0;
}
