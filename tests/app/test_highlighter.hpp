// A highlighter that claims Pascal files, registered the way every language
// highlighter is, so the window's text page has one to find by extension.
#pragma once

#include "tests/viewers/text/sample_highlighter.hpp"
#include "viewers/text/highlighter_list.hpp"

namespace quarno::testing {

class TTestPasHighlighter : public TCodeSampleHighlighter {
 public:
  explicit TTestPasHighlighter(QObject* owner) : TCodeSampleHighlighter(owner) {
    SetDefaultFilter("Pascal files (*.pas;*.dpr)|*.pas;*.dpr");
  }
  std::string LanguageName() const override { return "TestPascal"; }
};
QUARNO_REGISTER_HIGHLIGHTER(TTestPasHighlighter);

}  // namespace quarno::testing
