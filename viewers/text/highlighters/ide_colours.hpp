// Taking a highlighter's colours from a development environment's settings:
// its installed versions are the subkeys of its product key under the local
// machine; each version keeps its colours under the current user.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace quarno {

class TCodeCustomHighlighter;
class TRegistry;

// The product keys of the environments whose colours the Pascal and C++
// highlighters read.
inline constexpr const char* kPascalIdeKey = "Software\\Quarno\\Pascal Editor";
inline constexpr const char* kCppIdeKey = "Software\\Quarno\\C++ Editor";

// The version names; `versions` is left as it was when the key is missing.
void ListIdeVersions(TRegistry& registry, const std::string& product_key, std::vector<std::string>& versions);
// The version a user-setting index stands for (the index into that list);
// none when the index is outside it.
std::optional<std::string> IdeVersionAt(TRegistry& registry, const std::string& product_key, int index);

struct TCodeIdeItem {
  const char* attribute;  // the highlighter's attribute name
  const char* entry;      // the environment's name for it
};

// Loads each item in order from "<product key>\<version>\Highlight" (old
// layout, blanks in entry names read as "_") or "...\Editor\Highlight". The
// first failure stops the loading and every listed attribute gets its
// previous colours and style back.
bool LoadIdeColours(TRegistry& registry, TCodeCustomHighlighter& highlighter, const std::string& product_key,
                    const std::string& version, bool old_style, std::initializer_list<TCodeIdeItem> items);

}  // namespace quarno
