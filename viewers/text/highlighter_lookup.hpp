// Picking a highlighter for a file: the window collects the highlighters it
// owns by language name, then asks for the one whose file filter names an
// extension.
#pragma once

#include <string>

class QObject;

namespace quarno {

class TCodeCustomHighlighter;
class TStringList;

// The highlighters among the owner's children, one per language name (of two
// with one name the later child wins), sorted by name, each with the
// highlighter as its object. Without `append` the list is cleared first.
void CollectHighlighters(QObject* owner, TStringList* list, bool append);

// The first highlighter, in the list's order, whose filter holds the extension
// (with its dot, any case) at the end of its pattern part or before a ";".
// Only the first occurrence in a filter is judged.
TCodeCustomHighlighter* FindHighlighterForExtension(const TStringList* list, std::string extension);

}  // namespace quarno
