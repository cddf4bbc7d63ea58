// The robot's pages: the upload form, the receipt or the refusal, the logs
// received (HTML and JSON), and the committee's pages. Every text from a log
// or a request is escaped; the pages hold no script at all, so that the
// Content-Security-Policy can forbid every script.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/checker/check_reports.h"
#include "tools/readers/cabrillo_reader.h"
#include "tools/robot/check_job.h"
#include "tools/robot/log_store.h"
#include "tools/robot/submission.h"

namespace kvaro::robot {

struct ContestInfo {
  std::optional<readers::CabrilloPeriod> period;
  std::optional<UtcMinute> deadline;  // the deadline's last minute
};

// Whether a log received at that second is late.
bool IsLate(const ContestInfo& contest, std::int64_t receivedUnix);

std::string UploadPage(const ContestInfo& contest);
std::string ReceiptPage(const ContestInfo& contest, const Receipt& receipt);
std::string RefusalPage(const Refusal& refusal);
// A page of one sentence: errors that are no refusal of a log.
std::string MessagePage(const std::string& title, const std::string& text);
// A page of one sentence that is no error.
std::string NoticePage(const std::string& title, const std::string& text);
// The form that asks an entrant for the receipt code (or says that nothing
// is published yet), with the message of a code that opened nothing; the
// entrant's report, with its download.
std::string ReportFormPage(bool published, const std::string& message);
std::string EntrantReportPage(const EntrantReport& report, const std::string& code);
std::string ReceivedPage(const ContestInfo& contest, const std::vector<StoredLog>& active);
std::string ReceivedJson(const ContestInfo& contest, const std::vector<StoredLog>& active);

std::string LoginPage(const std::string& csrf, const std::string& message);
struct AdminView {
  std::string member, csrf;
  ContestInfo contest;
  std::vector<StoredLog> logs;  // every version, newest first
  CheckState check;
  std::optional<std::int64_t> published;  // when the results were published
  std::string message;                    // of the last action, if any
  StoreLimits limits;
  std::int64_t storedBytes = 0;
  std::size_t maxQsoLines = 0;
  bool backups = false;                   // whether the robot was given a backup folder
  std::optional<std::string> lastBackup;  // since it started
};
std::string AdminPage(const AdminView& view);
// The review of one log: its QSO lines as the last check judged them (all,
// or those of one status), beside each the partner's line that decided it
// and the committee's ruling, with the form that rules on a QSO.
struct ReviewView {
  std::string csrf;
  StoredLog log;
  LogReview review;
  std::vector<QsoRuling> rulings;     // of this log's callsign
  std::vector<std::string> statuses;  // the checker's, in its order
  std::string filter;                 // a status; empty: every line
  std::string message;
};
std::string ReviewPage(const ReviewView& view);
// The last check against the results published (`published`: whether any
// were): the entrants whose place or score moved, or who are new or gone.
std::string ChangesPage(bool published, const std::vector<checker::StandingChange>& changes);
// A log's history: each upload and decision, who made it and why.
std::string HistoryPage(const StoredLog& log, const std::vector<LogEvent>& events);

}  // namespace kvaro::robot
