// Mail as the robot reads and answers it. A message is read with GMime:
// every part, whatever its transfer encoding (base64, quoted-printable) and
// charset, and the parts of a forwarded message within it. The Cabrillo
// logs it carries are found in its attachments and in its text (from the
// START-OF-LOG: line to the END-OF-LOG: line, so that a greeting before and
// a signature or a mailing list's footer after stay out). A message that
// no one should answer (a bounce, an auto-reply, bulk mail) is told apart,
// so that answering mail never loops.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvaro::mail {

// The largest message read whole: a log of 16 MiB in base64 and the mail
// around it. Of a larger one only the first kMaxHeadBytes are read, for its
// headers.
inline constexpr std::size_t kMaxMailBytes = std::size_t{24} << 20;
inline constexpr std::size_t kMaxHeadBytes = std::size_t{64} << 10;
// The parts looked at, and how deep messages may be forwarded in messages.
inline constexpr std::size_t kMaxParts = 200;
inline constexpr int kMaxDepth = 8;

struct FoundLog {
  std::string name;   // the attachment's file name, or "the message's text"
  std::string bytes;  // as attached (decoded), or the text's lines in UTF-8
};

struct IncomingMail {
  std::string from;       // the sender's address, lower case; empty: none
  std::string answerTo;   // where an answer goes (Reply-To, else From); empty: nowhere
  std::string subject;    // in UTF-8
  std::string messageId;  // without its angle brackets
  // Why no answer may go to it (a bounce or an auto-reply, which are not
  // looked into for logs; bulk mail; no sender); empty: it may be answered.
  // A mailing list's message is answered to its sender alone.
  std::string noAnswer;
  std::vector<FoundLog> logs;  // each distinct log once
  bool whole = true;           // false: only the head of a message too large was read
};

// Reads a message. `whole` false: `bytes` is only the message's head (of a
// message too large), and no log is looked for.
IncomingMail ReadMail(std::string_view bytes, bool whole = true);

struct OutgoingMail {
  std::string from, to, subject, inReplyTo, text;
};
// The message as RFC 5322 text (headers encoded as needed, the text in
// UTF-8, quoted-printable), marked Auto-Submitted: auto-replied.
std::string ComposeMail(const OutgoingMail& mail);

// Hands a message to `sendmail` (`sendmail -i -t -f FROM`, no shell): false,
// with `error`, when it cannot be run or does not end with status 0.
bool SendMail(const std::string& sendmail, const std::string& from, const std::string& message,
              std::string& error);

// Whether the text is an e-mail address the robot will put on a command line
// and in a header: local@domain of printable characters, no blanks.
bool PlainAddress(std::string_view address);

}  // namespace kvaro::mail
