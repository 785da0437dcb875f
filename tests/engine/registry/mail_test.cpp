/*
 * Checks which arguments SendMail hands to xdg-email, and what it returns and shows when sending
 * fails. The two sending tests use a sandbox that records the program's calls and sets its exit
 * status, with a scripted message box that keeps the texts. Send fixes every argument but the
 * attachment path, so those tests vary only the file and the status.
 */
#include "engine/mail.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/message_box.hpp"
#include "tests/engine/registry/desktop_sandbox.hpp"

namespace quarno {
namespace {

using testing::DesktopSandbox;
using ::testing::HasSubstr;
using testing::WriteFile;

int Send(const std::string& path) {
  return SendMail("Send file", "note\nline two", true, "pack.zip", path, "", "", "me@x", "Me");
}

TEST(Mail, AttachesTheFileThroughXdgEmail) {
  DesktopSandbox sandbox;
  ScopedScriptedMessageBox boxes;
  const std::string file = sandbox.Work() + "-pack 'one'.zip";
  WriteFile(file, "PK");
  EXPECT_EQ(Send(file), kMailSuccess);
  const auto calls = sandbox.Calls("xdg-email");
  ASSERT_EQ(calls.size(), 1u);
  // Whole arguments are compared: the blank, the quotes and the line break must arrive unsplit.
  // The name pack.zip and the address are not passed on.
  EXPECT_EQ(calls[0], (std::vector<std::string>{"--utf8", "--subject", "Send file", "--body",
                                                "note\nline two", "--attach", file}));
  EXPECT_TRUE(boxes.Questions().empty());
}

TEST(Mail, FailuresShowTheirMessage) {
  DesktopSandbox sandbox;
  ScopedScriptedMessageBox boxes;
  EXPECT_EQ(Send(sandbox.Work() + "missing.zip"), kMailAttachmentNotFound);
  ASSERT_EQ(boxes.Questions().size(), 1u);
  EXPECT_EQ(boxes.Questions()[0].text, "Cannot find the attachment");
  EXPECT_EQ(boxes.Questions()[0].flags & MB_ICONMASK, MB_ICONERROR);
  // A missing attachment is noticed before xdg-email is started.
  EXPECT_TRUE(sandbox.Calls("xdg-email").empty());

  const std::string file = sandbox.Work() + "a.zip";
  WriteFile(file, "PK");
  // The statuses of xdg-email with no code of their own are told in words.
  struct Exit {
    int status;
    int code;
    std::string text;
  };
  // Statuses 3 and 4 share kMailFailure, so only the text tells them apart.
  const std::vector<Exit> exits = {
      {2, kMailAttachmentNotFound, MailResultMessage(kMailAttachmentNotFound)},
      {5, kMailAttachmentOpenFailure, MailResultMessage(kMailAttachmentOpenFailure)},
      {3, kMailFailure,
       "Cannot send mail: no mail program is configured on this desktop (xdg-email found "
       "none)."},
      {4, kMailFailure, "Cannot send mail: the mail program (started by xdg-email) failed."},
  };
  for (const Exit& exit : exits) {
    sandbox.SetExitStatus("xdg-email", exit.status);
    // Without this the question of the round before would still count, giving 2 instead of 1.
    boxes.Clear();
    EXPECT_EQ(Send(file), exit.code) << exit.status;
    ASSERT_EQ(boxes.Questions().size(), 1u);
    EXPECT_EQ(boxes.Questions()[0].text, exit.text);
  }
}

TEST(Mail, ResultMessages) {
  // These are result codes, not exit statuses: 4 has no text here, though xdg-email's status 4
  // gives one above.
  EXPECT_EQ(MailResultMessage(0), "");
  EXPECT_EQ(MailResultMessage(1), "User Abort!");
  EXPECT_EQ(MailResultMessage(12), "Cant open the attachment.");
  EXPECT_EQ(MailResultMessage(14), "Unknown receipients");
  EXPECT_EQ(MailResultMessage(18), "Text too large");
  EXPECT_EQ(MailResultMessage(4), "");
}

}  // namespace
}  // namespace quarno
