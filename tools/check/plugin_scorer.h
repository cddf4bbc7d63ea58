// Scores a Cabrillo log with the plug-in's own core, as the operator's
// plug-in scored it: a statistics run of its QSOs, then the summary's score.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/posix_platform.h"
#include "plugin/plugin.h"
#include "tools/score/cabrillo_reader.h"
#include "tools/score/log_conversion.h"

namespace kvaro::check {

struct LogScore {
  long long points = 0, multipliers = 0, score = 0;
};

class PluginScorer {
 public:
  PluginScorer(const score::CountryFile& countries, const score::CabrilloPeriod& period);

  // The score of the log's QSO lines that `keep` names (all readable ones
  // without it, X-QSO lines never); nothing when the summary has no score.
  std::optional<LogScore> Score(const score::CabrilloLog& log, const std::vector<bool>* keep = nullptr);

  // The points the plug-in gives one QSO of the log's own station.
  int Points(const score::CabrilloLog& log, const score::CabrilloQso& qso);

 private:
  // The plug-in's platform here: no settings file, no boxes.
  class Quiet final : public PosixPlatform {
    bool WriteProfileString(const std::string&, const std::string&, const std::string&, const std::string&) override {
      return false;
    }
  };
  const score::CountryFile& countries_;
  score::ConversionOptions options_;
  score::CallLocator locator_;
  Quiet platform_;
  Plugin plugin_{platform_};
};

}  // namespace kvaro::check
