// One display attribute of a highlighter (colours and font style), named like
// "Comment". A change calls the handler its highlighter binds, which fires the
// highlighter's attribute-change chain.
#pragma once

#include <functional>
#include <string>

#include "platform/base/registry_store.hpp"
#include "platform/gui/colors.hpp"
#include "platform/gui/fonts.hpp"

namespace quarno {

class TRegistry;

class TCodeHighlighterAttributes {
 public:
  explicit TCodeHighlighterAttributes(std::string name) : name_(std::move(name)) {}
  virtual ~TCodeHighlighterAttributes() = default;

  const std::string& Name() const { return name_; }
  TColor Background() const { return background_; }
  TColor Foreground() const { return foreground_; }
  TFontStyles Style() const { return style_; }
  void SetBackground(TColor value);
  void SetForeground(TColor value);
  void SetStyle(TFontStyles value);

  // The values as the highlighter's constructor left them; a form stores a
  // value only when it differs from these.
  TColor DefaultBackground() const { return default_background_; }
  TColor DefaultForeground() const { return default_foreground_; }
  TFontStyles DefaultStyle() const { return default_style_; }
  void TakeDefaults();

  // Name, colours and style of another attribute; one change call when any of
  // the three values changed.
  virtual void CopyFrom(const TCodeHighlighterAttributes& source);
  virtual void Changed();
  // Reads colours from a development environment's settings, in the old
  // layout (one comma-separated string value named like the attribute) or the
  // new one (a subkey with separate values). False when the key or a value is
  // missing, or a field is not a colour index of the 16-colour table.
  virtual bool LoadFromIdeRegistry(TRegistry& registry, HKEY root, const std::string& key, bool old_style);

  // Own subkey under the registry's open key, values "Background",
  // "Foreground" and "Style" (bold 1, italic 2, underline 4, strike-out 8).
  bool LoadFromRegistry(TRegistry& registry);
  bool SaveToRegistry(TRegistry& registry) const;

  std::function<void(TCodeHighlighterAttributes& sender)> OnChange;

 private:
  std::string name_;
  TColor background_ = clNone;
  TColor foreground_ = clNone;
  TFontStyles style_ = 0;
  TColor default_background_ = clNone;
  TColor default_foreground_ = clNone;
  TFontStyles default_style_ = 0;
};

// The 16 colours a development environment's colour indexes point into.
TColor IdeColor(int index);

}  // namespace quarno
