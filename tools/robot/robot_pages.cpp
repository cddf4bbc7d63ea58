/*
 * Builds each page of the robot as one string of HTML, plus one JSON list of the received logs.
 * Every page opens with Start (entrants' navigation) or pages::PageStart with a committee
 * navigation, appends its body through an ostringstream and closes with kEnd. Small helpers format
 * the period, the deadline, counts, scores and hidden form fields. Lateness is decided only by
 * IsLate, which the receipt, the received list, its JSON and the committee table all call. Nothing
 * runs in the browser: each action is a plain form posting to a server path, and the committee's
 * forms carry the csrf token as a hidden field.
 */
#include "tools/robot/robot_pages.h"

#include <map>
#include <sstream>
#include <string_view>

#include "base/contest.h"
#include "tools/contest/deadline.h"
#include "tools/pages/html.h"
#include "tools/pages/json.h"
#include "tools/pages/page_frame.h"
#include "tools/readers/file_text.h"
#include "tools/robot/robot_time.h"

namespace kvaro::robot {
namespace {

using pages::HtmlEscaped;

// The title goes to PageStart as given and is escaped only for the h1. The navigation holds the
// entrants' four links, so committee pages build their own head instead of calling this.
std::string Start(const std::string& title) {
  return pages::PageStart({title}) + "<nav><a href=\"/\">Upload a log</a>" +
         "<a href=\"/received\">Logs received</a><a href=\"/results\">Results</a>" +
         "<a href=\"/report\">Your report</a></nav>\n<h1>" + HtmlEscaped(title) + "</h1>\n";
}

// Appended last by every page, after its own closing tags.
constexpr const char* kEnd = "</body></html>\n";

// An absent period reads "not set". Otherwise the first and last minute are joined, e.g. "<first>
// to <last> UTC". Callers escape the result.
std::string PeriodText(const ContestInfo& c) {
  if (!c.period) return "not set";
  return MinuteText(c.period->first) + " to " + MinuteText(c.period->last) + " UTC";
}

// An absent deadline reads "not set yet", which differs from PeriodText's wording for an absent
// period.
std::string DeadlineText(const ContestInfo& c) {
  return c.deadline ? MinuteText(*c.deadline) + " UTC" : "not set yet";
}

// "1 log", "2 logs".
std::string Count(std::size_t n, const char* one, const char* many) {
  // Only exactly 1 takes the singular, so 0 gives "0 logs".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// An absent score reads "none", so an unclaimed score is never shown as 0.
std::string Score(const std::optional<long long>& score) {
  return score ? std::to_string(*score) : "none";
}

// Only the value is escaped. The name is inserted as given, so callers pass fixed field names such
// as "csrf", "id" or "code".
std::string Hidden(const std::string& name, const std::string& value) {
  return "<input type=\"hidden\" name=\"" + name + "\" value=\"" + HtmlEscaped(value) + "\">";
}

}  // namespace

// A contest without a deadline makes no log late. Otherwise the received second is turned into its
// UTC minute and compared with the deadline's minute by contest::CameLate.
bool IsLate(const ContestInfo& contest, std::int64_t receivedUnix) {
  return contest.deadline &&
         contest::CameLate(MinuteOfUnixSeconds(receivedUnix), *contest.deadline);
}

// The form posts multipart data to /upload with a file field, a paste field and an optional
// receipt code. The code decides between replacing a log and keeping the new one aside, as the
// page's own text tells the entrant.
std::string UploadPage(const ContestInfo& contest) {
  std::ostringstream h;
  h << Start(std::string(kContestName) + ": upload your log");
  // Without a deadline, a sentence saying it is not set yet replaces the "Logs are due by"
  // sentence.
  h << "<p>Contest period: <b>" << HtmlEscaped(PeriodText(contest)) << "</b>. "
    << (contest.deadline ? "Logs are due by <b>" + HtmlEscaped(DeadlineText(contest)) + "</b>."
                         : std::string("The committee has not set the deadline yet."))
    << "</p>\n"
    << "<p>Send your log as a Cabrillo file (it begins with <code>START-OF-LOG:</code>). It is "
       "read at once: a log with errors is refused with each error and its line, and nothing "
       "is kept; a log without errors gets a receipt. Keep the receipt code: with it you can "
       "replace the log by sending a new one, and read your log check report once the "
       "results are published.</p>\n"
    << "<form method=\"post\" action=\"/upload\" enctype=\"multipart/form-data\">\n"
    << "<fieldset><legend>Your Cabrillo log</legend>"
    << "<p><label for=\"log\">File:</label> <input type=\"file\" id=\"log\" name=\"log\" "
       "accept=\".log,.cbr,.txt,text/plain\"></p>\n"
    << "<p><label for=\"paste\">or paste it here:</label><br><textarea id=\"paste\" "
       "name=\"paste\" rows=\"10\" spellcheck=\"false\"></textarea></p></fieldset>\n"
    << "<fieldset><legend>Replacing a log you sent before?</legend>"
    << "<p><label for=\"code\">Receipt code of that log:</label> <input id=\"code\" name=\"code\" "
       "size=\"34\" autocomplete=\"off\"></p>"
    << "<p>Without it a new log for the same callsign is kept aside for the committee, and "
       "your earlier log stays in the list.</p></fieldset>\n"
    << "<p><button type=\"submit\" id=\"send\">Send the log</button></p>\n</form>\n"
    << kEnd;
  return h.str();
}

// The page shows the outcome, a late note if needed, the stored facts, the receipt code and the
// warnings, in that order. The code is taken from the Receipt, not from the StoredLog.
std::string ReceiptPage(const ContestInfo& contest, const Receipt& r) {
  const StoredLog& log = r.log;
  std::ostringstream h;
  h << Start("Log received: " + log.facts.callsign);
  // One paragraph per outcome, all carrying id "outcome". KeptAside uses class "note" instead of
  // "good", because that log does not count.
  switch (r.outcome) {
    case Outcome::New:
      h << "<p class=\"good\" id=\"outcome\">Your log is stored and listed as received.</p>\n";
      break;
    case Outcome::Replacing:
      h << "<p class=\"good\" id=\"outcome\">Your log is stored and replaces the one you sent "
           "before, whose receipt code you gave.</p>\n";
      break;
    case Outcome::KeptAside:
      h << "<p class=\"note\" id=\"outcome\">This callsign has a log already, and its receipt "
           "code was not given (or was not that log's): this log is stored but kept aside for "
           "the committee, and the earlier log stays the one that counts. To replace it "
           "yourself, send the log again with the earlier log's receipt code.</p>\n";
      break;
  }
  // The same IsLate test as the received list, so a log marked late here also shows late there.
  if (IsLate(contest, log.receivedUnix))
    h << "<p class=\"note\" id=\"late\">The log came in after the deadline ("
      << HtmlEscaped(DeadlineText(contest)) << ") and is marked late.</p>\n";
  h << "<dl id=\"receipt\">"
    << "<dt>Log id</dt><dd id=\"log-id\">" << log.id << "</dd>"
    << "<dt>Callsign</dt><dd id=\"callsign\">" << HtmlEscaped(log.facts.callsign) << "</dd>"
    << "<dt>Category</dt><dd id=\"category\">"
    << HtmlEscaped(log.facts.category.empty() ? "(none given)" : log.facts.category) << "</dd>"
    << "<dt>QSO lines read</dt><dd id=\"qso-lines\">" << log.facts.qsoLines << "</dd>"
    << "<dt>Claimed score (header)</dt><dd id=\"claimed-header\">" << Score(log.facts.claimedHeader)
    << "</dd>"
    << "<dt>Claimed score (recomputed)</dt><dd id=\"claimed-recomputed\">"
    << Score(log.facts.claimedRecomputed);
  // The note is added only when both scores are present and they differ. For example, 1200 from
  // the header and 1150 recomputed adds it, while a missing header score does not.
  if (log.facts.claimedHeader && log.facts.claimedRecomputed &&
      *log.facts.claimedHeader != *log.facts.claimedRecomputed)
    h << " (differs from the header's; the check scores the log itself)";
  // The SHA-256 and the UTC text are inserted without escaping; only the receipt code among these
  // values is escaped.
  h << "</dd><dt>Received (UTC)</dt><dd id=\"received\">" << UtcText(log.receivedUnix) << "</dd>"
    << "<dt>SHA-256 of the file</dt><dd class=\"code\" id=\"sha256\">" << log.sha256 << "</dd>"
    << "<dt>Receipt code</dt><dd class=\"code\" id=\"code\"><b>" << HtmlEscaped(r.code)
    << "</b></dd></dl>\n"
    << "<p>Keep the receipt code: it is shown only now, and it is what lets you replace this "
       "log and, once the results are published, open your log check report "
       "(<a href=\"/report\">Your report</a>).</p>\n";
  h << "<h2>Warnings</h2>\n";
  // An empty warning list still gets the heading and "None.", so the element with id "warnings" is
  // always present.
  if (log.facts.warnings.empty()) {
    h << "<p id=\"warnings\">None.</p>\n";
  } else {
    h << "<ul id=\"warnings\">";
    for (const std::string& w : log.facts.warnings)
      h << "<li><code>" << HtmlEscaped(w) << "</code></li>";
    h << "</ul>\n";
  }
  h << kEnd;
  return h.str();
}

// The reason is always shown. The ordered list of errors appears only when there is at least one
// error.
std::string RefusalPage(const Refusal& refusal) {
  std::ostringstream h;
  h << Start("Log not accepted");
  h << "<p class=\"bad\" id=\"reason\">" << HtmlEscaped(refusal.reason) << "</p>\n";
  if (!refusal.errors.empty()) {
    h << "<ol id=\"errors\">";
    for (const std::string& e : refusal.errors)
      h << "<li><code>" << HtmlEscaped(e) << "</code></li>";
    h << "</ol>\n";
  }
  h << "<p><a href=\"/\">Send a log</a></p>\n" << kEnd;
  return h.str();
}

// Same layout as NoticePage, but marked as an error: class "bad" and id "reason".
std::string MessagePage(const std::string& title, const std::string& text) {
  return Start(title) + "<p class=\"bad\" id=\"reason\">" + HtmlEscaped(text) + "</p>\n" + kEnd;
}

// Id "notice" and no class, so it is styled as plain text rather than an error.
std::string NoticePage(const std::string& title, const std::string& text) {
  return Start(title) + "<p id=\"notice\">" + HtmlEscaped(text) + "</p>\n" + kEnd;
}

// Before publication the page returns early with only the notice and kEnd, so no code can be
// submitted. After publication a non-empty message, such as a code that opened nothing, is shown
// above the form.
std::string ReportFormPage(bool published, const std::string& message) {
  std::ostringstream h;
  h << Start("Your log check report");
  if (!published) {
    h << "<p id=\"notice\">The results have not been published yet. Once the committee "
         "publishes them, your log check report opens here with your log's receipt "
         "code.</p>\n"
      << kEnd;
    return h.str();
  }
  if (!message.empty()) h << "<p class=\"bad\" id=\"reason\">" << HtmlEscaped(message) << "</p>\n";
  h << "<p>The committee's check of your log: per band the QSOs, points and multipliers you "
       "claimed and those that stood, each QSO removed and why, the committee's rulings, and "
       "the QSOs others lost through your log. Only the receipt code of your log opens it.</p>\n"
    << "<form method=\"post\" action=\"/report\"><p><label for=\"code\">Receipt code of your "
       "log:</label> <input id=\"code\" name=\"code\" size=\"34\" autocomplete=\"off\"> "
       "<button type=\"submit\" id=\"open\">Open the report</button></p></form>\n"
    << kEnd;
  return h.str();
}

// The receipt code goes back to the server as a hidden field of a POST to /report.txt, so the
// download asks for the report again with the same code instead of a link holding it.
std::string EntrantReportPage(const EntrantReport& report, const std::string& code) {
  std::ostringstream h;
  h << Start("Log check report: " + report.callsign);
  h << "<form method=\"post\" action=\"/report.txt\">" << Hidden("code", code)
    << "<p><button type=\"submit\" id=\"download\">Download it as a text file</button> "
       "(the same report)</p></form>\n"
    << "<pre id=\"report\">" << HtmlEscaped(report.text) << "</pre>\n"
    << kEnd;
  return h.str();
}

// The count reads "No log has been received yet" for an empty list and Count's text otherwise. The
// Late cell stays empty for logs in time.
std::string ReceivedPage(const ContestInfo& contest, const std::vector<StoredLog>& active) {
  std::ostringstream h;
  h << Start(std::string(kContestName) + ": logs received");
  h << "<p>"
    << (active.empty() ? "No log has been received yet" : Count(active.size(), "log", "logs"))
    << ". Deadline: " << HtmlEscaped(DeadlineText(contest))
    << ". Also as <a href=\"/received.json\">JSON</a>.</p>\n"
    << "<table id=\"received\"><thead><tr><th>Callsign</th><th>Category</th><th>QSO lines</th>"
       "<th>Received (UTC)</th><th>Late</th></tr></thead><tbody>\n";
  for (const StoredLog& log : active) {
    h << "<tr><td>" << HtmlEscaped(log.facts.callsign) << "</td><td>"
      << HtmlEscaped(log.facts.category) << "</td><td class=\"n\">" << log.facts.qsoLines
      << "</td><td>" << UtcText(log.receivedUnix) << "</td><td>"
      << (IsLate(contest, log.receivedUnix) ? "late" : "") << "</td></tr>\n";
  }
  h << "</tbody></table>\n" << kEnd;
  return h.str();
}

// One object per active log, in the order given. "received" uses IsoText, not the page's UTC text,
// and "late" is a boolean from IsLate. An empty vector gives an empty JSON list.
std::string ReceivedJson(const ContestInfo& contest, const std::vector<StoredLog>& active) {
  std::vector<pages::Json> logs;
  for (const StoredLog& log : active) {
    logs.push_back({{"callsign", pages::JsonText(log.facts.callsign)},
                    {"category", pages::JsonText(log.facts.category)},
                    {"qso_lines", log.facts.qsoLines},
                    {"received", IsoText(log.receivedUnix)},
                    {"late", IsLate(contest, log.receivedUnix)}});
  }
  return pages::JsonList(logs);
}

// The csrf token is sent back as a hidden field with the name and password. A non-empty message,
// such as a failed login, is shown above the form.
std::string LoginPage(const std::string& csrf, const std::string& message) {
  std::ostringstream h;
  h << Start("Committee: log in");
  if (!message.empty()) h << "<p class=\"bad\" id=\"reason\">" << HtmlEscaped(message) << "</p>\n";
  h << "<form method=\"post\" action=\"/admin/login\">" << Hidden("csrf", csrf)
    << "<p><label for=\"name\">Name:</label> <input id=\"name\" name=\"name\" "
       "autocomplete=\"username\"></p>"
    << "<p><label for=\"password\">Password:</label> <input type=\"password\" id=\"password\" "
       "name=\"password\" autocomplete=\"current-password\"></p>"
    << "<p><button type=\"submit\" id=\"login\">Log in</button></p></form>\n"
    << kEnd;
  return h.str();
}

// The committee page lists, in order, the login line, the contest deadline form, the check state,
// the limits, the optional backups, and the table of every stored log with its decision form.
std::string AdminPage(const AdminView& v) {
  std::ostringstream h;
  // Builds a one-button inline POST form carrying the csrf token. The optional fields are raw HTML
  // inserted as given; the label is escaped.
  const auto action = [&](const std::string& path, const std::string& label, const std::string& id,
                          const std::string& fields = "") {
    return "<form class=\"inline\" method=\"post\" action=\"" + path + "\">" +
           Hidden("csrf", v.csrf) + fields + "<button type=\"submit\" id=\"" + id + "\">" +
           HtmlEscaped(label) + "</button></form>";
  };
  // While a check runs, "Run the check" is left out, so a second check cannot be started from this
  // page.
  const bool running = v.check.kind == CheckState::Kind::Running;
  h << pages::PageStart({"Committee"});
  h << "<nav><a href=\"/admin\">Committee</a><a href=\"/received\">Logs received</a>"
       "<a href=\"/results\">Published results</a></nav>\n<h1>Committee</h1>\n"
    << "<p>Logged in as <b>" << HtmlEscaped(v.member) << "</b>. "
    << action("/admin/logout", "Log out", "logout") << "</p>\n";
  if (!v.message.empty())
    h << "<p class=\"note\" id=\"message\">" << HtmlEscaped(v.message) << "</p>\n";

  // The deadline input is prefilled with the current deadline in MinuteText form, so submitting it
  // unchanged sets the same deadline.
  h << "<h2>Contest</h2>\n<p>Period: " << HtmlEscaped(PeriodText(v.contest))
    << ". Deadline: <b id=\"deadline\">" << HtmlEscaped(DeadlineText(v.contest)) << "</b></p>\n"
    << "<form method=\"post\" action=\"/admin/deadline\">" << Hidden("csrf", v.csrf)
    << "<label for=\"new-deadline\">New deadline (YYYY-MM-DD HHMM, UTC; empty for none):</label> "
    << "<input id=\"new-deadline\" name=\"deadline\" size=\"16\" value=\""
    << (v.contest.deadline ? MinuteText(*v.contest.deadline) : std::string()) << "\"> "
    << "<button type=\"submit\" id=\"set-deadline\">Set</button></form>\n";

  h << "<h2>Check and results</h2>\n<p id=\"check-state\">";
  // Exactly one sentence per check state inside the "check-state" paragraph.
  switch (v.check.kind) {
    case CheckState::Kind::Never:
      h << "No check has run since the robot started.";
      break;
    case CheckState::Kind::Running:
      h << "Running: " << HtmlEscaped(v.check.stage);
      // A total of 0 leaves out the "done of total" progress. For example, a stage with done 3 and
      // total 10 shows " 3 of 10".
      if (v.check.total) h << " " << v.check.done << " of " << v.check.total;
      h << " (started " << UtcText(v.check.started) << " UTC). <a href=\"/admin\">Refresh</a>";
      break;
    case CheckState::Kind::Done:
      h << "Done at " << UtcText(v.check.finished) << " UTC, " << Count(v.check.logs, "log", "logs")
        << ". "
        << "<a href=\"/admin/results\" id=\"draft\">The checked results</a>, "
        << "<a href=\"/admin/changes\" id=\"changes\">what they change against the results "
           "published</a>";
      break;
    case CheckState::Kind::Failed:
      h << "The check failed: " << HtmlEscaped(v.check.text);
      break;
  }
  h << "</p>\n";
  // Only a finished check shows its summary text. A failed check's text already appears in the
  // sentence above.
  if (v.check.kind == CheckState::Kind::Done)
    h << "<pre id=\"check-summary\">" << HtmlEscaped(v.check.text) << "</pre>\n";
  h << "<p>" << (running ? "" : action("/admin/check", "Run the check", "run-check"));
  // Publish is offered only after a check that finished. It sits beside "Run the check", which is
  // also shown then because the check is not running.
  if (v.check.kind == CheckState::Kind::Done)
    h << " " << action("/admin/publish", "Publish these results", "publish");
  h << "</p>\n<p>Published: <span id=\"published\">"
    << (v.published ? UtcText(*v.published) + " UTC" : std::string("not yet")) << "</span></p>\n";

  // A stored-byte limit of 0 or less reads "no limit". The versions-per-callsign and
  // versions-per-address values are shown raw, and the page states that 0 means no limit.
  h << "<h2>Limits</h2>\n<form method=\"post\" action=\"/admin/limits\">" << Hidden("csrf", v.csrf)
    << "<label for=\"max-qso-lines\">The QSO lines a log may hold:</label> "
    << "<input id=\"max-qso-lines\" name=\"max_qso_lines\" size=\"9\" value=\"" << v.maxQsoLines
    << "\"> <button type=\"submit\" id=\"set-limits\">Set</button></form>\n"
    << "<p>A larger log is refused on upload and left out of the check. Stored: <span "
       "id=\"stored\">"
    << readers::SizeText(static_cast<std::size_t>(v.storedBytes)) << "</span> of "
    << (v.limits.storedBytes > 0 ? readers::SizeText(static_cast<std::size_t>(v.limits.storedBytes))
                                 : std::string("no limit"))
    << "; versions kept of one callsign: " << v.limits.versionsPerCallsign
    << ", from one address: " << v.limits.versionsPerAddress << " (0: no limit).</p>\n";
  // The backup line appears only when a backup folder was given. lastBackup falls back to "none
  // since the robot started".
  if (v.backups) {
    h << "<p>Backups: <span id=\"last-backup\">"
      << HtmlEscaped(v.lastBackup.value_or("none since the robot started")) << "</span> "
      << action("/admin/backup", "Back up now", "backup") << "</p>\n";
  }

  // Counts logs with a non-empty review text. This count and the row class "review" use the same
  // test.
  std::size_t review = 0;
  for (const StoredLog& log : v.logs) review += log.review.empty() ? 0 : 1;
  h << "<h2>Logs</h2>\n<p><a href=\"/admin/logs.zip\" id=\"download\">Download the active logs "
       "(ZIP)</a>";
  if (review > 0)
    h << " &middot; <b class=\"bad\" id=\"review-count\">" << review
      << (review == 1 ? " log awaits" : " logs await") << " your look</b>";
  h << "</p>\n<p>Accept makes a log the active one of its callsign (or keeps an active log "
       "marked for review); reject keeps it stored but unused; delete drops its bytes. Each "
       "goes into the log's history with the reason given.</p>\n"
    << "<table id=\"logs\"><thead><tr><th>Id</th><th>Callsign</th><th>Category</th>"
       "<th>QSO lines</th><th>Received (UTC)</th><th>From</th><th>State</th><th>SHA-256</th>"
       "<th>Decision</th></tr></thead><tbody>\n";
  // One row per stored version, in the order of v.logs. Ids are built once as text for links,
  // element ids and hidden fields.
  for (const StoredLog& log : v.logs) {
    const std::string id = std::to_string(log.id);
    // A deleted log gets no link on its id and an empty Decision cell, because its bytes are gone.
    const bool deleted = log.state == LogState::Deleted;
    h << "<tr id=\"log-" << id << "\"" << (log.review.empty() ? "" : " class=\"review\"") << "><td>"
      << (deleted ? id : "<a href=\"/admin/log?id=" + id + "\">" + id + "</a>") << "</td><td>"
      << HtmlEscaped(log.facts.callsign) << "</td><td>" << HtmlEscaped(log.facts.category)
      << "</td><td class=\"n\">" << log.facts.qsoLines << "</td><td>" << UtcText(log.receivedUnix)
      << (IsLate(v.contest, log.receivedUnix) ? " late" : "") << "</td><td>"
      << HtmlEscaped(log.address) << "</td><td>" << StateName(log.state);
    if (!log.review.empty())
      h << "<br><b class=\"bad\" id=\"review-" << id
        << "\">for review</b>: " << HtmlEscaped(log.review);
    if (!log.note.empty()) h << "<br><span class=\"note\">" << HtmlEscaped(log.note) << "</span>";
    h << " <a href=\"/admin/history?id=" << id << "\">history</a>";
    // Only the active log of a callsign gets the review link.
    if (log.state == LogState::Active)
      h << " <a href=\"/admin/review?id=" << id << "\" id=\"verdicts-" << id << "\">review</a>";
    // Shows the first 16 characters of the SHA-256; a shorter string is shown whole.
    h << "</td><td class=\"code\">" << log.sha256.substr(0, 16) << "&hellip;</td><td>";
    if (!deleted) {
      // Accept is offered for any log that is not active, or as "Keep" for an active log marked
      // for review. An active log without review has nothing to accept.
      const bool canAccept = log.state != LogState::Active || !log.review.empty();
      // One form holds all three buttons and a shared reason field. Its own action is reject, and
      // the Accept and Delete buttons override it with formaction, so whichever button is pressed
      // sends the same id, csrf and reason.
      h << "<form class=\"inline\" method=\"post\" action=\"/admin/reject\">"
        << Hidden("csrf", v.csrf) << Hidden("id", id) << "<input name=\"reason\" id=\"reason-" << id
        << "\" size=\"14\" maxlength=\"500\" placeholder=\"reason\" aria-label=\"reason\"> ";
      if (canAccept)
        h << "<button type=\"submit\" formaction=\"/admin/accept\" id=\"accept-" << id << "\">"
          << (log.state == LogState::Active ? "Keep" : "Accept") << "</button> ";
      // A rejected log gets no Reject button but can still be accepted or deleted.
      if (log.state != LogState::Rejected)
        h << "<button type=\"submit\" id=\"reject-" << id << "\">Reject</button> ";
      h << "<button type=\"submit\" formaction=\"/admin/delete\" id=\"delete-" << id
        << "\">Delete</button></form>";
    }
    h << "</td></tr>\n";
  }
  h << "</tbody></table>\n" << kEnd;
  return h.str();
}

// The review text is read as lines of tab-separated fields. The string_views point into
// v.review.text, so rows and counts stay valid only while v lives.
std::string ReviewPage(const ReviewView& v) {
  // The review's lines, each split into its fields.
  std::vector<std::vector<std::string_view>> rows;
  // Counts lines per status (field 1) over every line, before the filter, so each filter link
  // shows its full total.
  std::map<std::string_view, std::size_t> counts;
  // Each pass takes one line up to its newline. A last line without a newline is taken whole and
  // ends the loop, so "a\nb" gives the lines "a" and "b".
  for (std::string_view text = v.review.text; !text.empty();) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
      const std::size_t tab = line.find('\t', at);
      // Without a further tab the field runs to the end of the line. For example, "7\tgood" gives
      // "7" and "good", and an empty line gives one empty field.
      fields.push_back(line.substr(at, tab == std::string_view::npos ? line.npos : tab - at));
      if (tab == std::string_view::npos) break;
      at = tab + 1;
    }
    // Lines with fewer than 11 fields are dropped before counting. Field 0 is the line number, 1
    // the status, 2 to 4 the minute, band and call used to find a ruling, 5 the QSO, 6 to 8 the
    // partner's part, 9 the sent value and 10 the expected value.
    if (fields.size() < 11) continue;
    ++counts[fields[1]];
    if (v.filter.empty() || fields[1] == v.filter) rows.push_back(std::move(fields));
  }
  // A linear search returning the first ruling whose minute, band and call equal fields 2 to 4, or
  // nullptr when none matches.
  const auto rulingOf = [&v](const std::vector<std::string_view>& f) -> const QsoRuling* {
    for (const QsoRuling& r : v.rulings)
      if (r.minute == f[2] && r.band == f[3] && r.call == f[4]) return &r;
    return nullptr;
  };
  // The page's own address, reused by every filter link.
  const std::string self = "/admin/review?id=" + std::to_string(v.log.id);
  std::ostringstream h;
  h << pages::PageStart({"Review of " + v.log.facts.callsign})
    << "<nav><a href=\"/admin\">Committee</a><a href=\"/admin/history?id=" << v.log.id
    << "\">History</a></nav>\n<h1>Review of " << HtmlEscaped(v.log.facts.callsign) << " (log "
    << v.log.id << ")</h1>\n";
  if (!v.message.empty())
    h << "<p class=\"good\" id=\"message\">" << HtmlEscaped(v.message) << "</p>\n";
  h << "<p id=\"filters\">Show: <a href=\"" << self << "\">every line</a>";
  // Links follow the order of v.statuses and skip statuses with no line. A status that appears
  // only in the text gets no link, though its lines show under "every line".
  for (const std::string& status : v.statuses) {
    const auto n = counts.find(status);
    if (n == counts.end()) continue;
    // The ampersand is written as &amp; inside the attribute. The status is escaped both in the
    // link and in its text.
    h << " <a href=\"" << self << "&amp;status=" << HtmlEscaped(status) << "\">"
      << HtmlEscaped(status) << " (" << n->second << ")</a>";
  }
  // The current filter goes back as "status_filter", and the csrf token and log id go back as
  // hidden fields.
  h << "</p>\n<form method=\"post\" action=\"/admin/rule\" id=\"rule\"><fieldset><legend>Rule on a "
       "QSO</legend>"
    << Hidden("csrf", v.csrf) << Hidden("id", std::to_string(v.log.id))
    << Hidden("status_filter", v.filter)
    << "<label for=\"line\">Line</label> <input id=\"line\" name=\"line\" size=\"6\" "
       "inputmode=\"numeric\"> <label for=\"ruling\">is</label> <select id=\"ruling\" "
       "name=\"ruling\">";
  for (const std::string& status : v.statuses)
    h << "<option>" << HtmlEscaped(status) << "</option>";
  // The empty value is the choice that takes a ruling back.
  h << "<option value=\"\">(as the check judges it: take the ruling back)</option></select> "
       "<label for=\"reason\">because</label> <input id=\"reason\" name=\"reason\" size=\"40\" "
       "maxlength=\"500\"> <button type=\"submit\" id=\"rule-button\">Rule</button>"
       "<p>The next check applies it; the entrant's report shows it with its reason.</p>"
       "</fieldset></form>\n"
    << "<div class=\"wrap\"><table id=\"review\"><thead><tr><th class=\"n\">Line</th><th>QSO</th>"
       "<th>Verdict</th><th>The partner's line</th><th>Detail</th><th>Ruling</th></tr></thead>"
       "<tbody>\n";
  for (const auto& f : rows) {
    // The verdict cell gets class "yes" only for the status "good"; any other status gets "dupe".
    h << "<tr id=\"line-" << HtmlEscaped(f[0]) << "\"><td class=\"n\">" << HtmlEscaped(f[0])
      << "</td><td>" << HtmlEscaped(f[5]) << "</td><td class=\""
      << (f[1] == "good" ? "yes" : "dupe") << "\">" << HtmlEscaped(f[1]) << "</td><td>";
    // The partner cell is filled only when field 6 is non-empty. It then reads "<f6> line <f7>:
    // <f8>".
    if (!f[6].empty())
      h << HtmlEscaped(f[6]) << " line " << HtmlEscaped(f[7]) << ": " << HtmlEscaped(f[8]);
    h << "</td><td>";
    // The sent and expected values each appear only when present.
    if (!f[9].empty()) h << "sent " << HtmlEscaped(f[9]) << " ";
    if (!f[10].empty()) h << "expected " << HtmlEscaped(f[10]);
    h << "</td><td>";
    // A matched ruling shows its status, its reason and who made it.
    if (const QsoRuling* r = rulingOf(f))
      h << "<b>" << HtmlEscaped(r->status) << "</b>: " << HtmlEscaped(r->reason) << " ("
        << HtmlEscaped(r->who) << ")";
    h << "</td></tr>\n";
  }
  h << "</tbody></table></div>\n" << kEnd;
  return h.str();
}

// The summary names one of three cases. With nothing published, it says every entrant is new even
// if the list of changes is empty.
std::string ChangesPage(bool published, const std::vector<checker::StandingChange>& changes) {
  std::ostringstream h;
  h << pages::PageStart({"Changes since the publication"})
    << "<nav><a href=\"/admin\">Committee</a><a href=\"/admin/results\">The checked "
       "results</a></nav>\n<h1>What the last check changes</h1>\n<p id=\"summary\">";
  if (!published)
    h << "Nothing has been published yet: every entrant is new.";
  else if (changes.empty())
    h << "No place or score moved since the results were published.";
  else
    h << Count(changes.size(), "entrant differs", "entrants differ")
      << " from the results published.";
  h << "</p>\n";
  if (!changes.empty()) {
    h << "<table id=\"changes\"><thead><tr><th>Callsign</th><th>Category</th>"
         "<th class=\"n\">Place published</th><th class=\"n\">Place now</th>"
         "<th class=\"n\">Score published</th><th class=\"n\">Score now</th></tr></thead><tbody>\n";
    for (const checker::StandingChange& c : changes) {
      // The category shows the current one when both are equal or the earlier one is empty, and
      // the earlier one when the current one is empty. Otherwise it shows both, so "SO" then "MO"
      // gives "SO → MO".
      const std::string category =
          c.categoryBefore == c.categoryNow || c.categoryBefore.empty() ? c.categoryNow
          : c.categoryNow.empty()                                       ? c.categoryBefore
                                  : c.categoryBefore + " \u2192 " + c.categoryNow;
      // An entrant with an earlier score but no earlier place shows "-" as the place published.
      // With both empty, the cell stays empty.
      h << "<tr><td>" << HtmlEscaped(c.callsign) << "</td><td>" << HtmlEscaped(category)
        << "</td><td class=\"n\">"
        << HtmlEscaped(c.placeBefore.empty() && !c.scoreBefore.empty() ? "-" : c.placeBefore)
        << "</td><td class=\"n\">" << HtmlEscaped(c.placeNow) << "</td><td class=\"n\">"
        << HtmlEscaped(c.scoreBefore) << "</td><td class=\"n\">" << HtmlEscaped(c.scoreNow)
        << "</td></tr>\n";
    }
    h << "</tbody></table>\n";
  }
  h << kEnd;
  return h.str();
}

// Shows the log's current state, its size and its SHA-256, then one table row per event in the
// order given.
std::string HistoryPage(const StoredLog& log, const std::vector<LogEvent>& events) {
  std::ostringstream h;
  h << pages::PageStart({"Log " + std::to_string(log.id)})
    << "<nav><a href=\"/admin\">Committee</a></nav>\n<h1>Log " << log.id << " of "
    << HtmlEscaped(log.facts.callsign) << "</h1>\n<p>Now " << StateName(log.state) << ". "
    << readers::SizeText(static_cast<std::size_t>(log.bytes)) << ", SHA-256 <code>" << log.sha256
    << "</code>.</p>\n<table id=\"history\"><thead><tr><th>When (UTC)</th><th>Who</th>"
       "<th>What</th><th>Why</th></tr></thead><tbody>\n";
  for (const LogEvent& e : events)
    h << "<tr><td>" << UtcText(e.atUnix) << "</td><td>" << HtmlEscaped(e.who) << "</td><td>"
      << HtmlEscaped(e.action) << "</td><td>" << HtmlEscaped(e.reason) << "</td></tr>\n";
  h << "</tbody></table>\n" << kEnd;
  return h.str();
}

}  // namespace kvaro::robot
