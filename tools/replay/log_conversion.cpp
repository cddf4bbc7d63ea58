#include "tools/replay/log_conversion.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <set>
#include <unordered_map>

#include "base/ascii.h"
#include "base/date_text.h"
#include "base/utc_minute.h"
#include "tools/readers/limits.h"
#include "tools/readers/text.h"

namespace kvaro::replay {
namespace {

using readers::AdifRecord;
using readers::BandLowerEdge;
using readers::BandOfFrequency;
using readers::CabrilloQsos;
using readers::kMaxProblemsListed;
using readers::Quoted;

// Texts of the host never hold a line break or a tab, and end at the first
// NUL byte: those become blanks. `changed` counts the texts that had any.
std::string ToHostText(std::string s, std::size_t& changed) {
  const auto unfit = [](char c) { return c == '\t' || c == '\r' || c == '\n' || c == '\0'; };
  if (std::any_of(s.begin(), s.end(), unfit)) {
    ++changed;
    std::replace_if(s.begin(), s.end(), unfit, ' ');
  }
  return s;
}

std::string Trimmed(const std::string& s) { return std::string(Trim(s)); }

// Sets the contact's prefix and region; false when no entity holds its call.
bool Locate(const std::optional<Location>& where, ReplayContact& c) {
  if (!where) return false;
  c.prefix = where->prefix;
  c.region = where->continent;
  return true;
}

// The own station from the options or the log, and the period from the
// options or the contacts' first and last day.
bool FinishPlan(ReplayPlan& plan, const CountryFile& countries, const ConversionOptions& options,
                double first, double last, const char* ownCallFields, std::string& error) {
  if (options.ownCall) plan.ownCall = Trimmed(Upper(*options.ownCall));
  std::size_t ignored = 0;
  plan.ownCall = ToHostText(plan.ownCall, ignored);
  if (plan.ownCall.empty()) {
    error = std::string("the log names no own station (") + ownCallFields + "); give --call";
    return false;
  }
  const std::optional<Location> own = countries.Resolve(plan.ownCall);
  plan.ownPrefix = options.ownPrefix.value_or(own ? own->prefix : std::string());
  plan.ownRegion = options.ownRegion.value_or(own ? own->continent : std::string());
  const bool empty = plan.contacts.empty();
  plan.start =
      options.start.value_or(empty ? 0.0 : static_cast<double>(static_cast<long long>(first)));
  plan.end = options.end.value_or(empty ? 0.0 : static_cast<double>(static_cast<long long>(last)));
  return true;
}

}  // namespace

const std::optional<Location>& CallLocator::Find(const std::string& call) {
  auto found = found_.find(call);
  if (found == found_.end()) found = found_.emplace(call, countries_.Resolve(call)).first;
  return found->second;
}

std::vector<std::string> CabrilloLineWarnings(const ReplayPlan& plan) {
  std::size_t vhf = 0, zero = 0, blank = 0;
  for (const ReplayContact& c : plan.contacts) {
    const std::uint32_t khz = c.freqHz / 1000;
    vhf += khz >= 50000;
    zero += khz == 0;
    blank += c.rstSent.empty() || c.rstReceived.empty() || c.exchgSent.empty() ||
             c.exchgReceived.empty();
  }
  std::vector<std::string> out;
  const auto say = [&out](std::size_t n, const std::string& what) {
    if (n > 0) out.push_back(std::to_string(n) + (n == 1 ? " contact " : " contacts ") + what);
  };
  say(vhf,
      "at 50 MHz and up: their QSO lines give the frequency in kHz, where Cabrillo readers expect a band "
      "(50, 144, ...)");
  say(zero, "with a frequency of 0 kHz: Cabrillo readers refuse such QSO lines");
  say(blank, "with a blank report or exchange: their QSO lines lack a column for Cabrillo readers");
  return out;
}

std::optional<std::uint64_t> ParseMegahertz(const std::string& text) {
  const std::size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  if ((whole.empty() && fraction.empty()) || (!whole.empty() && !AllDigits(whole)) ||
      (!fraction.empty() && !AllDigits(fraction)) || whole.size() > 9) {
    return std::nullopt;
  }
  std::uint64_t hz = whole.empty() ? 0 : std::stoull(whole) * 1000000;
  std::uint64_t scale = 100000;
  for (std::size_t i = 0; i < fraction.size() && scale > 0; ++i, scale /= 10) {
    hz += static_cast<std::uint64_t>(fraction[i] - '0') * scale;
  }
  if (fraction.size() > 6 && fraction[6] >= '5') ++hz;  // round to the nearest Hz
  return hz;
}

std::optional<Conversion> ConvertLog(const AdifLog& log, const CountryFile& countries,
                                     const ConversionOptions& options, std::string& error) {
  Conversion out;
  ReplayPlan& plan = out.plan;
  const auto fail = [&error](const AdifRecord& r, const std::string& what) {
    error =
        "record " + std::to_string(r.number) + " (byte " + std::to_string(r.offset) + "): " + what;
    return std::nullopt;
  };
  double first = std::numeric_limits<double>::max(), last = std::numeric_limits<double>::lowest();
  CallLocator locator(countries);
  std::size_t& changed = out.blankedTexts;
  const auto HostText = [&changed](std::string text) {
    return ToHostText(std::move(text), changed);
  };
  std::size_t unlistedDisagreements = 0;
  for (const AdifRecord& r : log.records) {
    // A field the host gets must not have swallowed the record's end.
    static const std::set<std::string> kUsed = {
        "CALL", "QSO_DATE",   "TIME_ON",          "FREQ",    "BAND",
        "MODE", "RST_SENT",   "RST_RCVD",         "STX",     "STX_STRING",
        "SRX",  "SRX_STRING", "STATION_CALLSIGN", "OPERATOR"};
    if (kUsed.contains(r.overrunField)) return fail(r, r.overrun);
    ReplayContact c;
    c.record = r.number;
    c.call = HostText(Upper(r.Get("CALL").value_or("")));
    if (c.call.empty()) return fail(r, "no CALL");
    const std::string date = r.Get("QSO_DATE").value_or(""), timeOn = r.Get("TIME_ON").value_or("");
    const std::optional<double> when = ParseAdifDateTime(date, timeOn);
    if (!when)
      return fail(r, "QSO_DATE \"" + Quoted(date) + "\" and TIME_ON \"" + Quoted(timeOn) +
                         "\" are not a date and a time");
    c.time = *when;
    c.minute = ParseAdifMinute(date, timeOn).value_or(MinuteOfOleDate(*when));
    std::uint64_t hz = 0;
    if (const std::optional<std::string> freq = r.Get("FREQ")) {
      const std::optional<std::uint64_t> parsed = ParseMegahertz(*freq);
      if (!parsed) return fail(r, "FREQ \"" + Quoted(*freq) + "\" is not a frequency in MHz");
      if (*parsed > std::numeric_limits<std::uint32_t>::max())
        return fail(r, "FREQ " + Quoted(*freq) + " MHz is above what the host hands over");
      hz = *parsed;
    }
    std::string band = r.Get("BAND").value_or("");
    if (band.empty()) band = BandOfFrequency(hz);
    if (band.empty()) return fail(r, "no BAND, and FREQ lies in no band");
    if (!r.Get("FREQ")) {
      // A contact needs a frequency for its QSO line: the band's lower edge.
      if (const std::optional<std::uint64_t> edge = BandLowerEdge(band)) {
        hz = *edge;
        ++out.frequencyFromBand;
      }
    } else if (const std::string inBand = BandOfFrequency(hz); Lower(band) != inBand) {
      if (out.warnings.size() < kMaxProblemsListed) {
        out.warnings.push_back("record " + std::to_string(r.number) + ": BAND " + Quoted(band) +
                               " but FREQ " + Quoted(*r.Get("FREQ")) + " MHz lies " +
                               (inBand.empty() ? "in no band" : "in " + inBand) +
                               "; the contact counts on " + Quoted(band));
      } else {
        ++unlistedDisagreements;
      }
    }
    c.freqHz = static_cast<std::uint32_t>(hz);
    c.band = HostText(BandLabel(band, options.bands));
    const std::string mode = HostText(r.Get("MODE").value_or(""));
    const std::string upperMode = Upper(mode);
    c.mode = upperMode == "SSB" || upperMode == "CW" || upperMode == "RTTY" ? upperMode : mode;
    c.rstSent = HostText(r.Get("RST_SENT").value_or(""));
    c.rstReceived = HostText(r.Get("RST_RCVD").value_or(""));
    c.exchgSent = HostText(r.Get("STX_STRING").value_or(r.Get("STX").value_or("")));
    c.exchgReceived = HostText(r.Get("SRX_STRING").value_or(r.Get("SRX").value_or("")));
    if (!Locate(locator.Find(c.call), c)) ++out.unknownCalls;
    first = std::min(first, c.time);
    last = std::max(last, c.time);
    if (plan.ownCall.empty()) {
      plan.ownCall =
          Trimmed(Upper(r.Get("STATION_CALLSIGN").value_or(r.Get("OPERATOR").value_or(""))));
    }
    plan.contacts.push_back(std::move(c));
  }
  if (unlistedDisagreements > 0) {
    out.warnings.push_back(std::to_string(unlistedDisagreements) +
                           " more records whose BAND and FREQ disagree are not listed");
  }
  if (!FinishPlan(plan, countries, options, first, last, "STATION_CALLSIGN or OPERATOR", error))
    return std::nullopt;
  return out;
}

std::optional<Conversion> ConvertCabrillo(const CabrilloLog& log, const CountryFile& countries,
                                          const ConversionOptions& options, std::string& error,
                                          const std::vector<bool>* keep, CallLocator* locator,
                                          const LocatedLines* located) {
  Conversion out;
  ReplayPlan& plan = out.plan;
  plan.ownCall = log.callsign;
  double first = std::numeric_limits<double>::max(), last = std::numeric_limits<double>::lowest();
  CallLocator ownLocator(countries);
  if (!locator) locator = &ownLocator;
  plan.contacts.reserve(log.qsos.size());
  for (std::size_t i = 0; i < log.qsos.size(); ++i) {
    const CabrilloQsos::Line q = log.qsos[i];
    if (!q.readable() || q.xQso() || (keep && !(*keep)[i])) continue;
    ReplayContact c;
    c.record = q.line();
    c.call = q.call();
    c.minute = q.minute();
    c.time = OleDateOfMinute(q.minute());
    const std::string band(q.band());
    if (q.freqKhz() > 0) {
      c.freqHz = q.freqKhz() * 1000;
    } else {
      c.freqHz = static_cast<std::uint32_t>(BandLowerEdge(band).value_or(0));
      ++out.frequencyFromBand;
    }
    c.band = BandLabel(band, options.bands);
    c.mode = q.mode() == "PH" ? "SSB" : q.mode() == "RY" ? "RTTY" : q.mode();
    c.rstSent = q.sentRst();
    c.rstReceived = q.rcvdRst();
    c.exchgSent = q.sentExch();
    c.exchgReceived = q.rcvdExch();
    if (!Locate(located ? *(*located)[i] : locator->Find(c.call), c)) ++out.unknownCalls;
    first = std::min(first, c.time);
    last = std::max(last, c.time);
    plan.contacts.push_back(std::move(c));
  }
  if (!FinishPlan(plan, countries, options, first, last, "CALLSIGN", error)) return std::nullopt;
  return out;
}

}  // namespace kvaro::replay
