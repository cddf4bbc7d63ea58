/*
 * Runs the checker over the store's active logs in a worker thread, one run at a time, while pages
 * poll its progress. Start marks the shared CheckState as Running under mutex_ and launches Run.
 * Run writes the rulings file, reads each log that is within the line limit, and checks them, with
 * every callback going through Progress into the same state. It then writes the reports folder,
 * hands each entrant's report and review text to the store, and ends by setting Done or Failed.
 * State copies that state under the lock, and Wait and the destructor join the thread.
 */
#include "tools/robot/check_job.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "base/ascii.h"
#include "tools/checker/check_reports.h"
#include "tools/checker/check_run.h"
#include "tools/checker/output_folder.h"
#include "tools/checker/rulings.h"
#include "tools/program/file_safety.h"
#include "tools/robot/robot_time.h"

namespace kvaro::robot {

CheckJob::CheckJob(LogStore& store, const readers::CountryFile& countries, std::string resultsDir,
                   std::string scp)
    : store_(store),
      countries_(countries),
      resultsDir_(std::move(resultsDir)),
      scp_(std::move(scp)) {}

// Joins any run first: Run uses this object's members, and destroying a joinable std::thread calls
// std::terminate.
CheckJob::~CheckJob() { Wait(); }

void CheckJob::Wait() {
  // The thread is moved out under the lock and joined outside it, because Run takes mutex_ in
  // Progress and at its end; joining while holding the lock would deadlock.
  std::thread running;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running = std::move(thread_);
  }
  if (running.joinable()) running.join();
}

bool CheckJob::Start(const readers::CabrilloPeriod& period,
                     const std::optional<UtcMinute>& deadline, std::size_t maxQsoLines,
                     std::string& why) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only Start sets Running and only Run's last block clears it, so a second Start during a run is
  // refused here.
  if (state_.kind == CheckState::Kind::Running) {
    why = "a check is running already";
    return false;
  }
  // The state is no longer Running, so the previous Run has finished or is returning; it must be
  // joined before thread_ is assigned, or the assignment would call std::terminate.
  if (thread_.joinable()) thread_.join();  // the last run, ended
  // Clears the previous run's counts, text, log count and finish time.
  state_ = CheckState{};
  state_.kind = CheckState::Kind::Running;
  state_.stage = "reading";
  state_.started = NowUnix();
  // std::thread copies the arguments, so the caller's period and deadline need not outlive Start;
  // Run's first Progress waits for this lock to be released.
  thread_ = std::thread(&CheckJob::Run, this, period, deadline, maxQsoLines);
  return true;
}

CheckState CheckJob::State() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A copy, so the caller reads one consistent snapshot without holding the lock.
  return state_;
}

// Called from the worker thread, also through the checker's callback; the stage text is copied
// into the state's string.
void CheckJob::Progress(const char* stage, std::size_t done, std::size_t total) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.stage = stage;
  state_.done = done;
  state_.total = total;
}

std::string CheckJob::RulingsFile() const {
  // Keeps everything up to the last '/': "DATA/check" gives "DATA/rulings.csv". With no '/', npos
  // + 1 wraps to 0 and the result is plain "rulings.csv".
  return resultsDir_.substr(0, resultsDir_.find_last_of('/') + 1) + "rulings.csv";
}

namespace {

// A text as one field of a review line: no tab or line end in it.
std::string Field(std::string_view text) {
  std::string out(text);
  // Spaces replace tabs and line ends so that each QSO stays one line with a fixed number of
  // fields.
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

}  // namespace

// Precondition: log < c.logs.size(). verdicts[log][j] is read in step with qsos[j], one output
// line per QSO.
std::string ReviewText(const checker::Checked& c, std::size_t log) {
  std::string out;
  const readers::CabrilloQsos& qsos = c.logs[log].log.qsos;
  for (std::size_t j = 0; j < qsos.size(); ++j) {
    const checker::QsoLine q = qsos[j];
    const checker::Verdict& v = c.cross.verdicts[log][j];
    out += std::to_string(q.line()) + '\t' +
           checker::kStatusNames[static_cast<std::size_t>(v.status)] + '\t' +
           MinuteText(q.minute()) + '\t' + Field(q.band()) + '\t' + Field(q.call()) + '\t' +
           Field(checker::Describe(q)) + '\t';
    // A negative matchLog means no partner log. The else branch writes two tabs, leaving the
    // partner's three fields empty, so every line has eleven fields.
    if (v.matchLog >= 0) {
      const auto other = static_cast<std::size_t>(v.matchLog);
      out += Field(c.logs[other].log.callsign) + '\t' + std::to_string(v.matchLine) + '\t' +
             Field(checker::Describe(c.logs[other].log.qsos[v.matchQso]));
    } else {
      out += "\t\t";
    }
    out += '\t' + Field(v.corrected()) + '\t' + Field(v.expected()) + '\n';
  }
  return out;
}

void CheckJob::Run(readers::CabrilloPeriod period, std::optional<UtcMinute> deadline,
                   std::size_t maxQsoLines) {
  // Shared by the store calls; for calls that return a vector, a non-empty error is the only sign
  // of failure.
  std::string error;
  // Starts as Failed and becomes Done only after the last step of the try, so any throw leaves
  // Failed with e.what() as the text.
  CheckState::Kind kind = CheckState::Kind::Failed;
  std::string text;
  std::size_t count = 0;
  try {
    // The checker's own defaults and rules, for the contest's period.
    checker::CheckCommand command = checker::DefaultCheckCommand(resultsDir_, period);
    command.scpFile = scp_;
    command.deadline = deadline;

    // The committee's rulings, as the checker's file beside the results.
    const std::vector<QsoRuling> rulings = store_.Rulings(error);
    if (!error.empty()) throw std::runtime_error("the store: " + error);
    // The header uses CRLF line ends; each accepted ruling adds its line through RulingLine.
    std::string rulingsText = "callsign,time,band,call,status,reason\r\n";
    for (const QsoRuling& r : rulings) {
      checker::Ruling ruling;
      const std::optional<UtcMinute> minute = ParseMinuteText(r.minute);
      const auto status = std::find(checker::kStatusNames.begin(), checker::kStatusNames.end(),
                                    std::string_view(r.status));
      // A ruling whose minute does not parse, or whose status is not in kStatusNames, is skipped
      // without failing the run.
      if (!minute || status == checker::kStatusNames.end()) continue;
      ruling.callsign = r.callsign;
      ruling.minute = *minute;
      ruling.band = r.band;
      ruling.call = r.call;
      // The name's position is the enum value: the third name in kStatusNames gives Status 2.
      ruling.status = static_cast<checker::Status>(status - checker::kStatusNames.begin());
      ruling.reason = r.reason;
      rulingsText += checker::RulingLine(ruling);
    }
    command.rulingsFile = RulingsFile();
    // Replaced atomically, so a reader never sees a half-written rulings file.
    if (!program::ReplaceFileAtomically(command.rulingsFile, rulingsText, error))
      throw std::runtime_error(error);

    checker::CommitteeLists lists;
    std::vector<std::string> notes;
    if (!checker::LoadCommitteeFiles(command, lists, notes, error)) throw std::runtime_error(error);

    std::vector<StoredLog> active = store_.Active(error);
    if (!error.empty()) throw std::runtime_error("the store: " + error);
    // With no active logs the run fails with this text instead of writing empty results.
    if (active.empty()) throw std::runtime_error("no log has been received");
    // Counts every active log, including those the limit leaves out; it stays 0 if the run fails
    // earlier.
    count = active.size();
    std::vector<checker::Entrant> logs;
    std::map<std::string, std::int64_t> idOfName;  // the entrant's name in the check: its log
    for (std::size_t i = 0; i < active.size(); ++i) {
      Progress("reading", i, active.size());
      const std::string name =
          "log " + std::to_string(active[i].id) + " (" + active[i].facts.callsign + ")";
      // The stored line count is checked before the bytes are read, so an oversized log is never
      // loaded.
      if (static_cast<std::size_t>(active[i].facts.qsoLines) > maxQsoLines) {
        notes.push_back(name + " is left out: " + std::to_string(active[i].facts.qsoLines) +
                        " QSO lines, more than the limit of " + std::to_string(maxQsoLines));
        continue;
      }
      const std::optional<std::string> bytes = store_.Bytes(active[i].id, error);
      if (!bytes) throw std::runtime_error("the store: " + error);
      logs.push_back({name, readers::ReadCabrillo(*bytes, command.period)});
      // The name holds the log id, so two logs with one callsign stay apart; after the check,
      // checked.logs[i].file is looked up here to find the id again.
      idOfName[name] = active[i].id;
      // Keyed by the upper-cased callsign parsed from the log; with std::map's operator[], a later
      // log with the same callsign overwrites an earlier one's time.
      lists.received[Upper(logs.back().log.callsign)] = MinuteOfUnixSeconds(active[i].receivedUnix);
    }
    const std::unique_ptr<checker::OutputFolder> folder =
        checker::OutputFolder::Start(resultsDir_, error);
    if (!folder) throw std::runtime_error(error);
    const checker::Checked checked =
        checker::CheckLogs(std::move(logs), std::move(notes), command, lists, countries_,
                           [this](const char* stage, std::size_t done, std::size_t total) {
                             Progress(stage, done, total);
                           });
    Progress("writing", 0, 0);
    // Puts the folder in place when every file is written.
    if (!checker::WriteReports(*folder, checked, error)) throw std::runtime_error(error);
    // Every entrant's report, for the entrant to read once it is published.
    // And every log's lines as judged, for the committee's review.
    std::vector<EntrantReport> reports;
    std::vector<LogReview> reviews;
    for (std::size_t i = 0; i < checked.logs.size(); ++i) {
      const auto id = idOfName.find(checked.logs[i].file);
      // A checked entry with no id in the map, or with an empty callsign, gets neither a report
      // nor a review.
      if (id == idOfName.end() || checked.logs[i].log.callsign.empty()) continue;
      const std::string call = Upper(checked.logs[i].log.callsign);
      reports.push_back({call, id->second, checker::EntrantReport(checked, i)});
      reviews.push_back({id->second, call, ReviewText(checked, i)});
    }
    if (!store_.SetCheckReports(reports, reviews, error))
      throw std::runtime_error("the store: " + error);
    text = checker::SummaryParagraph(checked, resultsDir_);
    kind = CheckState::Kind::Done;
  } catch (const std::exception& e) {
    text = e.what();
  }
  // The only place that ends Running, on success or failure alike.
  std::lock_guard<std::mutex> lock(mutex_);
  state_.kind = kind;
  state_.text = text;
  state_.logs = count;
  state_.finished = NowUnix();
}

}  // namespace kvaro::robot
