#include "tools/session/session_script.h"

#include <cstdio>
#include <cstdlib>

namespace kvaro::session {

Fields SplitFields(std::string_view line) {
  Fields fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1) {
    fields.emplace_back(line.substr(start, tab - start));
  }
  fields.emplace_back(line.substr(start));
  return fields;
}

std::string EscapeText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string UnescapeText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return out;
}

std::string FormatDate(double oleDate) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", oleDate);
  return text;
}

COleDateTime ParseDate(const std::string& field) {
  if (field == "null") return {0.0, COleDateTime::null};
  if (field == "invalid") return {0.0, COleDateTime::invalid};
  return {std::strtod(field.c_str(), nullptr), COleDateTime::valid};
}

bool ForEachLine(std::string_view script, const std::function<bool(int, const Fields&)>& line) {
  int number = 0;
  while (!script.empty()) {
    const std::size_t end = script.find('\n');
    std::string_view text = script.substr(0, end);
    script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
    ++number;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.empty() || text[0] == '#') continue;
    if (!line(number, SplitFields(text))) return false;
  }
  return true;
}

std::optional<ResetLine> ParseReset(const Fields& f) {
  if (f.size() != 7 || f[0] != "reset") return std::nullopt;
  return ResetLine{std::atoi(f[1].c_str()), f[2], ParseDate(f[3]), ParseDate(f[4]), f[5], f[6]};
}

std::optional<ContactLine> ParseContact(const Fields& f) {
  if (f.size() != 12 || (f[0] != "add" && f[0] != "remove")) return std::nullopt;
  return ContactLine{f[1],
                     ParseDate(f[2]),
                     static_cast<std::uint32_t>(std::strtoul(f[3].c_str(), nullptr, 10)),
                     f[4],
                     f[5],
                     f[6],
                     f[7],
                     f[8],
                     f[9],
                     f[10],
                     f[11]};
}

std::optional<CheckLine> ParseCheck(const Fields& f) {
  if (f.size() != 5 || f[0] != "check") return std::nullopt;
  return CheckLine{f[1], f[2], f[3], f[4]};
}

std::string ResetText(const ResetLine& r) {
  return "reset\t" + std::to_string(r.exportFlag) + '\t' + r.call + '\t' +
         FormatDate(r.start.value) + '\t' + FormatDate(r.end.value) + '\t' + r.prefix + '\t' +
         r.region + '\n';
}

std::string ContactText(const char* command, const ContactLine& c) {
  return std::string(command) + '\t' + c.call + '\t' + FormatDate(c.time.value) + '\t' +
         std::to_string(c.freqHz) + '\t' + c.mode + '\t' + c.rstSent + '\t' + c.rstReceived + '\t' +
         c.exchgSent + '\t' + c.exchgReceived + '\t' + c.prefix + '\t' + c.region + '\t' + c.band +
         '\n';
}

std::string CheckText(const CheckLine& c) {
  return "check\t" + c.call + '\t' + c.mode + '\t' + c.prefix + '\t' + c.band + '\n';
}

std::string DialogTypeText(int controlId, std::string_view text) {
  return "dialog\ttype\t" + std::to_string(controlId) + '\t' + EscapeText(text) + '\n';
}

}  // namespace kvaro::session
