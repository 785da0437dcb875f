// The message-box seam answered by real Qt dialogs: the program installs it at
// start, so the engine's questions appear as windows over the active one.
#pragma once

#include "platform/base/message_box.hpp"

namespace quarno {

class QtMessageBox : public MessageBoxSeam {
 protected:
  int DoMessageBox(const std::string& caption, const std::string& text,
                   unsigned flags) override;
  TModalResult DoMessageDlg(const std::string& message, TMsgDlgType type,
                            TMsgDlgButtons buttons) override;
  bool DoInputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) override;
  // A dialog of its own: the prompt, a masked edit and one button per kind asked for.
  TModalResult DoPasswordQuery(const std::string& caption, const std::string& prompt,
                               std::string& password, TMsgDlgButtons buttons) override;
};

// The captions of the buttons, as the dialogs show them.
std::string MessageBoxButtonCaption(int id);
std::string MessageDlgButtonCaption(TMsgDlgBtn button);
// In a password question mbNoToAll reads "Cancel all".
std::string PasswordButtonCaption(TMsgDlgBtn button);

}  // namespace quarno
