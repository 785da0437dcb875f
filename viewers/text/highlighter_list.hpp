// The process-wide list of highlighter classes: each language registers its
// class once when the program starts; a class already listed is not added
// again.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;

namespace quarno {

class TCodeCustomHighlighter;

struct TCodeHighlighterClass {
  std::string name;
  std::function<TCodeCustomHighlighter*(QObject* owner)> create;
};

// Returns false when a class of that name is listed already.
bool RegisterHighlighter(TCodeHighlighterClass highlighter_class);
const std::vector<TCodeHighlighterClass>& HighlighterClasses();

// QUARNO_REGISTER_HIGHLIGHTER(TCodeSampleHighlighter) at namespace scope.
#define QUARNO_REGISTER_HIGHLIGHTER(Class)                                                    \
  static const bool Class##_registered = ::quarno::RegisterHighlighter(                       \
      {#Class, [](QObject* owner) -> ::quarno::TCodeCustomHighlighter* { return new Class(owner); }})

}  // namespace quarno
