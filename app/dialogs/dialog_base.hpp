// The base of the program's dialogs: a fixed-size form whose controls stand at
// given offsets, with the helpers that place them, the OK and Cancel pair, and
// the form storage that keeps marked control values between runs.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include <QLabel>
#include <QStringList>
#include <QTabWidget>

#include "controls/aqua/aqua_button.hpp"
#include "controls/aqua/aqua_check_box.hpp"
#include "controls/aqua/aqua_combo_list.hpp"
#include "controls/aqua/aqua_radio_button.hpp"
#include <QLineEdit>

#include "controls/dialog/enhanced_label.hpp"
#include "controls/dialog/flat_edit_label.hpp"
#include "controls/dialog/spin_edit.hpp"
#include "app/dialogs/dialog_runner.hpp"
#include "controls/storage/form_storage.hpp"
#include "platform/gui/form.hpp"

namespace quarno {

// The caption prefixes the dialogs share.
inline constexpr const char* kShortCaption = "Quarno 1.2 - ";
inline constexpr const char* kLongCaption = "Quarno 1.2 - Your favorite archiver! - ";
// The registry key under which form storage keeps the dialogs' sections.
inline constexpr const char* kSettingsKey = "Software\\Quarno";

class TQuarnoDialog : public TDialogForm {
 public:
  TQuarnoDialog(QWidget* parent, const char* class_name, const QString& caption, int width,
                int height);

  TQyAqua* OkButton() const { return ok_; }
  TQyAqua* CancelButton() const { return cancel_; }
  void CloseWith(TModalResult result) { SetModalResult(result); }

 protected:
  QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y, const char* name = "");
  // A label for a path or file name filled in later: one line of the given
  // width, a name too long for it shortened in the middle with its last part
  // kept; "&" in a name is shown as it is.
  TLabel95* AddPathLabel(QWidget* parent, const char* name, int x, int y, int width);
  QLineEdit* AddEdit(QWidget* parent, const char* name, int x, int y, int width,
                     const QString& text = {});
  // The flat path edit of the folder and run windows: left blank, it shows
  // text_empty again.
  TFlatEdEditLabel* AddPathEdit(QWidget* parent, const char* name, int x, int y, int width,
                                const QString& text_empty);
  TQyAqua* AddButton(QWidget* parent, const char* name, const QString& caption, int x, int y,
                     int width = 75, int height = 25);
  TQyAquaCheckBox* AddCheck(QWidget* parent, const char* name, const QString& caption, int x,
                            int y, int width, bool checked = false);
  TQyAquaRadioButton* AddRadio(QWidget* parent, const char* name, const QString& caption,
                               int x, int y, int width, bool checked = false);
  TQyAquaComboList* AddCombo(QWidget* parent, const char* name, const QStringList& items,
                             int x, int y, int width, int index = 0);
  TVxSpinEdit* AddSpin(QWidget* parent, const char* name, int x, int y, int width, double min,
                       double max, double value);
  QWidget* AddPanel(QWidget* parent, const char* name, int x, int y, int width, int height);
  // A page of a page control, in the dialog's face colour.
  QWidget* AddPage(QTabWidget* pages, const QString& title);

  // The closing pair: OK runs OkClicked (which closes with mrOk unless a
  // dialog checks first), Cancel closes with mrCancel. The pair stands at the
  // right edge, each button as wide as its caption needs.
  void AddOkCancel(const QString& ok_caption, int y, const char* ok_name = "OKAquaButton",
                   const char* cancel_name = "CancelAquaButton",
                   const QString& cancel_caption = "Cancel");
  // The pair at given offsets and width, for forms whose layout fixes them.
  void AddOkCancelAt(const QString& ok_caption, int ok_x, int cancel_x, int y,
                     const char* ok_name, const char* cancel_name,
                     const QString& cancel_caption, int button_width);
  virtual void OkClicked() { CloseWith(mrOk); }

  // Return and Enter press the default button (OK) wherever the focus is,
  // unless the focused control takes the key itself.
  void keyPressEvent(QKeyEvent* event) override;

  // A "Browse..." button that fills the edit from an open or save dialog, then
  // tells `chosen`; the folder form fills it from the folder browser with a
  // trailing separator.
  TQyAqua* AddBrowse(QWidget* parent, const char* name, QLineEdit* edit, FileDialogKind kind,
                     const char* filter, int x, int y,
                     std::function<void(const std::string&)> chosen = {});
  // A "Browse..." button whose right edge stands where a button of `width`
  // at x would end; the edit beside it gives up what the caption needs more.
  TQyAqua* AddBrowseButton(QWidget* parent, const char* name, QLineEdit* edit, int x, int y,
                           int width = 76);
  TQyAqua* AddFolderBrowse(QWidget* parent, const char* name, QLineEdit* edit, int x, int y);

  // Keeps the named properties ("Edit.Text") in the section of "Software\Quarno".
  TFormStorage* Store(const std::string& section, std::initializer_list<const char*> props);

  TQyAqua* ok_ = nullptr;
  TQyAqua* cancel_ = nullptr;
};

// A click as the user makes it: ticks or unticks a check box, chooses a radio
// button, picks an entry of a list; each fires the control's event. Nothing
// happens on a disabled control.
void Click(TQyAquaCheckControl* box);
void Choose(TQyAquaPickList* list, int index);

// Text of an edit as bytes, trimmed of nothing.
std::string TextOf(const QLineEdit* edit);
void SetTextOf(QLineEdit* edit, const std::string& text);

}  // namespace quarno
