/*
 * Sets up the Visual Basic scanner for VBScript: the scanning methods, dispatch table and styles
 * are inherited, and only the keywords, the kind for characters without a rule, the language name
 * and the file filter are its own.
 */
#include "viewers/text/highlighters/vbscript_highlighter.hpp"

#include "viewers/text/highlighter_list.hpp"
#include "viewers/text/highlighters/vb_tables.hpp"

namespace quarno {
namespace {

const char* const kKeywords[] = {
    "And", "Byref", "Byval", "Call", "Case", "Class", "Const", "Dim", "Do", "Each", "Else", "End", "Eqv",
    "Erase", "Error", "Exit", "Explicit", "For", "Function", "Get", "If", "Imp", "Is", "Let", "Loop", "Mod",
    "Next", "Not", "On", "Option", "Or", "Private", "Public", "Randomize", "ReDim", "Rem", "Select", "Set",
    "Sub", "Then", "Wend", "While", "Xor", "property",
};
}  // namespace

// kKeywords is a static array with its own address, which VBKeywordTable uses to keep this list
// apart from the Visual Basic one.
TCodeVBScriptHighlighter::TCodeVBScriptHighlighter(QObject* owner)
    : TCodeVBHighlighter(owner, VBKeywordTable(kKeywords), tkIdentifier, "MS VBScript") {
  SetDefaultFilter("VBScript files (*.vbs)|*.vbs");
}

QUARNO_REGISTER_HIGHLIGHTER(TCodeVBScriptHighlighter);

}  // namespace quarno
