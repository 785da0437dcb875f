// The "Page Setup" dialog of the page recorder: units, margins, orientation,
// header, footer and page-number settings and their fonts. The recorder also
// runs it unseen once after it is set up, which rounds the margins and makes
// the units factor agree with the units.
#pragma once

#include <functional>
#include <vector>

#include <QFrame>

#include "app/dialogs/dialog_base.hpp"
#include "platform/gui/fonts.hpp"

namespace quarno {

class TPreviewPrinter;
struct TTextOptions;

// Chooses a font; false when the user cancelled. The toolkit's font dialog
// unless a test puts its own in place.
using TFontChooser = std::function<bool(TFont& font)>;
TFontChooser SetFontChooser(TFontChooser chooser);

class TPageSetupForm : public TQuarnoDialog {
 public:
  TPageSetupForm(QWidget* parent, TPreviewPrinter& printer);

  TQyAquaRadioButton *InchBut, *CentBut;
  QLineEdit *LeftEdit, *RightEdit, *TopEdit, *BotEdit;
  TQyAquaRadioButton *PortBut, *LandBut;
  QFrame *PortShape, *LandShape;
  QLineEdit *HeaderEdit, *HdrMarginEdit;
  TQyAquaRadioButton *HdrLeftBut, *HdrRightBut, *HdrCenterBut;
  QLineEdit *FooterEdit, *FtrMarginEdit;
  TQyAquaRadioButton *FtrLeftBut, *FtrRightBut, *FtrCenterBut;
  TQyAquaRadioButton *PageBotBut, *PageTopBut, *PageNoneBut;
  TQyAquaRadioButton *PageLeftBut, *PageRightBut, *PageCenterBut;
  QLineEdit* PageNumEdit;
  TQyAqua *HdrFontBut, *FtrFontBut, *PageNumFontBut;
  TQyAqua *PrinterSetupBut, *SetDefaultBut;

  void LoadFromOptions();
  // Raises the conversion error of a margin that is not a number; the fields
  // before it keep what was stored.
  void StoreToOptions();

 protected:
  void OkClicked() override;

 private:
  using Group = std::vector<TQyAquaRadioButton*>;  // index = the button's tag
  static void CheckTag(const Group& group, int tag);
  static int CheckedTag(const Group& group);
  void ShowShape();
  void ShowFont(TQyAqua* button, const TFont& font);
  TQyAqua* AddFontButton(QWidget* parent, const char* name, int x, int y, TFont& font);
  struct TextBlock {
    QLineEdit* text;
    QLineEdit* margin;
    Group align;
    TQyAqua* font;
  };
  TextBlock AddTextBlock(const QString& caption, const QString& prefix, int y, TFont& font);
  static QFrame* AddShape(QWidget* parent, const char* name, const QRect& geometry);

  TPreviewPrinter& printer_;
  TTextOptions& options_;
  TFont header_font_, footer_font_, page_num_font_;
  Group units_, orientation_, header_align_, footer_align_, page_number_, page_num_align_;
};

// The recorder's pass after it is set up: load the options into the dialog
// and store them back without showing it.
void RunLoadedPass(TPreviewPrinter& printer);

}  // namespace quarno
