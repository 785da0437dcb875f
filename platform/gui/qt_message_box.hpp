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
};

// The captions of the buttons, as the dialogs show them.
std::string MessageBoxButtonCaption(int id);
std::string MessageDlgButtonCaption(TMsgDlgBtn button);

}  // namespace quarno
