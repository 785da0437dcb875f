/*
 * Adds highlighter classes to one shared list in order of registration, refusing a name already
 * there.
 */
#include "viewers/text/highlighter_list.hpp"

#include <algorithm>

namespace quarno {
namespace {

// A local static is built on first use, so registrations run by static initialisers in other files
// work in whatever order they come.
std::vector<TCodeHighlighterClass>& Classes() {
  static std::vector<TCodeHighlighterClass> classes;
  return classes;
}

}  // namespace

bool RegisterHighlighter(TCodeHighlighterClass highlighter_class) {
  auto& classes = Classes();
  if (std::any_of(classes.begin(), classes.end(),
                  [&](const auto& c) { return c.name == highlighter_class.name; })) {
    return false;
  }
  classes.push_back(std::move(highlighter_class));
  return true;
}

const std::vector<TCodeHighlighterClass>& HighlighterClasses() { return Classes(); }

}  // namespace quarno
