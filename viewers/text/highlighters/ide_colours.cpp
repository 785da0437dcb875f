/*
 * Copies colours and font styles from an environment's registry settings into a highlighter's
 * attributes. An index picks a version name from the list of installed ones, and that name becomes
 * part of the path that loading reads. Both steps work on the caller's registry object, changing
 * its root key and closing its current key, so a caller must open its own key again afterwards.
 */
#include "viewers/text/highlighters/ide_colours.hpp"

#include <algorithm>

#include "platform/base/registry.hpp"
#include "platform/base/string_list.hpp"
#include "viewers/text/highlighter.hpp"

namespace quarno {

void ListIdeVersions(TRegistry& registry, const std::string& product_key, std::vector<std::string>& versions) {
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!registry.OpenKeyReadOnly(product_key)) return;
  TStringList names;
  registry.GetKeyNames(names);
  registry.CloseKey();
  versions.clear();
  for (int i = 0; i < names.Count(); ++i) versions.push_back(names[i]);
}

std::optional<std::string> IdeVersionAt(TRegistry& registry, const std::string& product_key, int index) {
  std::vector<std::string> versions;
  ListIdeVersions(registry, product_key, versions);
  // The sign is tested before the cast, because -1 as a std::size_t would be a huge number. With a
  // missing product key the local list stays empty, so every index gives none.
  if (index < 0 || std::size_t(index) >= versions.size()) return std::nullopt;
  return versions[std::size_t(index)];
}

bool LoadIdeColours(TRegistry& registry, TCodeCustomHighlighter& highlighter, const std::string& product_key,
                    const std::string& version, bool old_style, std::initializer_list<TCodeIdeItem> items) {
  const std::string path = product_key + "\\" + version + (old_style ? "\\Highlight" : "\\Editor\\Highlight");
  struct Kept {
    TCodeHighlighterAttributes* attribute;
    TColor background, foreground;
    TFontStyles style;
  };
  std::vector<Kept> kept;
  for (const TCodeIdeItem& item : items) {
    if (auto* a = highlighter.AttributeByName(item.attribute)) {
      kept.push_back({a, a->Background(), a->Foreground(), a->Style()});
    }
  }
  // A name the highlighter lacks was not kept, so the sizes differ and nothing is read. When they
  // agree, kept[i] belongs to items[i], which the loop relies on.
  bool ok = kept.size() == items.size();
  for (std::size_t i = 0; ok && i < kept.size(); ++i) {
    std::string entry = std::data(items)[i].entry;
    if (old_style) std::replace(entry.begin(), entry.end(), ' ', '_');
    // Read under the environment's name, then take only colours and style.
    TCodeHighlighterAttributes read(entry);
    registry.CloseKey();  // the path is taken from the root, not the last key
    ok = read.LoadFromIdeRegistry(registry, HKEY_CURRENT_USER, path, old_style);
    if (ok) {
      kept[i].attribute->SetBackground(read.Background());
      kept[i].attribute->SetForeground(read.Foreground());
      kept[i].attribute->SetStyle(read.Style());
    }
  }
  registry.CloseKey();
  if (!ok) {
    // The looks were saved before the first change, so this also suits attributes the loop never
    // reached.
    for (const Kept& k : kept) {
      k.attribute->SetBackground(k.background);
      k.attribute->SetForeground(k.foreground);
      k.attribute->SetStyle(k.style);
    }
  }
  return ok;
}

}  // namespace quarno
