/*
 * Hands a message with one attached file to xdg-email and turns the outcome into one of the
 * numeric result codes. SendMail checks the attachment and the tool first, then runs the tool with
 * a time limit and translates its exit status. Failures that have a fitting standard text go
 * through Report; the others get a sentence of their own and return the general failure code.
 */
#include "engine/mail.hpp"

#include <unistd.h>

#include "platform/base/exceptions.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/process.hpp"

namespace quarno {

// Codes without a text, 0 among them, give an empty string, which Report takes as nothing to show.
std::string MailResultMessage(int code) {
  switch (code) {
    case 1:
      return "User Abort!";
    case 2:
      return "Unknown error.";
    case 3:
      return "Unable to login.";
    case 5:
      return "Not enough memory.";
    case 9:
      return "Too many files.";
    case 10:
      return "Too many recipients.";
    case 11:
      return "Cannot find the attachment";
    case 12:
      return "Cant open the attachment.";
    case 14:
      return "Unknown receipients";
    case 15:
      return "BAD MAPI_TO, MAPI_CC or MAPI_BCC.";
    case 18:
      return "Text too large";
    default:
      return {};
  }
}

namespace {

// Gives the code back unchanged, so that a caller can show the error and return it in one
// statement.
int Report(int code) {
  const std::string text = MailResultMessage(code);
  if (!text.empty()) MessageBox("Error", text, MB_OK | MB_ICONERROR);
  return code;
}

}  // namespace

int SendMail(const std::string& subject, const std::string& note, bool show_dialog,
             const std::string& attachment_name, const std::string& attachment_path,
             const std::string& spare1, const std::string& spare2,
             const std::string& originator_address, const std::string& originator_name) {
  (void)show_dialog;
  (void)attachment_name;
  (void)spare1;
  (void)spare2;
  (void)originator_address;
  (void)originator_name;
  // Checked before anything is started, so a missing or unreadable file gets its own message and
  // no compose window opens.
  if (attachment_path.empty() || !FileExists(attachment_path)) {
    return Report(kMailAttachmentNotFound);
  }
  if (::access(attachment_path.c_str(), R_OK) != 0) return Report(kMailAttachmentOpenFailure);
  if (FindProgram("xdg-email").empty()) {
    MessageBox("Error", "Cannot send mail: the desktop's mail tool (xdg-email) is not installed.",
               MB_OK | MB_ICONERROR);
    return kMailFailure;
  }
  ProcessOptions options;
  options.output = OutputMode::kDiscard;
  // The mail program may stay in the foreground while its window is open.
  options.timeout = std::chrono::seconds(10);
  options.on_timeout = TimeoutAction::kLeaveRunning;
  ProcessResult result;
  try {
    // Options first; the attachment as an absolute name, so a name starting with
    // "-" is never read as an option.
    result = RunProcess("xdg-email",
                        {"--utf8", "--subject", subject, "--body", note, "--attach",
                         ExpandFileName(attachment_path)},
                        options);
  } catch (const EOSError&) {
    return Report(kMailFailure);
  }
  // A tool still running after the 10 seconds counts as success, since its window is taken to be
  // open. A failure after that moment is not noticed, so success means handed over, not sent.
  if (result.timed_out || result.Succeeded()) return kMailSuccess;
  // xdg-email: 2 a file does not exist, 5 no permission to read a file; the
  // others are told in words, since "Unknown error." helps nobody.
  std::string why;
  // Statuses 2 and 5 return the same codes as the checks made before the start, which covers a
  // file that vanishes or becomes unreadable in between. The rest only fill in the reason and
  // share the box and return value below.
  switch (result.exit_code) {
    case 2:
      return Report(kMailAttachmentNotFound);
    case 5:
      return Report(kMailAttachmentOpenFailure);
    case 1:
      why = "the desktop's mail tool (xdg-email) refused the request";
      break;
    case 3:
      why = "no mail program is configured on this desktop (xdg-email found none)";
      break;
    case 4:
      why = "the mail program (started by xdg-email) failed";
      break;
    default:
      why = result.signal != 0 ? "the desktop's mail tool (xdg-email) was killed"
                               : "the desktop's mail tool (xdg-email) ended with status " +
                                     std::to_string(result.exit_code);
      break;
  }
  MessageBox("Error", "Cannot send mail: " + why + ".", MB_OK | MB_ICONERROR);
  return kMailFailure;
}

}  // namespace quarno
