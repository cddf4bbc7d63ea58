#include "export/cabrillo_writer.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "base/contest.h"
#include "log/qso_log.h"
#include "platform/file_writing.h"
#include "platform/platform.h"

namespace kvaro {

const char* CabrilloModeCode(std::string_view mode) {
  if (mode == "CW") return "CW";
  if (mode == "SSB") return "PH";
  return "RY";
}

std::string CabrilloHeader(const StationInfo& s, std::int32_t claimedScore) {
  return "START-OF-LOG: 2.0\r\n"
         "CALLSIGN: " +
         s.callsign +
         "\r\n"
         "CATEGORY: " +
         s.category +
         "\r\n"
         "CLAIMED-SCORE: " +
         std::to_string(claimedScore) +
         "\r\n"
         "CLUB: " +
         s.club +
         "\r\n"
         "CONTEST: " +
         kContestName +
         "\r\n"
         "CREATED-BY: Vantor \r\n"
         "NAME: " +
         s.name +
         "\r\n"
         "ADDRESS: " +
         s.address +
         "\r\n"
         "OPERATORS: " +
         s.operators +
         "\r\n"
         "EMAIL: " +
         s.email +
         "\r\n"
         "SOAPBOX: " +
         s.soapbox + "\r\n";
}

void ExportContext::FormatQsoLine(std::string_view call, std::int32_t freqKhz, const char* modeCode,
                                  const COleDateTime& time, std::string_view rstSent,
                                  std::string_view exchgSent, std::string_view rstReceived,
                                  std::string_view exchgReceived) {
  const std::string when = FormatOleDate(time, "%Y-%m-%d %H%M");
  // The stored texts end without a zero byte, so each goes in with its
  // length as the precision: "%-13.*s" prints what "%-13s" prints of it.
  const auto length = [](std::string_view s) {
    return static_cast<int>(std::min<std::size_t>(s.size(), INT_MAX));
  };
  constexpr const char* kLine = "QSO: %5i %2s %s %-13s %-3.*s %-6.*s %-13.*s %-3.*s %.*s\r\n";
  const auto print = [&](char* out, std::size_t size) {
    return std::snprintf(out, size, kLine, static_cast<int>(freqKhz), modeCode, when.c_str(),
                         station.callsign.c_str(), length(rstSent), rstSent.data(),
                         length(exchgSent), exchgSent.data(), length(call), call.data(),
                         length(rstReceived), rstReceived.data(), length(exchgReceived),
                         exchgReceived.data());
  };
  char line[256];
  const int size = print(line, sizeof line);
  if (size < 0) {
    qsoLines.emplace_back();
    return;
  }
  if (static_cast<std::size_t>(size) < sizeof line) {
    qsoLines.emplace_back(line, static_cast<std::size_t>(size));
    return;
  }
  std::string& longer = qsoLines.emplace_back(static_cast<std::size_t>(size) + 1, '\0');
  print(longer.data(), longer.size());
  longer.pop_back();
}

std::string CabrilloLog(const StationInfo& station, std::int32_t claimedScore,
                        std::string_view extraHeader, const std::vector<std::string>& qsoLines) {
  std::string text = CabrilloHeader(station, claimedScore);
  std::size_t size = text.size() + extraHeader.size() + sizeof "END-OF-LOG:\r\n";
  for (const std::string& line : qsoLines) size += line.size();
  text.reserve(size);
  text += extraHeader;
  for (const std::string& line : qsoLines) text += line;
  text += "END-OF-LOG:\r\n";
  return text;
}

bool ConfirmsExport(std::string_view confirmation) {
  return confirmation.starts_with(kFileProduced);
}

std::string ExportContext::WriteCabrilloFile(std::int32_t claimedScore, Platform& platform) const {
  const std::string name = fileBaseName + ".cbr";
  // "cabrillo.ini" is created empty where it is missing, so that the
  // operator finds the file to put extra header lines in. A read that fails
  // half way gives what came before the failure.
  FileRead extra = platform.ReadWholeFile(kExtraHeaderFile);
  if (extra.status == FileRead::Missing) platform.CreateIfMissing(kExtraHeaderFile);
  const bool ok =
      ReplaceWholeFile(platform, name, CabrilloLog(station, claimedScore, extra.bytes, qsoLines));
  return std::string(ok ? kFileProduced : kFileNotProduced) + name;
}

std::string ExportContext::ExportLog(const QsoLog& log, std::int32_t claimedScore,
                                     Platform& platform) {
  qsoLines.clear();
  for (const QsoRecord& r : log) {
    FormatQsoLine(r.call(), static_cast<std::int32_t>(r.freqKhz), CabrilloModeCode(r.mode()),
                  r.time, r.rstSent(), r.exchgSent(), r.rstReceived(), r.exchgReceived());
  }
  return WriteCabrilloFile(claimedScore, platform);
}

}  // namespace kvaro
