// Mail as the common mail programs and loggers send it, written from RFC
// 5322, 2045-2049 and 3464 and from what those programs put in their
// headers: the fixtures of the mail tests.
#pragma once

#include <string>

namespace kvaro::test {

inline std::string Base64(const std::string& bytes) {
  static const char* const kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t line = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const auto b = [&bytes](std::size_t k) {
      return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u;
    };
    const unsigned n = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    if ((line += 4) == 76) {
      out += "\r\n";
      line = 0;
    }
  }
  return out + "\r\n";
}

// A small log with CR LF line ends, its NAME in Greek (UTF-8).
inline std::string MailLog(const std::string& call = "SV1ABC") {
  return "START-OF-LOG: 3.0\r\nCALLSIGN: " + call +
         "\r\nCATEGORY-OPERATOR: SINGLE-OP\r\nCATEGORY-BAND: ALL\r\nCATEGORY-MODE: CW\r\n"
         "NAME: \xCE\x9D\xCE\xAF\xCE\xBA\xCE\xBF\xCF\x82\r\n"
         "QSO: 14025 CW 2023-06-17 1300 " +
         call + " 599 001 DL1ABC 599 010\r\nQSO:  7025 CW 2023-06-17 1301 " + call +
         " 599 002 K1ZZ 599 011\r\nEND-OF-LOG:\r\n";
}

// Thunderbird: a short text and the log attached, base64.
inline std::string ThunderbirdMail(const std::string& log, const std::string& subject = "My log") {
  return "Return-Path: <sv1abc@example.gr>\r\n"
         "Message-ID: <6a1b2c3d-0001@example.gr>\r\nDate: Sun, 18 Jun 2023 10:00:00 +0300\r\n"
         "MIME-Version: 1.0\r\nUser-Agent: Mozilla Thunderbird\r\nContent-Language: el\r\n"
         "To: logs@contest.example.org\r\nFrom: Nikos <sv1abc@example.gr>\r\nSubject: " +
         subject +
         "\r\nContent-Type: multipart/mixed;\r\n boundary=\"------------tb0123456789\"\r\n\r\n"
         "This is a multi-part message in MIME format.\r\n--------------tb0123456789\r\n"
         "Content-Type: text/plain; charset=UTF-8; format=flowed\r\n"
         "Content-Transfer-Encoding: 7bit\r\n\r\nHello, my log is attached.\r\n\r\n73 Nikos\r\n\r\n"
         "--------------tb0123456789\r\nContent-Type: text/plain; charset=UTF-8; "
         "name=\"SV1ABC.log\"\r\nContent-Disposition: attachment; filename=\"SV1ABC.log\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n" +
         Base64(log) + "\r\n--------------tb0123456789--\r\n";
}

// Outlook: the log pasted into the text, quoted-printable in windows-1253,
// beside its HTML form.
inline std::string OutlookMail() {
  return "From: \"Nikos P.\" <SV1ABC@Example.GR>\r\nTo: <logs@contest.example.org>\r\n"
         "Subject: =?windows-1253?Q?=CB=EF=E3=E1=F1=E9=E1=F3=EC=FC=F2?= SV1ABC\r\n"
         "Date: Sun, 18 Jun 2023 07:00:00 +0000\r\nMessage-ID: "
         "<AM0PR01MB0002@outlook.example>\r\nMIME-Version: 1.0\r\nX-Mailer: Microsoft Outlook 16.0\r\n"
         "Content-Type: multipart/alternative; boundary=\"_000_AM0PR01MB_\"\r\n\r\n"
         "--_000_AM0PR01MB_\r\nContent-Type: text/plain; charset=\"windows-1253\"\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n\r\nDear committee,\r\n\r\n"
         "START-OF-LOG: 3.0\r\nCALLSIGN: SV1ABC\r\nCATEGORY-OPERATOR: SINGLE-OP\r\n"
         "CATEGORY-BAND: ALL\r\nCATEGORY-MODE: CW\r\nNAME: =CD=DF=EA=EF=F2\r\n"
         "QSO: 14025 CW 2023-06-17 1300 SV1ABC 599 001 DL1ABC 599 010\r\n"
         "QSO:  7025 CW 2023-06-17 1301 SV1ABC 599 002 K1ZZ 599 011\r\nEND-OF-LOG:\r\n\r\n"
         "73,\r\nNikos\r\n\r\n--_000_AM0PR01MB_\r\nContent-Type: text/html; "
         "charset=\"windows-1253\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
         "<html><body><p>Dear committee,</p><pre>START-OF-LOG: 3.0</pre></body></html>\r\n"
         "\r\n--_000_AM0PR01MB_--\r\n";
}

// A message forwarded as an attachment: the Thunderbird message within.
inline std::string ForwardedMail() {
  return "From: Club Secretary <secretary@club.example>\r\nTo: logs@contest.example.org\r\n"
         "Subject: Fwd: My log\r\nMessage-ID: <fwd-0001@club.example>\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"fwd-boundary\"\r\n\r\n--fwd-boundary\r\n"
         "Content-Type: text/plain; charset=us-ascii\r\n\r\nForwarding SV1ABC's log, he has no "
         "internet at home.\r\n\r\n--fwd-boundary\r\nContent-Type: message/rfc822\r\n"
         "Content-Disposition: inline\r\n\r\n" +
         ThunderbirdMail(MailLog()) + "\r\n--fwd-boundary--\r\n";
}

// A web mail that writes HTML only, with the log attached as a binary file.
inline std::string HtmlOnlyMail() {
  return "From: sv1abc@example.gr\r\nTo: logs@contest.example.org\r\nSubject: log\r\n"
         "Message-ID: <web-0001@mail.example>\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n"
         "Content-Type: text/html; charset=utf-8\r\n\r\n<div>my log</div>\r\n--b1\r\n"
         "Content-Type: application/octet-stream; name=\"sv1abc.cbr\"\r\n"
         "Content-Disposition: attachment; filename=\"sv1abc.cbr\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n" +
         Base64(MailLog()) + "--b1--\r\n";
}

// Through a mailing list: the log in the text, the list's footer after it,
// and the list's headers (its Reply-To is the list).
inline std::string MailingListMail() {
  return "From: sv1abc@example.gr\r\nTo: contest-logs@lists.example.org\r\n"
         "Cc: logs@contest.example.org\r\nReply-To: contest-logs@lists.example.org\r\n"
         "Subject: [contest-logs] SV1ABC log\r\nMessage-ID: <list-0001@example.gr>\r\n"
         "List-Id: Contest logs <contest-logs.lists.example.org>\r\nPrecedence: list\r\n"
         "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
         "Content-Transfer-Encoding: 8bit\r\n\r\n" +
         MailLog() +
         "\r\n-- \r\n_______________________________________________\r\ncontest-logs mailing "
         "list\r\ncontest-logs@lists.example.org\r\nQSO: to unsubscribe, write to the list\r\n";
}

// A logger's own mail: the whole text is the log, plain ASCII, LF only.
inline std::string LoggerMail(const std::string& call = "DL1ABC") {
  std::string log = MailLog(call);
  std::erase(log, '\r');
  return "From: " + call + " <" + call +
         "@example.de>\r\nTo: logs@contest.example.org\r\nSubject: Cabrillo log " + call +
         "\r\nMessage-ID: <logger-" + call +
         "@example.de>\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + log;
}

// Two different logs in one message.
inline std::string TwoLogsMail() {
  return "From: club@club.example\r\nTo: logs@contest.example.org\r\nSubject: our logs\r\n"
         "Message-ID: <two@club.example>\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"b2\"\r\n\r\n--b2\r\n"
         "Content-Type: text/plain; name=\"a.log\"\r\nContent-Disposition: attachment; "
         "filename=\"a.log\"\r\n\r\n" +
         MailLog("SV1AAA") +
         "--b2\r\nContent-Type: text/plain; name=\"b.log\"\r\nContent-Disposition: attachment; "
         "filename=\"b.log\"\r\n\r\n" +
         MailLog("SV1BBB") + "--b2--\r\n";
}

// A delivery report of a message the robot sent, with that message within.
inline std::string BounceMail() {
  return "Return-Path: <>\r\nFrom: Mail Delivery System <MAILER-DAEMON@mx.example.gr>\r\n"
         "To: logs@contest.example.org\r\nSubject: Undelivered Mail Returned to Sender\r\n"
         "Message-ID: <bounce-0001@mx.example.gr>\r\nAuto-Submitted: auto-replied\r\n"
         "MIME-Version: 1.0\r\nContent-Type: multipart/report; report-type=delivery-status;\r\n"
         " boundary=\"r1\"\r\n\r\n--r1\r\nContent-Type: text/plain\r\n\r\nThe mail system: "
         "user unknown.\r\n\r\n--r1\r\nContent-Type: message/delivery-status\r\n\r\n"
         "Reporting-MTA: dns; mx.example.gr\r\n\r\nFinal-Recipient: rfc822; nobody@example.gr\r\n"
         "Action: failed\r\nStatus: 5.1.1\r\n\r\n--r1\r\nContent-Type: message/rfc822\r\n\r\n" +
         LoggerMail("SV9ZZZ") + "\r\n--r1--\r\n";
}

// An out-of-office answer to the robot's own answer.
inline std::string AutoReplyMail() {
  return "From: sv1abc@example.gr\r\nTo: logs@contest.example.org\r\n"
         "Subject: Out of office: Your log SV1ABC is received\r\nMessage-ID: <ooo@example.gr>\r\n"
         "Auto-Submitted: auto-replied\r\nX-Autoreply: yes\r\nContent-Type: text/plain\r\n\r\n"
         "I am away until Monday.\r\n";
}

}  // namespace kvaro::test
