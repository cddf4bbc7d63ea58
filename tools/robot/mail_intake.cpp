// Logs by e-mail: the contest address's Maildir read as the organisers' mail
// server delivers into it, each message's log stored exactly as an upload,
// and the sender answered with the receipt or the refusal.
#include "tools/robot/mail_intake.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <string>
#include <vector>

#include "base/contest.h"
#include "tools/mail/mail.h"
#include "tools/readers/file_text.h"
#include "tools/readers/text.h"
#include "tools/robot/robot_handlers.h"
#include "tools/robot/robot_time.h"

namespace kvaro::robot {
namespace {

// A receipt code anywhere in the subject ("Re: log of SV1ABC, code 0f3a..."):
// the first run of exactly as many hex digits as a code has, found in one
// scan (no std::regex, whose matching recurses per character: a subject
// may be megabytes long).
std::string CodeIn(std::string_view subject) {
  // The char is cast to unsigned char because std::isxdigit is undefined for the negative values
  // that bytes above 0x7F in a subject take as plain char.
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  // Each byte is looked at a bounded number of times: a hex run is measured once, and i then jumps
  // past it, so the scan is linear in the subject's length.
  for (std::size_t i = 0; i < subject.size();) {
    if (!hex(subject[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < subject.size() && hex(subject[end])) ++end;
    // Only a run of exactly 2 * kReceiptCodeBytes digits counts: with 16 bytes that is 32 digits,
    // so a 40-digit run is skipped whole rather than cut to its first 32. The code is lower-cased,
    // so a code typed in capitals gives the same string as one in small letters.
    if (end - i == 2 * kReceiptCodeBytes) return Lower(subject.substr(i, end - i));
    i = end;
  }
  // No fitting run gives an empty code: the upload then gives no earlier code, and the log is new
  // or kept aside.
  return {};
}

std::string Score(const std::optional<long long>& score) {
  // A claimed score that could not be read is shown as "none", for the header's claim and the
  // recomputed one alike.
  return score ? std::to_string(*score) : "none";
}

std::string ReceiptText(Robot& robot, const Receipt& r) {
  const StoredLog& log = r.log;
  std::string text;
  switch (r.outcome) {
    case Outcome::New:
      text = "Your log is stored and listed as received.\n\n";
      break;
    case Outcome::Replacing:
      text =
          "Your log is stored and replaces the log you sent before, whose receipt code you "
          "gave.\n\n";
      break;
    case Outcome::KeptAside:
      // This is the only outcome that tells the sender how to replace a log; the code they put in
      // the subject is what CodeIn finds on the next message.
      text = "The robot holds a log of " + log.facts.callsign +
             " already. This one is stored, but kept aside for the committee: to replace your "
             "earlier log yourself, send the log again with the earlier log's receipt code in "
             "the subject.\n\n";
      break;
  }
  text += "Log:              " + std::to_string(log.id) +
          "\nCallsign:         " + log.facts.callsign +
          "\nCategory:         " + log.facts.category +
          "\nQSO lines:        " + std::to_string(log.facts.qsoLines) +
          "\nClaimed score:    " + Score(log.facts.claimedHeader) + " (the log's header), " +
          Score(log.facts.claimedRecomputed) +
          " (as the plug-in scores it)\nReceived (UTC):   " + UtcText(log.receivedUnix) +
          (IsLate(robot.Contest(), log.receivedUnix) ? ", after the deadline: marked late" : "") +
          "\nSHA-256:          " + log.sha256 + "\nReceipt code:     " + r.code + "\n\n";
  // A non-empty review, such as one for an unknown call that no stored log worked, is quoted to
  // the sender.
  if (!log.review.empty()) text += "The committee will look at this log: " + log.review + ".\n\n";
  text +=
      "Keep the receipt code: it is shown only now. With it in the subject of a new message "
      "you replace this log, and once the results are published it opens your log check "
      "report";
  // The report link is added only when a public URL is configured; it carries the receipt code as
  // its query.
  if (!robot.options.mail.publicUrl.empty())
    text += ":\n" + robot.options.mail.publicUrl + "/report?code=" + r.code;
  text += ".\n";
  if (!log.facts.warnings.empty()) {
    text += "\nWarnings:\n";
    for (const std::string& w : log.facts.warnings) text += "  " + w + "\n";
  }
  return text;
}

std::string RefusalText(const Refusal& refusal) {
  std::string text = refusal.reason + "\n";
  if (!refusal.errors.empty()) {
    text += "\n";
    for (const std::string& e : refusal.errors) text += "  " + e + "\n";
  }
  return text;
}

// Moves a message from new/ to cur/, marked seen, so that it is taken once.
bool MarkTaken(const std::string& maildir, const std::string& name) {
  // The Maildir suffix ":2,S" marks the message seen. A name that already has an info part is kept
  // as it is, flags and all. If rename fails, the message stays in new/.
  const std::string to = name.find(":2,") == std::string::npos ? name + ":2,S" : name;
  return ::rename((maildir + "/new/" + name).c_str(), (maildir + "/cur/" + to).c_str()) == 0;
}

// A message's bytes: whole when it is within the limit, else its head.
std::optional<std::string> MessageBytes(const std::string& path, bool& whole, std::size_t& size) {
  // O_NOFOLLOW refuses a symbolic link and O_NONBLOCK keeps the open of a FIFO from hanging; the
  // fstat check below then refuses anything but a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  size = static_cast<std::size_t>(st.st_size);
  // A message over kMaxMailBytes is not read whole: only its first kMaxHeadBytes are, enough to
  // find whom to answer.
  whole = size <= mail::kMaxMailBytes;
  std::string bytes(whole ? size : mail::kMaxHeadBytes, '\0');
  std::size_t got = 0;
  // read may return fewer bytes than asked, so it loops. It stops at end of file or on an error,
  // and the resize keeps only what was got, for example when the file shrank after fstat.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

}  // namespace

std::size_t TakeMail(Robot& robot) {
  const MailOptions& options = robot.options.mail;
  // With no Maildir configured, mail intake is off.
  if (options.maildir.empty()) return 0;
  std::vector<std::string> names;
  // A new/ that cannot be opened gives no names and 0 taken. Names starting with a dot are
  // skipped.
  if (DIR* dir = ::opendir((options.maildir + "/new").c_str())) {
    while (const dirent* e = ::readdir(dir))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());  // delivery order, as Maildir names begin with the time
  std::size_t taken = 0;
  for (const std::string& name : names) {
    bool whole = true;
    std::size_t size = 0;
    const std::optional<std::string> bytes =
        MessageBytes(options.maildir + "/new/" + name, whole, size);
    // A message that cannot be opened or is not a regular file is left in new/ and tried again
    // next round.
    if (!bytes) continue;
    const mail::IncomingMail in = mail::ReadMail(*bytes, whole);
    std::string outcome, subject, text;
    // A whole message that must not be answered (a bounce, an auto-reply, bulk mail) and carries
    // no log is moved without a reply: its text stays empty.
    if (!in.noAnswer.empty() && in.logs.empty() && whole) {
      outcome = "not answered: " + in.noAnswer;
    } else if (!whole) {
      outcome = "refused: too large";
      subject = "Your log was not received";
      text = "Your message of " + readers::SizeText(size) + " is larger than the robot takes (" +
             readers::SizeText(mail::kMaxMailBytes) +
             "); nothing of it was read. Send the Cabrillo log alone, attached as a text "
             "file.\n";
    } else if (in.logs.empty()) {
      outcome = "refused: no log";
      subject = "Your log was not received";
      text =
          "No Cabrillo log was found in your message. Attach the log as a text file (it "
          "begins with START-OF-LOG:), or paste it into the message's text. Nothing was "
          "stored.\n";
    } else if (in.logs.size() > 1) {
      outcome = "refused: " + std::to_string(in.logs.size()) + " logs";
      subject = "Your logs were not received";
      text = "Your message carries " + std::to_string(in.logs.size()) + " different logs (";
      for (std::size_t i = 0; i < in.logs.size(); ++i)
        text += (i ? ", " : "") + readers::Printable(in.logs[i].name);
      text += "). Send one log in a message. Nothing was stored.\n";
    } else if (!robot.uploads.Take("mail:" + in.from)) {
      // A sender's flood is held to the uploads' bucket as a client's is,
      // and not answered, so that the answers cannot make a flood of their
      // own.
      outcome = "not read: too many messages from this sender";
    } else {
      const Reception got =
          Receive(robot, in.logs[0].name, in.logs[0].bytes, CodeIn(in.subject), "mail:" + in.from);
      // A 503 skips both the move and the count, so the message stays in new/ and is received
      // again next round.
      if (got.status == 503) {
        // Left in new/ for the next round; the store said why.
        std::fprintf(stderr, "kvaro-robot: mail %s is left for later: %s\n",
                     readers::Printable(name).c_str(), got.storeError.c_str());
        continue;
      }
      if (got.receipt) {
        outcome = "log " + std::to_string(got.receipt->log.id);
        subject = "Your log " + got.receipt->log.facts.callsign + " is received";
        text = ReceiptText(robot, *got.receipt);
      } else {
        outcome = "refused: " + got.refusal.reason;
        subject = "Your log was not received";
        text = RefusalText(got.refusal);
      }
    }
    // The message is moved before any answer is sent: a message that could not be moved is neither
    // answered nor counted.
    if (!MarkTaken(options.maildir, name)) {
      std::fprintf(stderr, "kvaro-robot: mail %s cannot be moved to cur/; it is left\n",
                   readers::Printable(name).c_str());
      continue;
    }
    ++taken;
    if (!text.empty()) {
      // No answer goes out for mail that must not be answered or that has no reply address; the
      // reason is added to the logged outcome instead.
      if (!in.noAnswer.empty() || in.answerTo.empty()) {
        outcome += "; not answered: " + (in.noAnswer.empty() ? "no address" : in.noAnswer);
      } else {
        // The sender's own subject is echoed in "(Re: …)", and its Message-ID is handed to
        // ComposeMail with the answer.
        const std::string message =
            mail::ComposeMail({options.from, in.answerTo,
                               subject + (in.subject.empty() ? "" : " (Re: " + in.subject + ")"),
                               in.messageId, std::string(kContestName) + " log robot\n\n" + text});
        std::string error;
        // A failed send is only logged; the message is already in cur/, so it is not tried again.
        if (!mail::SendMail(options.sendmail, options.from, message, error))
          outcome += "; the answer was not sent: " + error;
      }
    }
    // Each handled message gives one stdout line, with the sender-supplied name, address and
    // outcome passed through Printable. The flush makes each line show at once.
    std::fprintf(stdout, "kvaro-robot: %s mail %s from %s: %s\n", UtcText(NowUnix()).c_str(),
                 readers::Printable(name).c_str(), readers::Printable(in.from).c_str(),
                 readers::Printable(outcome).c_str());
    std::fflush(stdout);
  }
  // The count includes every message moved to cur/, whether it was stored, refused or left unread.
  return taken;
}

}  // namespace kvaro::robot
