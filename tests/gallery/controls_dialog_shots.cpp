// The dialog controls in their states: normal, hot, pressed, disabled and
// focused, each on a small panel of the classic button-face colour.
#include <memory>

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "controls/aqua/aqua_button.hpp"
#include "controls/aqua/aqua_check_box.hpp"
#include "controls/aqua/aqua_check_list.hpp"
#include "controls/aqua/aqua_combo_list.hpp"
#include "controls/aqua/aqua_font_combo.hpp"
#include "controls/aqua/aqua_radio_button.hpp"
#include "controls/dialog/flat_edit.hpp"
#include "controls/dialog/flat_edit_label.hpp"
#include "controls/dialog/credit_panel.hpp"
#include "controls/dialog/enhanced_label.hpp"
#include "controls/dialog/flat_progress_bar.hpp"
#include "controls/dialog/hyper_label.hpp"
#include "controls/dialog/outlook_button.hpp"
#include "controls/dialog/spin_button.hpp"
#include "controls/dialog/spin_edit.hpp"
#include "platform/gui/colors.hpp"
#include "tests/gallery/gallery.hpp"

namespace quarno {
namespace {

// A panel in the button-face colour with room round the control.
std::unique_ptr<QWidget> Panel(int width, int height) {
  // The pointer away from the shot, so no control shows its hover look unasked.
  QCursor::setPos(4000, 4000);
  // The caller owns the panel. Controls made with panel.get() as parent are its children, and Qt
  // deletes them together with it, which is why the builders below use plain new and keep no
  // pointers.
  auto panel = std::make_unique<QWidget>();
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, ToQColor(clBtnFace));
  panel->setPalette(palette);
  // Fills the ground from the palette's Window colour, so a builder that wants another ground only
  // has to replace the palette, as OutlookButtons does.
  panel->setAutoFillBackground(true);
  panel->resize(width, height);
  return panel;
}

// Hands the event straight to the widget, so the real pointer stays where it is and the handler
// has already run when this returns. A move names no button at all. A press names the left button
// both as the cause and as held. Any other type, such as a release, names it as the cause but no
// longer as held, which is how Qt reports a release. The event can live on the stack because
// sendEvent does not take ownership.
void SendMouse(QWidget& widget, QEvent::Type type, QPoint at) {
  QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

// The states a shot can put a control in.
enum class Look { kNormal, kHot, kPressed, kDisabled, kFocused };

// Brings a control into a look by feeding it input. A press is never followed by a release, so the
// control stays down for the picture. kNormal and kDisabled send nothing: a caller has to switch
// the control off itself. The point is in the control's own coordinates and is ignored for
// kFocused.
void Put(QWidget& control, Look look, QPoint inside) {
  switch (look) {
    case Look::kHot: SendMouse(control, QEvent::MouseMove, inside); break;
    case Look::kPressed: SendMouse(control, QEvent::MouseButtonPress, inside); break;
    case Look::kFocused: {
      // The event runs the control's focus handler but does not by itself make the control Qt's
      // focus widget, so code that asks hasFocus() may see something else than the handler did.
      QFocusEvent event(QEvent::FocusIn, Qt::TabFocusReason);
      QApplication::sendEvent(&control, &event);
      break;
    }
    default: break;
  }
}

// Lays three buttons out 85 pixels apart, at x = 8, 93 and 178: one plain, one in a custom colour
// and one with the orb shape. One look goes to all three, so each picture compares the variants in
// the same state.
std::unique_ptr<QWidget> AquaButtons(Look look) {
  auto panel = Panel(270, 41);
  const char* captions[] = {"Extract", "Add", ""};
  for (int i = 0; i < 3; ++i) {
    auto* button = new TQyAqua(panel.get());
    button->move(8 + i * 85, 8);
    button->SetCaption(captions[i]);
    if (i == 1) button->SetCustomColor(aqua::ccNeonGreen);
    // The orb's entry in the caption array is empty and is replaced here, so a change to its text
    // belongs on this branch.
    if (i == 2) {
      button->SetButtonShape(TQyAqua::bsOrb);
      button->SetCaption("Orb");
    }
    // Only kDisabled switches the button off, and Put sends nothing for that look. The looks that
    // do send input therefore always meet an enabled button, which matters because Qt widgets
    // ignore mouse presses while disabled.
    button->SetEnabled(look != Look::kDisabled);
    Put(*button, look, QPoint(37, 12));
  }
  return panel;
}

// The registrar receives the lambda and not a finished widget, because a QWidget may only be built
// once the QApplication exists, and these statics are initialised before main. The macro names its
// variable after the source line, so each shot needs a line of its own, and a name used twice
// would mean two pictures with one file name.
QUARNO_GALLERY_SHOT("TQyAqua", [] { return AquaButtons(Look::kNormal); });
QUARNO_GALLERY_SHOT("TQyAqua-hot", [] { return AquaButtons(Look::kHot); });
QUARNO_GALLERY_SHOT("TQyAqua-pressed", [] { return AquaButtons(Look::kPressed); });
QUARNO_GALLERY_SHOT("TQyAqua-disabled", [] { return AquaButtons(Look::kDisabled); });
QUARNO_GALLERY_SHOT("TQyAqua-smallcorners", [] {
  auto panel = Panel(100, 41);
  auto* button = new TQyAqua(panel.get());
  button->move(8, 8);
  button->SetCaption("OK");
  button->SetSmallCorners(true);
  return panel;
});

// A checked and an unchecked control of one kind, both in the given look.
template <typename Control>
std::unique_ptr<QWidget> AquaChecks(Look look) {
  auto panel = Panel(220, 33);
  for (int i = 0; i < 2; ++i) {
    auto* control = new Control(panel.get());
    control->move(8 + i * 105, 8);
    control->SetCaption(i == 0 ? "Recurse" : "Store paths");
    control->SetEnabled(look != Look::kDisabled);
  }
  // Qt keeps children in the order they were added, so the first is "Recurse". The cast is
  // unchecked here and in the loop below: the panel must hold nothing but controls of this one
  // type, and a label or layout added to it would be treated as a Control.
  auto* first = static_cast<Control*>(panel->children().first());
  first->SetChecked(true);
  for (QObject* child : panel->children()) {
    auto* control = static_cast<Control*>(child);
    // Only the focused look may take the focus when the window shows.
    if (look != Look::kFocused) control->SetTabStop(false);
    // Hover and press go to both controls, but focus goes to one only, as a window has a single
    // focus widget. For kPressed two presses are sent; for kFocused just "Recurse" gets an event.
    if (look != Look::kFocused || control == first) Put(*control, look, QPoint(8, 8));
  }
  return panel;
}

// Binds the control type at compile time and the look by value, so the returned factory stays
// valid after this call ends. No widget is made until the factory is called.
template <typename Control>
gallery::ShotFactory CheckShot(Look look) {
  return [look] { return AquaChecks<Control>(look); };
}

// Each brace pair calls the two-argument ShotRegistrar constructor, which works in this form only
// while that constructor is not explicit. The elements are built in the order written. A new look
// needs a line for each control type.
const gallery::ShotRegistrar check_shots[] = {
    {"TQyAquaCheckBox", CheckShot<TQyAquaCheckBox>(Look::kNormal)},
    {"TQyAquaCheckBox-hot", CheckShot<TQyAquaCheckBox>(Look::kHot)},
    {"TQyAquaCheckBox-pressed", CheckShot<TQyAquaCheckBox>(Look::kPressed)},
    {"TQyAquaCheckBox-disabled", CheckShot<TQyAquaCheckBox>(Look::kDisabled)},
    {"TQyAquaCheckBox-focused", CheckShot<TQyAquaCheckBox>(Look::kFocused)},
    {"TQyAquaRadioButton", CheckShot<TQyAquaRadioButton>(Look::kNormal)},
    {"TQyAquaRadioButton-hot", CheckShot<TQyAquaRadioButton>(Look::kHot)},
    {"TQyAquaRadioButton-pressed", CheckShot<TQyAquaRadioButton>(Look::kPressed)},
    {"TQyAquaRadioButton-disabled", CheckShot<TQyAquaRadioButton>(Look::kDisabled)},
    {"TQyAquaRadioButton-focused", CheckShot<TQyAquaRadioButton>(Look::kFocused)},
};

// Shows three kinds of drop-down in one picture, at x = 8, 160 and 312, although the shots carry
// only the combo list's name. A change to the check list or the font combo can therefore alter
// these pictures too.
std::unique_ptr<QWidget> AquaDropDowns(Look look) {
  auto panel = Panel(470, 41);
  auto* combo = new TQyAquaComboList(panel.get());
  combo->SetItems({"Store", "Fastest", "Normal", "Best"});
  combo->SetItemIndex(2);
  auto* checks = new TQyAquaCheckList(panel.get());
  checks->SetCaption("Styles");
  auto* fonts = new TQyAquaFontCombo(panel.get());
  // The index is looked up by name because the position depends on the contents of the list. When
  // the name is absent indexOf gives -1, so the expected picture needs this font in the list.
  fonts->SetItemIndex(fonts->Items().indexOf("DejaVu Sans"));
  // The shared base type lets one loop place, enable and drive all three. What differs between
  // them has to be set above, through the concrete pointers.
  TQyAquaDropDown* controls[] = {combo, checks, fonts};
  for (int i = 0; i < 3; ++i) {
    controls[i]->move(8 + i * 152, 8);
    controls[i]->SetEnabled(look != Look::kDisabled);
    Put(*controls[i], look, QPoint(70, 12));
  }
  return panel;
}

QUARNO_GALLERY_SHOT("TQyAquaComboList", [] { return AquaDropDowns(Look::kNormal); });
QUARNO_GALLERY_SHOT("TQyAquaComboList-hot", [] { return AquaDropDowns(Look::kHot); });
QUARNO_GALLERY_SHOT("TQyAquaComboList-pressed", [] { return AquaDropDowns(Look::kPressed); });
QUARNO_GALLERY_SHOT("TQyAquaComboList-disabled", [] { return AquaDropDowns(Look::kDisabled); });
// The font combo alone, as the view bar shows it: closed, the chosen font's
// name on the glossy face.
std::unique_ptr<QWidget> AquaFontCombos(Look look) {
  // Two combos with different fonts, at x = 8 and 168, so the face can be compared with a sans and
  // a serif name. Both names must be in the list, as above.
  auto panel = Panel(330, 41);
  const char* fonts[] = {"DejaVu Sans", "DejaVu Serif"};
  for (int i = 0; i < 2; ++i) {
    auto* combo = new TQyAquaFontCombo(panel.get());
    combo->SetItemIndex(combo->Items().indexOf(fonts[i]));
    combo->move(8 + i * 160, 8);
    combo->SetEnabled(look != Look::kDisabled);
    Put(*combo, look, QPoint(70, 12));
  }
  return panel;
}

QUARNO_GALLERY_SHOT("TQyAquaFontCombo", [] { return AquaFontCombos(Look::kNormal); });
QUARNO_GALLERY_SHOT("TQyAquaFontCombo-hot", [] { return AquaFontCombos(Look::kHot); });
QUARNO_GALLERY_SHOT("TQyAquaFontCombo-pressed", [] { return AquaFontCombos(Look::kPressed); });
QUARNO_GALLERY_SHOT("TQyAquaFontCombo-disabled", [] { return AquaFontCombos(Look::kDisabled); });
QUARNO_GALLERY_SHOT("TQyAquaFontList", [] {
  auto list = std::make_unique<TQyAquaFontList>();
  // The height follows kItemHeight, so eight whole rows stay in view, with two pixels over, when
  // the row height changes.
  list->resize(260, 8 * TQyAquaFontList::kItemHeight + 2);
  return std::unique_ptr<QWidget>(std::move(list));
});

// Covers three value types side by side: a bounded number, a hexadecimal one and a fraction with
// the standard button kind. All three are enabled or disabled together.
std::unique_ptr<QWidget> SpinEdits(Look look) {
  auto panel = Panel(300, 40);
  auto* key = new TVxSpinEdit(panel.get());
  key->setGeometry(8, 8, 90, 22);
  key->SetMinValue(1);
  key->SetMaxValue(65535);
  key->SetValue(1024);
  auto* hex = new TVxSpinEdit(panel.get());
  hex->setGeometry(106, 8, 90, 22);
  // The type is chosen before the value, so 255 is taken as a hexadecimal entry from the start; in
  // base 16 it is FF.
  hex->SetValueType(TVxSpinEdit::vtHex);
  hex->SetValue(255);
  auto* standard = new TVxSpinEdit(panel.get());
  standard->setGeometry(204, 8, 90, 22);
  standard->SetButtonKind(TVxSpinEdit::bkStandard);
  standard->SetValueType(TVxSpinEdit::vtFloat);
  standard->SetValue(2.5);
  for (TVxSpinEdit* edit : {key, hex, standard}) {
    edit->setEnabled(look != Look::kDisabled);
    // The press goes to the inner button and not to the edit, since the button is what has a
    // pressed look. The edit may have no such button, so the pointer is tested before it is used.
    if (look == Look::kPressed && edit->SpinButton()) {
      Put(*edit->SpinButton(), look, QPoint(4, 4));
    }
  }
  if (look == Look::kFocused) Put(*key, look, QPoint());
  return panel;
}

QUARNO_GALLERY_SHOT("TVxSpinEdit", [] { return SpinEdits(Look::kNormal); });
QUARNO_GALLERY_SHOT("TVxSpinEdit-pressed", [] { return SpinEdits(Look::kPressed); });
QUARNO_GALLERY_SHOT("TVxSpinEdit-disabled", [] { return SpinEdits(Look::kDisabled); });
QUARNO_GALLERY_SHOT("TVxSpinButton", [] {
  auto panel = Panel(80, 36);
  auto* button = new TVxSpinButton(panel.get());
  button->move(8, 8);
  auto* pressed = new TVxSpinButton(panel.get());
  pressed->move(40, 8);
  Put(*pressed, Look::kPressed, QPoint(15, 15));
  return panel;
});

// The hot state is made with an enter event instead of Put, whose kHot sends a mouse move. The
// focus policy is changed only for the normal picture.
std::unique_ptr<QWidget> FlatEditLabel(bool hot) {
  auto panel = Panel(260, 35);
  auto* edit = new TFlatEdEditLabel(panel.get());
  edit->setGeometry(8, 8, 244, 19);
  edit->SetTextEmpty("/");
  edit->setText("/home/user/Archives");
  // The window would give the lone edit the focus, which shows the edge too.
  if (!hot) edit->setFocusPolicy(Qt::NoFocus);
  if (hot) {
    // The three points are the local, window and global positions. They are simply equal and not
    // mapped to the screen, which is enough as long as the handler does not rely on where the
    // pointer really is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(edit, &enter);
  }
  return panel;
}

QUARNO_GALLERY_SHOT("TFlatEdEditLabel", [] { return FlatEditLabel(false); });
QUARNO_GALLERY_SHOT("TFlatEdEditLabel-hot", [] { return FlatEditLabel(true); });
QUARNO_GALLERY_SHOT("TFlatEdEdit", [] {
  auto panel = Panel(260, 60);
  auto* entered = new TFlatEdEdit(panel.get());
  entered->setGeometry(8, 8, 244, 21);
  entered->setText("focused");
  Put(*entered, Look::kFocused, QPoint());
  auto* left = new TFlatEdEdit(panel.get());
  left->setGeometry(8, 33, 244, 21);
  left->setText("left");
  // This edit never received a FocusIn, so the picture shows what the leaving handler alone does
  // to it, next to the edit that was entered.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(left, &out);
  return panel;
});

QUARNO_GALLERY_SHOT("TLabel95", [] {
  auto panel = Panel(220, 90);
  auto* plain = new TLabel95(panel.get());
  plain->move(8, 8);
  plain->SetCaption("Extract to:");
  auto* path = new TLabel95(panel.get());
  path->SetShowEllipses(TLabel95::esPath);
  path->setGeometry(8, 28, 200, 16);
  // The path has 59 characters for a label 200 pixels wide, under 3.4 pixels each, so it cannot
  // fit at an ordinary font size and the ellipsis mode has to act.
  path->SetCaption("/home/user/Documents/archives/2024/december/backup-full.zip");
  auto* centred = new TLabel95(panel.get());
  // With automatic sizing off the label keeps its 20 pixel height, which leaves spare room for the
  // vertical centring to show. The window colour makes the edges of that box visible.
  centred->SetAutoSize(false);
  centred->SetVerticalAlignment(TLabel95::vaCenter);
  centred->SetColor(clWindow);
  centred->setGeometry(8, 48, 200, 20);
  centred->SetCaption("Centred vertically");
  auto* disabled = new TLabel95(panel.get());
  disabled->move(8, 72);
  disabled->SetCaption("Disabled label");
  disabled->setEnabled(false);
  return panel;
});
QUARNO_GALLERY_SHOT("THyperLabel", [] {
  auto panel = Panel(220, 46);
  auto* link = new THyperLabel(panel.get());
  link->move(8, 8);
  link->SetCaption("https://quarno.example/");
  auto* hot = new THyperLabel(panel.get());
  hot->move(8, 26);
  hot->SetCaption("team@quarno.example (hot)");
  // Only the second link is entered, so one picture holds the resting and the hot look.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(hot, &enter);
  return panel;
});

QUARNO_GALLERY_SHOT("TCRPanel", [] {
  auto panel = std::make_unique<TCRPanel>();
  panel->resize(240, 140);
  panel->SetColor(clWhite);
  panel->SetStrings({"<c0068FF><b>[ Archiving ]</b></c>", "The Quarno team", "",
                     "<c0068FF><b>[ Formats ]</b></c>", "<nnavy>zip</n>, <i>cab</i>, <u>lha</u>",
                     "", "<c0068FF><b>[ Thanks ]</b></c>", "Everyone who tested"});
  panel->show();  // a resize starts the credits again: take the final size first
  panel->SetActive(true);
  panel->Timer().stop();  // a still picture: the frame after 130 beats
  // Driving the ticks by hand makes the picture depend on their number and not on how long the
  // gallery takes. Stopping the timer after SetActive also catches one that activation has
  // started.
  for (int i = 0; i < 130; ++i) panel->TimerTick();
  return std::unique_ptr<QWidget>(std::move(panel));
});
QUARNO_GALLERY_SHOT("TCRPanel-gradient", [] {
  auto panel = std::make_unique<TCRPanel>();
  panel->resize(240, 140);
  panel->SetUseGradient(true);
  QStringList lines;
  for (int i = 1; i <= 9; ++i) lines << QString("<b>Line %1</b> of the credits").arg(i);
  panel->SetStrings(lines);
  panel->show();
  panel->SetActive(true);
  // The same order as in the shot above: final size, show, activate, stop, then a fixed number of
  // ticks. Moving the stop before SetActive could let extra beats in.
  panel->Timer().stop();
  for (int i = 0; i < 140; ++i) panel->TimerTick();
  return std::unique_ptr<QWidget>(std::move(panel));
});

// A 32 x 32 folder picture on a magenta ground (its transparent colour).
QImage FolderPicture() {
  // The format carries no alpha, so transparency can only be marked by a colour. None of the
  // folder's own colours may equal the magenta ground.
  QImage image(32, 32, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 255));
  QPainter painter(&image);
  painter.fillRect(4, 8, 10, 4, QColor(200, 160, 40));
  painter.fillRect(4, 11, 24, 16, QColor(240, 200, 70));
  painter.setPen(QColor(150, 110, 20));
  // A one pixel pen draws a rectangle one pixel wider and higher than the numbers given, so 23 by
  // 15 outlines exactly the 24 by 16 body filled above.
  painter.drawRect(4, 11, 23, 15);
  return image;
}

std::unique_ptr<QWidget> OutlookButtons(Look look) {
  auto panel = Panel(290, 83);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
  panel->setPalette(palette);
  const char* captions[] = {"My Documents", "Desktop", "Archives"};
  for (int i = 0; i < 3; ++i) {
    auto* button = new TOutlookBtn(panel.get());
    button->SetFormatStyle(i == 2 ? TOutlookBtn::fsItem : TOutlookBtn::fsDialog);
    button->SetDown(false);
    button->move(8 + i * 94, 8);
    button->SetCaption(captions[i]);
    button->SetBitmap(FolderPicture());
    button->setEnabled(look != Look::kDisabled);
    // A real pointer enters a widget before it moves or presses there, so both looks get the enter
    // event first and Put adds the move or the press after it.
    if (look == Look::kHot || look == Look::kPressed) {
      QEnterEvent enter(QPointF(40, 30), QPointF(40, 30), QPointF(40, 30));
      QApplication::sendEvent(button, &enter);
    }
    Put(*button, look, QPoint(40, 30));
  }
  return panel;
}

QUARNO_GALLERY_SHOT("TOutlookBtn", [] { return OutlookButtons(Look::kNormal); });
QUARNO_GALLERY_SHOT("TOutlookBtn-hot", [] { return OutlookButtons(Look::kHot); });
QUARNO_GALLERY_SHOT("TOutlookBtn-pressed", [] { return OutlookButtons(Look::kPressed); });
QUARNO_GALLERY_SHOT("TOutlookBtn-styles", [] {
  auto panel = Panel(290, 70);
  auto* title = new TOutlookBtn(panel.get());
  title->SetFormatStyle(TOutlookBtn::fsTitle);
  title->setGeometry(8, 8, 130, 21);
  title->SetColor(clGray);
  title->SetCaption("Folders");
  auto* group = new TOutlookBtn(panel.get());
  group->SetFormatStyle(TOutlookBtn::fsItemGroup);
  group->setGeometry(150, 8, 130, 22);
  group->SetCaption("Item group");
  // Neither a format nor a style is set here, so this button shows the defaults and serves as the
  // measure for the checked one beside it.
  auto* normal = new TOutlookBtn(panel.get());
  normal->setGeometry(8, 36, 80, 26);
  normal->SetCaption("Normal");
  auto* checked = new TOutlookBtn(panel.get());
  checked->setGeometry(96, 36, 80, 26);
  checked->SetStyle(TOutlookBtn::btnsMSOffice);
  checked->SetChecked(true);
  checked->SetColor(clWindow);
  checked->SetCaption("Checked");
  return panel;
});

QUARNO_GALLERY_SHOT("TFlatProgressBar", [] {
  auto panel = Panel(340, 70);
  auto* blocks = new TFlatProgressBar(panel.get());
  blocks->move(8, 8);
  blocks->SetPosition(50);
  auto* smooth = new TFlatProgressBar(panel.get());
  smooth->move(8, 32);
  smooth->SetSmooth(true);
  smooth->SetPosition(75);
  auto* vertical = new TFlatProgressBar(panel.get());
  vertical->move(180, 8);
  vertical->SetOrientation(TFlatProgressBar::pbVertical);
  // The size is given after the orientation, so 16 by 57 holds even if the switch changes the
  // size. It ends at x = 196, four pixels before the next bar.
  vertical->resize(16, 57);
  vertical->SetPosition(100);
  auto* advanced = new TFlatProgressBar(panel.get());
  advanced->move(200, 8);
  advanced->SetUseAdvColors(true);
  advanced->SetPosition(30);
  return panel;
});

}  // namespace
}  // namespace quarno
