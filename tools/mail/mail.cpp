/*
 * Parses raw mail with GMime into an IncomingMail: the sender, the address to answer, subject,
 * message id, a reason not to answer, and the logs found in its parts. ComposeMail builds a
 * plain-text answer, and SendMail pipes such a message into a sendmail program. ReadMail judges
 * the headers through NoAnswer first. It walks the MIME tree only for whole mail that is not
 * automatic, and Walker keeps each distinct log once. GMime is set up once per process, before the
 * first parse or compose.
 */
#include "tools/mail/mail.h"

#include <fcntl.h>
#include <gmime/gmime.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "base/ascii.h"
#include "base/utf8.h"
#include "tools/readers/cabrillo_reader.h"

namespace kvaro::mail {
namespace {

// call_once makes concurrent first calls from several threads run g_mime_init exactly once;
// ReadMail and ComposeMail both call this before touching GMime.
void InitGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// GLib's objects and strings, released on every way out.
struct Unref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using Ref = std::unique_ptr<T, Unref>;
struct Free {
  void operator()(char* text) const { g_free(text); }
};

// Absent headers and values become empty strings, so callers compare and test with empty() alone.
std::string Text(const char* text) { return text ? text : ""; }

std::string Header(GMimeObject* object, const char* name) {
  return Text(g_mime_object_get_header(object, name));
}

// The first mailbox's address of a list, lower case.
std::string FirstAddress(InternetAddressList* list) {
  if (!list) return {};
  // Entries that are not mailboxes (address groups) are passed over and not searched inside; the
  // first top-level mailbox wins.
  for (int i = 0, n = internet_address_list_length(list); i < n; ++i) {
    InternetAddress* a = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_MAILBOX(a))
      return Lower(Text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a))));
  }
  return {};
}

// Why a message must not be answered (RFC 3834), or nothing; `automatic`
// set for one no person wrote (a bounce, an auto-reply), which carries no
// log either.
std::string NoAnswer(GMimeMessage* message, const std::string& from, bool& automatic) {
  GMimeObject* m = GMIME_OBJECT(message);
  // Preset to true so every early return up to the bounce and report checks marks the mail
  // automatic; it turns false only once those checks pass.
  automatic = true;
  const std::string autoSubmitted = Lower(Trim(Header(m, "Auto-Submitted")));
  if (!autoSubmitted.empty() && autoSubmitted != "no") return "it is automatic (Auto-Submitted)";
  if (!Header(m, "X-Autoreply").empty() || !Header(m, "X-Autorespond").empty())
    return "it is an auto-reply";
  const std::string precedence = Lower(Trim(Header(m, "Precedence")));
  if (precedence == "auto_reply") return "it is an auto-reply";
  const std::string returnPath(Trim(Header(m, "Return-Path")));
  if (returnPath == "<>") return "it is a bounce (no return path)";
  // from is already lower case; without '@', find gives npos and the whole address is compared,
  // e.g. "mailer-daemon@host" gives "mailer-daemon".
  const std::string local = from.substr(0, from.find('@'));
  if (local == "mailer-daemon" || local == "postmaster") return "it is a bounce (" + from + ")";
  GMimeObject* body = g_mime_message_get_mime_part(message);
  if (body) {
    GMimeContentType* type = g_mime_object_get_content_type(body);
    if (type && g_mime_content_type_is_type(type, "multipart", "report"))
      return "it is a delivery report";
  }
  automatic = false;
  // Bulk mail is read, but not answered; a list's mail is answered to its
  // sender alone.
  if (precedence == "bulk" || precedence == "junk")
    return "it is bulk mail (Precedence: " + precedence + ")";
  if (from.empty()) return "it has no sender";
  if (!PlainAddress(from)) return "its sender is no plain address";
  return {};
}

// A log within a text: from its START-OF-LOG: line to its END-OF-LOG: line
// (or the text's end); a text without START-OF-LOG: that has CALLSIGN: and
// QSO: lines, whole. Lines quoted from an earlier mail ("> ...") are no log.
std::optional<std::string> LogInText(std::string_view text) {
  // end defaults to the text's end, so a log whose END-OF-LOG: line is missing runs to the end.
  std::size_t start = std::string_view::npos, end = text.size();
  for (std::size_t at = 0; at < text.size();) {
    std::size_t next = text.find('\n', at);
    next = next == std::string_view::npos ? text.size() : next + 1;
    // Only the first 20 bytes of a line are trimmed and upper-cased, enough for either marker, so
    // markers match in any case and after leading blanks; a quoted "> START-OF-LOG:" keeps its '>'
    // and never matches.
    const std::string head = Upper(Trim(text.substr(at, std::min<std::size_t>(next - at, 20))));
    if (start == std::string_view::npos && head.rfind("START-OF-LOG:", 0) == 0) start = at;
    // END-OF-LOG: counts only after a start was found; one appearing before START-OF-LOG: is
    // ignored.
    if (start != std::string_view::npos && head.rfind("END-OF-LOG:", 0) == 0) {
      end = next;
      break;
    }
    at = next;
  }
  // The slice includes the END-OF-LOG: line and its newline.
  if (start != std::string_view::npos) return std::string(text.substr(start, end - start));
  if (readers::LooksLikeCabrillo(text)) return std::string(text);
  return std::nullopt;
}

// ASCII bytes pass one by one; every other byte must begin a sequence that Utf8SequenceLength
// accepts, where 0 means it does not.
bool WellFormedUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = Utf8SequenceLength(text.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Two logs are one when they differ only in line ends and blanks at the ends
// of lines (the same log attached and pasted).
std::string Normalised(std::string_view text) {
  // Each line is trimmed, blank lines are dropped and each kept line ends in "\n", e.g. "A  \n\nB"
  // gives "A\nB\n".
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t next = text.find('\n', at);
    next = next == std::string_view::npos ? text.size() : next + 1;
    const std::string_view line = Trim(text.substr(at, next - at));
    if (!line.empty()) (out += line) += '\n';
    at = next;
  }
  return out;
}

// Walks a message's MIME tree depth first and appends each distinct log to mail_.logs. keys_ spans
// the whole walk, so a log both attached and pasted is kept once, from whichever part comes first.
class Walker {
 public:
  explicit Walker(IncomingMail& mail) : mail_(mail) {}

  void Walk(GMimeObject* part, int depth) {
    // kMaxDepth and kMaxParts bound the recursion and the work on deeply nested or very large
    // mail; parts_ counts every node visited.
    if (!part || depth > kMaxDepth || ++parts_ > kMaxParts) return;
    // An attached message is walked into, so a log inside a forwarded mail is found too.
    if (GMIME_IS_MESSAGE_PART(part)) {
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
      if (inner) Walk(g_mime_message_get_mime_part(inner), depth + 1);
    } else if (GMIME_IS_MULTIPART(part)) {
      GMimeMultipart* multipart = GMIME_MULTIPART(part);
      for (int i = 0, n = g_mime_multipart_get_count(multipart); i < n; ++i)
        Walk(g_mime_multipart_get_part(multipart, i), depth + 1);
    } else if (GMIME_IS_PART(part)) {
      Leaf(GMIME_PART(part));
    }
  }

 private:
  void Leaf(GMimePart* part) {
    GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(part));
    const std::string filename = Text(g_mime_part_get_filename(part));
    const bool text = type && g_mime_content_type_is_type(type, "text", "plain");
    // An unnamed HTML part is skipped; an HTML file attached under a name is still checked.
    if (type && g_mime_content_type_is_type(type, "text", "html") && filename.empty()) return;
    std::string bytes;
    {
      // The content is decoded from its transfer encoding into a memory stream, copied out, and
      // the stream is released when the block ends.
      GMimeDataWrapper* content = g_mime_part_get_content(part);
      if (!content) return;
      Ref<GMimeStream> out(g_mime_stream_mem_new());
      if (g_mime_data_wrapper_write_to_stream(content, out.get()) < 0) return;
      GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
      // Parts larger than kMaxMailBytes are dropped whole, not cut short.
      if (!array || array->len > kMaxMailBytes) return;
      bytes.assign(reinterpret_cast<const char*>(array->data), array->len);
    }
    // Only the unnamed text/plain part is recoded; attachments keep their bytes as sent.
    if (text && filename.empty() && GMIME_IS_TEXT_PART(part)) {
      // The message's own text in UTF-8, from whatever charset it names; a
      // text that says ASCII or UTF-8 and is UTF-8 as it is (loggers label
      // their mail ASCII whatever they put in it) stays as it is.
      const std::string charset =
          Lower(Text(g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset")));
      const bool plain = charset.empty() || charset == "us-ascii" || charset == "ascii" ||
                         charset == "utf-8" || charset == "utf8";
      if (!plain || !WellFormedUtf8(bytes)) {
        // GMime converts the text to UTF-8 from the named charset into a new string, which Free
        // releases; if it gives nothing, the part is dropped.
        std::unique_ptr<char, Free> utf8(g_mime_text_part_get_text(GMIME_TEXT_PART(part)));
        if (!utf8) return;
        bytes = utf8.get();
      }
    }
    std::optional<std::string> log;
    // An attachment counts only if it looks like Cabrillo as a whole; inline text is searched for
    // markers through LogInText.
    if (!filename.empty()) {
      // An attachment is the log as the logger wrote it, when it is one.
      if (readers::LooksLikeCabrillo(bytes)) log = std::move(bytes);
    } else {
      log = LogInText(bytes);
    }
    if (!log) return;
    // The key comes from Utf16AsUtf8's result when it gives one, else from the log itself; the
    // stored log keeps its own bytes.
    std::string key = Normalised(Utf16AsUtf8(*log).value_or(*log));
    for (const std::string& seen : keys_)
      if (seen == key) return;
    keys_.push_back(std::move(key));
    mail_.logs.push_back({filename.empty() ? "the message's text" : filename, std::move(*log)});
  }

  IncomingMail& mail_;
  std::size_t parts_ = 0;
  std::vector<std::string> keys_;
};

}  // namespace

bool PlainAddress(std::string_view address) {
  // A leading '-' is refused because the address goes onto sendmail's command line. Exactly one
  // '@' with text on both sides is required, and only printable ASCII without space or
  // address-syntax characters: "a@b" passes, while "a b@c", "@c" and "a@b@c" fail.
  if (address.empty() || address.size() > 254 || address.front() == '-') return false;
  const std::size_t at = address.find('@');
  if (at == 0 || at == std::string_view::npos || at + 1 == address.size() ||
      address.find('@', at + 1) != std::string_view::npos)
    return false;
  return std::all_of(address.begin(), address.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 32 && u < 127 && c != '<' && c != '>' && c != '(' && c != ')' && c != ',' &&
           c != ';' && c != '"' && c != '\\';
  });
}

// With whole false, only the headers are judged and no logs are gathered.
IncomingMail ReadMail(std::string_view bytes, bool whole) {
  InitGMime();
  IncomingMail mail;
  mail.whole = whole;
  Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  Ref<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
  // Unparseable bytes leave every field empty but noAnswer.
  if (!message) {
    mail.noAnswer = "it is no mail message";
    return mail;
  }
  mail.from = FirstAddress(g_mime_message_get_from(message.get()));
  const std::string replyTo = FirstAddress(g_mime_message_get_reply_to(message.get()));
  // A mailing list's Reply-To is the list: the answer goes to the sender.
  const bool list = !Header(GMIME_OBJECT(message.get()), "List-Id").empty();
  // Reply-To is used only without List-Id and only when it is plain, e.g. Reply-To "list@x" with
  // List-Id answers the sender.
  mail.answerTo = !list && PlainAddress(replyTo) ? replyTo : mail.from;
  mail.subject = Text(g_mime_message_get_subject(message.get()));
  mail.messageId = Text(g_mime_message_get_message_id(message.get()));
  bool automatic = false;
  mail.noAnswer = NoAnswer(message.get(), mail.from, automatic);
  // answerTo can fail here only when it is from, and then NoAnswer has already given a reason.
  if (!PlainAddress(mail.answerTo)) mail.answerTo.clear();
  // Bulk mail is not automatic, so its logs are still read though it is not answered.
  if (whole && !automatic) Walker(mail).Walk(g_mime_message_get_mime_part(message.get()), 0);
  return mail;
}

// The answer is marked Auto-Submitted, which NoAnswer itself would refuse, so two such robots
// cannot answer each other forever.
std::string ComposeMail(const OutgoingMail& out) {
  InitGMime();
  Ref<GMimeMessage> message(g_mime_message_new(TRUE));
  g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, nullptr, out.from.c_str());
  g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_TO, nullptr, out.to.c_str());
  g_mime_message_set_subject(message.get(), out.subject.c_str(), "utf-8");
  if (!out.inReplyTo.empty()) {
    // inReplyTo is expected without angle brackets; they are added for both In-Reply-To and
    // References.
    const std::string id = "<" + out.inReplyTo + ">";
    g_mime_object_set_header(GMIME_OBJECT(message.get()), "In-Reply-To", id.c_str(), nullptr);
    g_mime_object_set_header(GMIME_OBJECT(message.get()), "References", id.c_str(), nullptr);
  }
  g_mime_object_set_header(GMIME_OBJECT(message.get()), "Auto-Submitted", "auto-replied", nullptr);
  GDateTime* now = g_date_time_new_now_utc();
  g_mime_message_set_date(message.get(), now);
  g_date_time_unref(now);
  // Without '@', npos + 1 wraps to 0 and the whole sender becomes the Message-Id domain.
  const std::string domain = out.from.substr(out.from.find('@') + 1);
  std::unique_ptr<char, Free> id(g_mime_utils_generate_message_id(domain.c_str()));
  g_mime_message_set_message_id(message.get(), id.get());
  Ref<GMimeTextPart> body(g_mime_text_part_new_with_subtype("plain"));
  g_mime_text_part_set_text(body.get(), out.text.c_str());
  // Quoted-printable keeps long lines and non-ASCII text intact over 7-bit transport.
  g_mime_part_set_content_encoding(GMIME_PART(body.get()), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
  g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(body.get()));
  std::unique_ptr<char, Free> text(g_mime_object_to_string(GMIME_OBJECT(message.get()), nullptr));
  return Text(text.get());
}

bool SendMail(const std::string& sendmail, const std::string& from, const std::string& message,
              std::string& error) {
  // The sender is checked because it becomes sendmail's -f argument.
  if (!PlainAddress(from)) {
    error = "the sender " + from + " is no plain address";
    return false;
  }
  // A sendmail that ends before it has read the message must not end the
  // robot: its pipe's end is an error to write to, not a signal.
  static std::once_flag ignorePipe;
  std::call_once(ignorePipe, [] { std::signal(SIGPIPE, SIG_IGN); });
  int pipeFds[2];
  // O_CLOEXEC closes both ends in sendmail after exec; the dup2 copy on stdin has no such flag and
  // stays, and sendmail sees end of input once the parent closes its write end.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    error = std::string("no pipe: ") + std::strerror(errno);
    return false;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    error = std::string("no process: ") + std::strerror(errno);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return false;
  }
  // The child does only dup2, execv and _exit. -i stops a lone "." line from ending the message,
  // -t takes recipients from the headers, and -f sets the envelope sender; exit status 127 reports
  // that execv failed.
  if (child == 0) {
    ::dup2(pipeFds[0], STDIN_FILENO);
    const char* argv[] = {sendmail.c_str(), "-i", "-t", "-f", from.c_str(), nullptr};
    ::execv(sendmail.c_str(), const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(pipeFds[0]);
  // Partial writes continue where they stopped and EINTR retries; with SIGPIPE ignored, a sendmail
  // that exits early shows up as a failed write.
  bool written = true;
  for (std::size_t at = 0; at < message.size();) {
    const ssize_t n = ::write(pipeFds[1], message.data() + at, message.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      written = false;
      break;
    }
    at += static_cast<std::size_t>(n);
  }
  ::close(pipeFds[1]);
  // The write end is closed before waiting, or sendmail would wait for more input and waitpid
  // would never return.
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A sendmail killed by a signal has no exit status and is reported as status -1.
  if (!written || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error =
        sendmail + (WIFEXITED(status) && WEXITSTATUS(status) == 127
                        ? " cannot be run"
                        : " did not take the message (status " +
                              std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
    return false;
  }
  return true;
}

}  // namespace kvaro::mail
