// An upload read as a contest log: refused with every reason the reader
// gives (line by line, as kvaro-check --lint prints them), or the facts the
// receipt shows, with the claimed score recomputed by the plug-in's core.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/readers/cabrillo_reader.h"
#include "tools/replay/plugin_scorer.h"
#include "tools/robot/log_store.h"

namespace kvaro::robot {

struct Refusal {
  std::string reason;               // one sentence
  std::vector<std::string> errors;  // the reader's errors and warnings, a line each
};

// The largest log the robot takes unless the committee sets another: five
// times the QSO lines of the largest logs of the largest contests (20,000
// QSOs of a multi-operator station).
inline constexpr std::size_t kDefaultMaxQsoLines = 100'000;
// Lines that are no QSO line (the header, soapbox) a log may hold besides.
inline constexpr std::size_t kMaxOtherLines = 10'000;

// `name` names the upload in the problem lines ("upload.log:12: error: ...").
// A log of more than `maxQsoLines` QSO lines is refused before it is read,
// so that what reading it takes stays in proportion to that limit.
std::variant<LogFacts, Refusal> ReadSubmission(std::string_view name, std::string_view bytes,
                                               const std::optional<readers::CabrilloPeriod>& period,
                                               std::size_t maxQsoLines,
                                               replay::PluginScorer& scorer);

// Whether the text is an ADIF file: an <EOH> or <EOR> tag, or a first
// character that opens a tag.
bool LooksLikeAdif(std::string_view text);

}  // namespace kvaro::robot
