// Mail: one message with one attachment handed to the desktop's mail program
// (xdg-email), which opens its compose window. The result codes are those of
// the simple mail interface the callers know; a failure is shown as its message
// in an error box.
#pragma once

#include <string>

namespace quarno {

// Result codes and their messages.
inline constexpr int kMailSuccess = 0;
inline constexpr int kMailUserAbort = 1;
inline constexpr int kMailFailure = 2;
inline constexpr int kMailLoginFailure = 3;
inline constexpr int kMailInsufficientMemory = 5;
inline constexpr int kMailTooManyFiles = 9;
inline constexpr int kMailTooManyRecipients = 10;
inline constexpr int kMailAttachmentNotFound = 11;
inline constexpr int kMailAttachmentOpenFailure = 12;
inline constexpr int kMailUnknownRecipient = 14;
inline constexpr int kMailBadRecipientType = 15;
inline constexpr int kMailTextTooLarge = 18;

// The message of a result code; "" for success and codes without one.
std::string MailResultMessage(int code);

// Sends one message: subject and note as given, no recipients, the file at
// attachment_path attached. The compose window always opens (the desktop's mail
// program has no silent sending), so show_dialog changes nothing; the display
// name, the two spare texts and the originator are not passed on, as the mail
// program knows its user. Shows the message of a failure code in an error box and
// returns the code.
int SendMail(const std::string& subject, const std::string& note, bool show_dialog,
             const std::string& attachment_name, const std::string& attachment_path,
             const std::string& spare1, const std::string& spare2,
             const std::string& originator_address, const std::string& originator_name);

}  // namespace quarno
