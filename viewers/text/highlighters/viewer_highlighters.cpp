/*
 * Creates one highlighter for each language the viewer knows and gives them a common colour
 * scheme. Make does the part they share, replacing the filter and colours set by the constructors,
 * and returns the concrete type so that a caller can go on to colour an attribute that only some
 * languages have.
 */
#include "viewers/text/highlighters/viewer_highlighters.hpp"

#include "viewers/text/highlighters/cpp_highlighter.hpp"
#include "viewers/text/highlighters/css_highlighter.hpp"
#include "viewers/text/highlighters/dfm_highlighter.hpp"
#include "viewers/text/highlighters/ini_highlighter.hpp"
#include "viewers/text/highlighters/java_highlighter.hpp"
#include "viewers/text/highlighters/jscript_highlighter.hpp"
#include "viewers/text/highlighters/pascal_highlighter.hpp"
#include "viewers/text/highlighters/perl_highlighter.hpp"
#include "viewers/text/highlighters/php_highlighter.hpp"
#include "viewers/text/highlighters/vb_highlighter.hpp"
#include "viewers/text/highlighters/vbscript_highlighter.hpp"

namespace quarno {
namespace {

// Comments navy, numbers fuchsia, strings blue, and the window's filter.
template <typename H>
H* Make(QObject* owner, const char* filter) {
  // The object is handed to its owner here, and CreateViewerHighlighters keeps no pointer of its
  // own.
  auto* h = new H(owner);
  h->SetDefaultFilter(filter);
  h->CommentAttri()->SetForeground(clNavy);
  h->StringAttri()->SetForeground(clBlue);
  // Lets Make compile for a class without NumberAttri. CommentAttri and StringAttri have no such
  // test, so a class used here must offer both.
  if constexpr (requires { h->NumberAttri(); }) h->NumberAttri()->SetForeground(clFuchsia);
  return h;
}

constexpr TColor kAssembler = 12432;  // 0x003090

}  // namespace

void CreateViewerHighlighters(QObject* owner) {
  Make<TCodeJScriptHighlighter>(owner, "Javascript files (*.js)|*.js");
  Make<TCodeJavaHighlighter>(owner, "Java files (*.java)|*.java");
  // Keys get the same blue as strings.
  Make<TCodeIniHighlighter>(owner, "INI Files (*.ini,*.iwz,*.iss,*.url)|*.ini;*.iwz;*.iss;*.url")
      ->KeyAttri()
      ->SetForeground(clBlue);
  Make<TCodeDfmHighlighter>(owner, "Form definition files (*.dfm,*.~dfm)|*.dfm;*.~dfm");
  Make<TCodeCssHighlighter>(owner, "Cascading Stylesheets (*.css)|*.css");
  Make<TCodeCppHighlighter>(owner, "C++ files (*.c,*.cpp,*.h,*.hpp)|*.c;*.cpp;*.h;*.hpp")
      ->AsmAttri()
      ->SetForeground(kAssembler);
  Make<TCodeVBHighlighter>(owner, "Visual Basic files (*.bas)|*.bas");
  Make<TCodePHPHighlighter>(owner, "PHP files (*.php,*.php3,*.phtml,*.inc)|*.php;*.php3;*.phtml;*.inc");
  Make<TCodePerlHighlighter>(owner, "Perl files (*.pl,*.pm,*.cgi)|*.pl;*.pm;*.cgi");
  // "*.inc" is also in the PHP filter, so that extension alone does not single out one
  // highlighter. Assembler blocks get the same colour as in C++.
  Make<TCodePasHighlighter>(owner, "Pascal files (*.pas,*.~pas,*.dpr,*.dpk,*.inc)|*.pas;*.~pas;*.dpr;*.dpk;*.inc")
      ->AsmAttri()
      ->SetForeground(kAssembler);
  Make<TCodeVBScriptHighlighter>(owner, "VBScript files (*.vbs)|*.vbs");
}

}  // namespace quarno
