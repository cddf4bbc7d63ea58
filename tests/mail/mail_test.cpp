// Mail as the robot reads it: the log found in each common shape of message,
// and the messages that must never be answered.
#include "tools/mail/mail.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/mail/messages.h"

namespace kvaro::test {
namespace {

using mail::ReadMail;

// For each shape of message, the reader must find exactly one log. It must also report the address
// to answer, the name the log goes by and the log's exact bytes, with no reason given for refusing
// an answer.
TEST(MailTest, TheLogIsFoundInEveryCommonShapeOfMessage) {
  std::string lfLog = MailLog("DL1ABC");
  // The logger's text has LF line ends only, and the bytes are compared exactly, so the expected
  // log drops its CRs too.
  std::erase(lfLog, '\r');
  // The pasted logs come as the text's lines in UTF-8.
  const std::string fromCp1253 = MailLog();
  // answerTo is the From address in lower case. For Outlook the mixed-case address comes out
  // lower-cased. For the list mail it is the sender, not the list's Reply-To. For the forwarded
  // mail it is the forwarder. A log pasted into the text is named "the message's text".
  const struct {
    const char* name;
    std::string message;
    std::string answerTo, logName, log;
  } cases[] = {
      {"Thunderbird, attached", ThunderbirdMail(MailLog()), "sv1abc@example.gr", "SV1ABC.log",
       MailLog()},
      {"Outlook, pasted in windows-1253", OutlookMail(), "sv1abc@example.gr", "the message's text",
       fromCp1253},
      {"forwarded as an attachment", ForwardedMail(), "secretary@club.example", "SV1ABC.log",
       MailLog()},
      {"HTML only, the log attached", HtmlOnlyMail(), "sv1abc@example.gr", "sv1abc.cbr", MailLog()},
      {"a mailing list's, with its footer", MailingListMail(), "sv1abc@example.gr",
       "the message's text", MailLog()},
      {"a logger's, the text the log", LoggerMail(), "dl1abc@example.de", "the message's text",
       lfLog},
  };
  for (const auto& c : cases) {
    const mail::IncomingMail in = ReadMail(c.message);
    EXPECT_EQ(in.noAnswer, "") << c.name;
    EXPECT_EQ(in.answerTo, c.answerTo) << c.name;
    // ASSERT ends this case before logs[0] is read when the count is wrong.
    ASSERT_EQ(in.logs.size(), 1u) << c.name;
    EXPECT_EQ(in.logs[0].name, c.logName) << c.name;
    EXPECT_EQ(in.logs[0].bytes, c.log) << c.name;
  }
  // The subject arrives as an RFC 2047 encoded word in windows-1253, and it is expected as UTF-8
  // bytes followed by the plain word.
  EXPECT_EQ(
      ReadMail(OutlookMail()).subject,
      "\xCE\x9B\xCE\xBF\xCE\xB3\xCE\xB1\xCF\x81\xCE\xB9\xCE\xB1\xCF\x83\xCE\xBC\xCF\x8C\xCF\x82 "
      "SV1ABC");
  // The Message-ID is returned without its angle brackets.
  EXPECT_EQ(ReadMail(ThunderbirdMail(MailLog())).messageId, "6a1b2c3d-0001@example.gr");
}

TEST(MailTest, TwoLogsAreTwoAndOneLogTwiceIsOne) {
  const auto two = ReadMail(TwoLogsMail());
  ASSERT_EQ(two.logs.size(), 2u);
  // The logs keep the order of the attachments.
  EXPECT_EQ(two.logs[0].name + " " + two.logs[1].name, "a.log b.log");
  // The same log attached and pasted (with other line ends) is one log.
  std::string pasted = MailLog();
  std::erase(pasted, '\r');
  std::string both = ThunderbirdMail(MailLog());
  // 26 is the length of "Hello, my log is attached.", so the copy with LF ends goes right after
  // that sentence inside the text part.
  both.insert(both.find("Hello, my log is attached.") + 26, "\r\n" + pasted);
  EXPECT_EQ(ReadMail(both).logs.size(), 1u);
  // A log quoted from an earlier mail is no log.
  EXPECT_TRUE(ReadMail("From: a@b.example\r\nSubject: Re: log\r\n\r\n> START-OF-LOG: 3.0\r\n"
                       "> CALLSIGN: SV1ABC\r\n> END-OF-LOG:\r\nThanks!\r\n")
                  .logs.empty());
}

// Each message must be refused, and noAnswer holds the reason text, compared exactly. A sender
// starting with '-' is refused as not being a plain address.
TEST(MailTest, BouncesAndAutoRepliesAreNeverAnswered) {
  const struct {
    const char* name;
    std::string message;
    const char* why;
  } cases[] = {
      {"a bounce", BounceMail(), "it is automatic (Auto-Submitted)"},
      {"a bounce without Auto-Submitted",
       "Return-Path: <>\r\nFrom: MAILER-DAEMON@mx.example\r\nSubject: failure\r\n\r\nno\r\n",
       "it is a bounce (no return path)"},
      {"a postmaster's report",
       "From: postmaster@mx.example\r\nContent-Type: multipart/report; boundary=x\r\n\r\n--x--\r\n",
       "it is a bounce (postmaster@mx.example)"},
      {"an out-of-office answer", AutoReplyMail(), "it is automatic (Auto-Submitted)"},
      {"an old autoresponder", "From: a@b.example\r\nX-Autoreply: yes\r\n\r\naway\r\n",
       "it is an auto-reply"},
      {"bulk mail", "From: news@b.example\r\nPrecedence: bulk\r\n\r\nnews\r\n",
       "it is bulk mail (Precedence: bulk)"},
      {"no sender", "Subject: who?\r\n\r\n" + MailLog(), "it has no sender"},
      {"a sender that is an option", "From: -oQ/tmp@x.example\r\n\r\nhi\r\n",
       "its sender is no plain address"},
  };
  for (const auto& c : cases) {
    const mail::IncomingMail in = ReadMail(c.message);
    EXPECT_EQ(in.noAnswer, c.why) << c.name;
  }
  // The log in a bounce is the robot's own mail come back: not taken.
  EXPECT_TRUE(ReadMail(BounceMail()).logs.empty());
}

TEST(MailTest, AnAnswerIsAWellFormedAutomaticReply) {
  // The arguments are the sender, the recipient, the subject, the Message-ID answered and the
  // body, going by the checks below.
  const std::string text = mail::ComposeMail({"logs@contest.example.org", "sv1abc@example.gr",
                                              "Your log SV1ABC is received (Re: \xCE\x9B\xCE\xBF)",
                                              "6a1b2c3d-0001@example.gr",
                                              "Receipt code: 0123\nNAME: \xCE\x9D\xCE\xAF\n"});
  // Reading the composed mail back shows that the non-ASCII subject survives the round trip, and
  // that the answer carries Auto-Submitted.
  const mail::IncomingMail back = ReadMail(text);
  EXPECT_EQ(back.from, "logs@contest.example.org");
  EXPECT_EQ(back.subject, "Your log SV1ABC is received (Re: \xCE\x9B\xCE\xBF)");
  EXPECT_EQ(back.noAnswer, "it is automatic (Auto-Submitted)");  // so no robot answers it
  // The id answered is written back in angle brackets, and the body, which has non-ASCII letters,
  // is sent quoted-printable.
  EXPECT_NE(text.find("In-Reply-To: <6a1b2c3d-0001@example.gr>"), std::string::npos) << text;
  EXPECT_NE(text.find("Content-Transfer-Encoding: quoted-printable"), std::string::npos);
  // A header cannot be injected through the subject.
  const std::string injected = mail::ComposeMail(
      {"logs@contest.example.org", "a@b.example", "x\r\nBcc: victim@c.example", "", "t"});
  // The CR LF inside the subject must not start a line of its own, so "\nBcc:" appears nowhere in
  // the text.
  EXPECT_EQ(injected.find("\nBcc:"), std::string::npos) << injected;
}

}  // namespace
}  // namespace kvaro::test
