/*
 * Gathers an owner's highlighters into a list keyed by language name, then searches that list for
 * the one whose file filter names an extension.
 */
#include "viewers/text/highlighter_lookup.hpp"

#include <algorithm>
#include <cctype>

#include <QObject>

#include "platform/base/string_list.hpp"
#include "viewers/text/highlighter.hpp"

namespace quarno {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

void CollectHighlighters(QObject* owner, TStringList* list, bool append) {
  if (!owner || !list) return;
  if (!append) list->Clear();
  const QObjectList& children = owner->children();
  // Runs from the last child to the first: the name test below keeps the first one met, which
  // makes the later child win.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* highlighter = qobject_cast<TCodeCustomHighlighter*>(*it);
    if (!highlighter) continue;
    const std::string name = highlighter->LanguageName();
    if (list->IndexOf(name) < 0) list->AddObject(name, highlighter);
  }
  list->Sort();
}

TCodeCustomHighlighter* FindHighlighterForExtension(const TStringList* list, std::string extension) {
  extension = Lower(std::move(extension));
  if (!list || extension.empty()) return nullptr;
  for (int i = 0; i < list->Count(); ++i) {
    auto* highlighter = qobject_cast<TCodeCustomHighlighter*>(static_cast<QObject*>(list->GetObject(i)));
    if (!highlighter) continue;
    std::string filter = Lower(highlighter->DefaultFilter());
    const std::size_t bar = filter.find('|');
    if (bar == std::string::npos) continue;
    // Cuts off the label before the bar, which may name extensions too, and leaves the patterns.
    filter.erase(0, bar + 1);
    const std::size_t at = filter.find(extension);
    if (at == std::string::npos) continue;
    const std::size_t after = at + extension.size();
    // The extension must end its pattern: in "*.cpp;*.h;*.hpp", ".h" is followed by ";" and
    // matches, while ".hp" is followed by "p" and does not.
    if (after == filter.size() || filter[after] == ';') return highlighter;
  }
  return nullptr;
}

}  // namespace quarno
