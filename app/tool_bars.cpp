/*
 * Creates the three tool bars with their controls and returns pointers to them in one struct.
 * Buttons come from tables of name and caption; each is added to its bar in table order and stored
 * in the map, where Button finds it by name. The struct deletes nothing, so its pointers hold only
 * as long as the widgets live.
 */
#include "app/tool_bars.hpp"

#include "controls/aqua/aqua_button.hpp"
#include "controls/aqua/aqua_check_list.hpp"
#include "controls/aqua/aqua_combo_list.hpp"
#include "controls/aqua/aqua_font_combo.hpp"
#include "controls/furniture/tool_bar.hpp"

namespace quarno {

// The position here is also the item index in the view combo that BuildToolBars fills, so
// reordering the entries changes what a chosen index means.
const char* const kViewStyleNames[5] = {"Large Icons", "Small Icons", "List", "Details",
                                        "Thumbnails"};

namespace {

// The name is both the Qt object name and the map key. It must be unique across the three tables:
// a repeated name would replace the earlier button in the map, and ApplyControlWidth would no
// longer reach that one.
struct ButtonDef {
  const char* name;
  const char* caption;
};

constexpr ButtonDef kMainButtons[] = {
    {"NewAquaButton", "New"},       {"OpenAquaButton", "Open"},     {"AddAquaButton", "Add"},
    {"ExtractAquaButton", "Extract"}, {"DeleteAquaButton", "Delete"}, {"ExeAquaButton", "Sfx"},
    {"ConvertAquaButton", "Convert"}, {"CloseAquaButton", "Close arc"}};
constexpr ButtonDef kAdditionalButtons[] = {
    {"RunAquaButton", "Run"},   {"InstallAquaButton", "Install"}, {"CheckoutAquaButton", "Checkout"},
    {"ViewAquaButton", "View"}, {"TestAquaButton", "Test"},       {"ScanAquaButton", "Scan"},
    {"MailAquaButton", "Mail"}, {"UpAquaButton", "Up"}};
constexpr ButtonDef kViewButtons[] = {{"SelectAllAquaButton", "Select All"},
                                      {"InvertAquaButton", "Invert"},
                                      {"ListAquaButton", "List"},
                                      {"PrintAquaButton", "Print"}};

TfxToolBar* NewBar(QWidget* parent, const char* name, const char* caption) {
  auto* bar = new TfxToolBar(parent);
  bar->setObjectName(name);
  bar->SetCaption(caption);
  return bar;
}

template <std::size_t N>
void AddButtons(TMainToolBars& bars, TfxToolBar* bar, const ButtonDef (&defs)[N]) {
  // The table's length is deduced from its type, so a row can be added to a table without changing
  // a count.
  for (const ButtonDef& def : defs) {
    auto* button = new TQyAqua;
    button->setObjectName(def.name);
    button->SetCaption(def.caption);
    button->SetButtonShape(TQyAqua::bsButton);
    bar->AddControl(button);
    bars.buttons[def.name] = button;
  }
}

}  // namespace

TMainToolBars BuildToolBars(QWidget* parent) {
  TMainToolBars bars;
  bars.main = NewBar(parent, "fxToolBar1", "Main bar");
  AddButtons(bars, bars.main, kMainButtons);
  bars.additional = NewBar(parent, "fxToolBar2", "Additional bar");
  AddButtons(bars, bars.additional, kAdditionalButtons);

  bars.view = NewBar(parent, "fxToolBar3", "View bar");
  bars.views = new TQyAquaComboList;
  bars.views->setObjectName("ViewsAquaComboList");
  bars.views->SetItems({kViewStyleNames[0], kViewStyleNames[1], kViewStyleNames[2],
                        kViewStyleNames[3], kViewStyleNames[4]});
  bars.views->SetItemIndex(3);  // the lists start as reports ("Details")
  // Controls reach the bar in the order of these calls: the four lists first, then the buttons.
  bars.view->AddControl(bars.views);
  bars.font_name = new TQyAquaFontCombo;
  bars.font_name->setObjectName("FontNameAquaFontCombo");
  bars.view->AddControl(bars.font_name);
  bars.font_size = new TQyAquaComboList;
  bars.font_size->setObjectName("FontSizeAquaComboList");
  bars.font_size->SetItems({"8", "10", "12", "14", "16", "24", "36", "48"});
  bars.view->AddControl(bars.font_size);
  bars.font_style = new TQyAquaCheckList;
  bars.font_style->setObjectName("FontStyleAquaCheckList");
  bars.font_style->SetCaption("Style");
  bars.font_style->SetItems({"Bold", "Italic"});
  bars.view->AddControl(bars.font_style);
  AddButtons(bars, bars.view, kViewButtons);
  return bars;
}

// Needs a struct filled by BuildToolBars, since the list pointers are used unchecked. Halves are
// rounded down: a width of 75 gives the font name 112 and the font size 37, together one pixel
// less than two buttons.
void TMainToolBars::ApplyControlWidth(int w) const {
  for (const auto& [name, button] : buttons) button->setFixedWidth(w);
  views->setFixedWidth(w);
  font_style->setFixedWidth(w);
  font_name->setFixedWidth(3 * w / 2);
  font_size->setFixedWidth(w / 2);
}

}  // namespace quarno
