// An upload: the form read, the log read and scored, the limits asked, the
// log stored in one transaction, and only then the receipt.
#include <cstdio>
#include <utility>
#include <variant>

#include "base/ascii.h"
#include "tools/pages/json.h"
#include "tools/readers/file_text.h"
#include "tools/readers/text.h"
#include "tools/robot/robot_handlers.h"
#include "tools/robot/robot_time.h"

namespace kvaro::robot {
namespace {

// Bounds on what the form may carry: a file name over 255 bytes or a receipt code over 64 is
// refused before anything is read.
constexpr std::size_t kMaxNameBytes = 255, kMaxCodeBytes = 64;

// A file name as a browser sends it: no folders, no control characters.
bool PlainFileName(std::string_view name) {
  // "." and ".." are refused as folder names; a name with either slash, a control character or DEL
  // is refused the same way.
  if (name.size() > kMaxNameBytes || name == "." || name == "..") return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 32 || u == 127) return false;
  }
  return true;
}

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::New:
      return "new";
    case Outcome::Replacing:
      return "replacing";
    case Outcome::KeptAside:
      return "kept-aside";
  }
  // Reached only for a value outside the enum's three, which then prints as an empty text.
  return "";
}

void Refuse(const Request& req, Response& res, int status, const Refusal& refusal) {
  res.status = status;
  // The same refusal goes to a script as one JSON line with the reason and each problem line, and
  // to a browser as a page.
  if (WantsJson(req)) {
    pages::Json errors = pages::Json::array();
    for (const std::string& e : refusal.errors) errors.push_back(pages::JsonText(e));
    res.contentType = "application/json";
    res.body = pages::JsonLine({{"refused", pages::JsonText(refusal.reason)}, {"errors", errors}});
  } else {
    res.contentType = kHtml;
    res.body = RefusalPage(refusal);
  }
}

void TooMany(const Request& req, Response& res, const std::string& why) {
  // Asks the client to wait 600 seconds, ten minutes, before trying again.
  res.Header("Retry-After", "600");
  Refuse(req, res, 429, {why, {}});
}

// The log of the form, a file or pasted, and the receipt code.
struct Form {
  std::string name = "pasted log", code;
  // Points into the request's form or files, or at a static empty text, so a Form must not outlive
  // the Request it was read from.
  const std::string* bytes = nullptr;
};

// A form that is no upload: its status and why.
using BadForm = std::pair<int, Refusal>;

std::optional<BadForm> ReadForm(const Request& req, Form& form) {
  const auto bad = [](const char* why) { return BadForm{400, {why, {}}}; };
  // Any field besides paste, code and log refuses the whole form, whatever it holds.
  for (const auto& [field, value] : req.form)
    if (field != "paste" && field != "code" && field != "log")
      return bad("The form has a field it should not have; nothing was stored.");
  for (const http::File& file : req.files) {
    if (file.field != "log" && file.field != "paste")
      return bad("The form has a field it should not have; nothing was stored.");
    if (!file.filename.empty() && !PlainFileName(file.filename))
      return bad("The file's name is not a plain file name; nothing was stored.");
    // An empty file part, such as a file input left blank, is skipped, so it neither counts as a
    // log nor clashes with a pasted one.
    if (file.content.empty()) continue;
    if (form.bytes != nullptr) return bad("Send one log at a time; nothing was stored.");
    form.bytes = &file.content;
    if (!file.filename.empty()) form.name = file.filename;
  }
  // A log sent as a field of its own (a client that names no file), or pasted.
  for (const char* field : {"log", "paste"}) {
    const auto found = req.form.find(field);
    if (found == req.form.end() || Trim(found->second).empty()) continue;
    // A file together with a filled text field, or both text fields filled, is refused here; a
    // field of only white space counts as absent.
    if (form.bytes != nullptr)
      return bad("Send the log as a file or pasted, not both; nothing was stored.");
    form.bytes = &found->second;
  }
  form.code = Trim(req.Param("code"));
  if (form.code.size() > kMaxCodeBytes) return bad("That is no receipt code; nothing was stored.");
  static const std::string kNone;
  // With no log at all, bytes points at an empty text, so Receive runs as usual and ReadSubmission
  // refuses it as empty with 422.
  if (form.bytes == nullptr) form.bytes = &kNone;
  // The size is of the bytes as sent, before any UTF-16 conversion; 413 tells the client that the
  // body itself is too large.
  if (form.bytes->size() > kMaxUploadBytes)
    return BadForm{
        413,
        {"The log is larger than " + readers::SizeText(kMaxUploadBytes) + "; nothing was stored.",
         {}}};
  return std::nullopt;
}

}  // namespace

std::optional<Response> AdmitUpload(Robot& robot, const Request& req) {
  // A token from the client's bucket admits the upload (nullopt); with the bucket empty, the
  // answer is a 429 refusal.
  if (robot.uploads.Take(robot.Client(req))) return std::nullopt;
  Response res;
  TooMany(req, res,
          "Too many uploads from your address; try again in a few minutes. Nothing of this one "
          "was stored.");
  return res;
}

Reception Receive(Robot& robot, const std::string& name, std::string_view bytes,
                  std::string_view code, const std::string& client) {
  Reception out;
  // Each refusal sets the status and reason and moves out of out; the lambda's result is returned
  // at once, so out is not used after.
  const auto refuse = [&out](int status, Refusal refusal) {
    out.status = status;
    out.refusal = std::move(refusal);
    return std::move(out);
  };
  std::variant<LogFacts, Refusal> read;
  {
    // A scorer of the upload's own: what it learns of the log's calls goes
    // with it.
    replay::PluginScorer scorer(robot.countries,
                                robot.options.period.value_or(readers::CabrilloPeriod{}));
    read = ReadSubmission(readers::Printable(name), bytes, robot.options.period,
                          robot.MaxQsoLines(), scorer);
  }
  // A log the reader refuses answers 422 and never reaches the callsign bucket or the store.
  if (Refusal* refusal = std::get_if<Refusal>(&read)) return refuse(422, std::move(*refusal));
  Upload upload;
  upload.facts = std::move(std::get<LogFacts>(read));
  const std::string call = upload.facts.callsign;
  // The callsign's bucket is keyed by the upper-cased call and taken only for a log that read
  // cleanly, so broken uploads do not use up a station's allowance.
  if (!robot.callsignUploads.Take(Upper(call)))
    return refuse(429, {"Too many uploads of " + call +
                            "'s log; try again in an hour. Nothing of this one was stored.",
                        {}});
  upload.bytes = bytes;
  upload.receivedUnix = NowUnix();
  upload.earlierCode = code;
  upload.address = client;
  // The call is flagged unknown when the country file resolves no country for it, or when a list
  // of known calls is loaded and lacks it; an empty list flags nothing by itself.
  upload.unknownCall = !robot.countries.Resolve(call) ||
                       (!robot.knownCalls.empty() && !robot.knownCalls.Holds(call));
  Refused refused = Refused::No;
  // Each limit Submit reports through refused becomes its own refusal below: 429 for the two
  // version counts, and 507 with a line on stderr for the storage quota.
  out.receipt = robot.store.Submit(upload, robot.options.store, refused, out.storeError);
  switch (refused) {
    case Refused::No:
      break;
    case Refused::CallsignVersions:
      return refuse(429,
                    {"The robot holds " + std::to_string(robot.options.store.versionsPerCallsign) +
                         " logs of " + call +
                         " already, as many as it keeps of one callsign. Nothing was "
                         "stored; write to the committee.",
                     {}});
    case Refused::AddressVersions:
      return refuse(429,
                    {"The robot holds " + std::to_string(robot.options.store.versionsPerAddress) +
                         " logs sent from your address, as many as it keeps from one. "
                         "Nothing was stored; write to the committee.",
                     {}});
    case Refused::Storage:
      std::fprintf(stderr, "kvaro-robot: the storage quota (%lld bytes) is reached\n",
                   static_cast<long long>(robot.options.store.storedBytes));
      return refuse(507, {"The robot's storage for logs is full. Nothing was stored; the "
                          "committee has been told. Please try again later or write to the "
                          "committee.",
                          {}});
  }
  // No limit was hit and still there is no receipt: the store failed, and 503 leads UploadLog to
  // answer through StoreFailed with storeError.
  if (!out.receipt) {
    out.status = 503;
    return out;
  }
  // The robot's own record of what it took.
  std::fprintf(stdout, "kvaro-robot: %s log %lld %s from %s: %s%s\n",
               UtcText(out.receipt->log.receivedUnix).c_str(),
               static_cast<long long>(out.receipt->log.id), readers::Printable(call).c_str(),
               readers::Printable(upload.address).c_str(), OutcomeName(out.receipt->outcome),
               out.receipt->log.review.empty() ? "" : ", for review");
  // Flushed at once, so each record is written as it is made even when stdout is a pipe or a file.
  std::fflush(stdout);
  // 202 for a log kept aside, 200 for a new or replacing one.
  out.status = out.receipt->outcome == Outcome::KeptAside ? 202 : 200;
  return out;
}

void UploadLog(Robot& robot, const Request& req, Response& res) {
  Form form;
  if (const std::optional<BadForm> bad = ReadForm(req, form))
    return Refuse(req, res, bad->first, bad->second);
  const Reception got = Receive(robot, form.name, *form.bytes, form.code, robot.Client(req));
  if (got.status == 503) return robot.StoreFailed(res, got.storeError);
  if (!got.receipt) {
    // Retry-After goes with every 429 from Receive, whether from the callsign bucket or from the
    // stored-version limits.
    if (got.status == 429) res.Header("Retry-After", "600");
    return Refuse(req, res, got.status, got.refusal);
  }
  const std::optional<Receipt>& receipt = got.receipt;
  // Only now, with the log's transaction committed, is the receipt shown.
  res.status = got.status;
  if (!WantsJson(req)) return Page(res, res.status, ReceiptPage(robot.Contest(), *receipt));
  const StoredLog& log = receipt->log;
  // An absent score is sent as JSON null rather than left out, so the field is always present.
  const auto score = [](const std::optional<long long>& s) {
    return s ? pages::Json(*s) : pages::Json(nullptr);
  };
  res.contentType = "application/json";
  // The JSON receipt gives the warnings as a count, not their lines, and the received time in ISO
  // form; late is judged from that same received second.
  res.body = pages::JsonLine({{"id", log.id},
                              {"callsign", pages::JsonText(log.facts.callsign)},
                              {"category", pages::JsonText(log.facts.category)},
                              {"qso_lines", log.facts.qsoLines},
                              {"claimed_header", score(log.facts.claimedHeader)},
                              {"claimed_recomputed", score(log.facts.claimedRecomputed)},
                              {"warnings", log.facts.warnings.size()},
                              {"received", IsoText(log.receivedUnix)},
                              {"late", IsLate(robot.Contest(), log.receivedUnix)},
                              {"sha256", log.sha256},
                              {"code", receipt->code},
                              {"outcome", OutcomeName(receipt->outcome)}});
}

}  // namespace kvaro::robot
