// The three collapsible tool bars of the main window: "Main bar" and
// "Additional bar" with their aqua buttons, and the "View bar" with the view
// style, font name, size and style lists and four buttons.
#pragma once

#include <map>
#include <string>
#include <vector>

class QWidget;

namespace quarno {

class TfxToolBar;
class TQyAqua;
class TQyAquaComboList;
class TQyAquaFontCombo;
class TQyAquaCheckList;

struct TMainToolBars {
  TfxToolBar* main = nullptr;
  TfxToolBar* additional = nullptr;
  TfxToolBar* view = nullptr;
  // By name: "NewAquaButton", "ExeAquaButton" (Sfx), ..., "PrintAquaButton".
  std::map<std::string, TQyAqua*> buttons;
  TQyAquaComboList* views = nullptr;
  TQyAquaFontCombo* font_name = nullptr;
  TQyAquaComboList* font_size = nullptr;
  TQyAquaCheckList* font_style = nullptr;

  TQyAqua* Button(const std::string& name) const { return buttons.at(name); }
  // Sets the widths of every tool control by the layout rule for width W.
  void ApplyControlWidth(int w) const;
};

// Builds the bars as children of parent; the caller places them.
TMainToolBars BuildToolBars(QWidget* parent);

// The view-style entries; "Thumbnails" is only offered for the file system.
extern const char* const kViewStyleNames[5];

}  // namespace quarno
