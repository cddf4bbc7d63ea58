// Scores Cabrillo logs with a private copy of the plug-in's own core, as the
// operator's plug-in scored them: a statistics run of a log's QSOs, then the
// summary's score. Serves many logs, one after the other.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix_platform.h"
#include "plugin/plugin.h"
#include "tools/readers/cabrillo_reader.h"
#include "tools/replay/log_conversion.h"

namespace kvaro::replay {

// One band's part of a score: its points and multipliers (the distinct
// prefixes and Greek stations of the band), as the plug-in counts them.
struct BandScore {
  std::string band;  // the log's band, "20m"
  long long points = 0, multipliers = 0;
};

struct LogScore {
  LogScore() = default;
  LogScore(long long p, long long m, long long s, std::vector<BandScore> b = {})
      : points(p), multipliers(m), score(s), bands(std::move(b)) {}

  long long points = 0, multipliers = 0, score = 0;
  std::vector<BandScore> bands;  // in the order of the plug-in's summary
};

class PluginScorer {
 public:
  PluginScorer(const readers::CountryFile& countries, const readers::CabrilloPeriod& period);

  // The score of the log's QSO lines that `keep` names (all readable ones
  // without it, X-QSO lines never); nothing when the summary has no score.
  std::optional<LogScore> Score(const readers::CabrilloLog& log,
                                const std::vector<bool>* keep = nullptr);

  // The log as filed, and its QSO lines that `keep` names, scored from one
  // reading of the log: what Score(log) and Score(log, &keep) give.
  // `located`, when given, says where each line's call is.
  struct FiledAndKept {
    std::optional<LogScore> filed, kept;
  };
  FiledAndKept ScoreFiledAndKept(const readers::CabrilloLog& log, const std::vector<bool>& keep,
                                 const LocatedLines* located = nullptr);

  const readers::CountryFile& Countries() const { return countries_; }

  // A scorer of its own for the same country file and period, for another
  // thread.
  std::unique_ptr<PluginScorer> Another() const;

  // The points the plug-in gives one QSO of the log's own station.
  int Points(const readers::CabrilloLog& log, readers::CabrilloQsos::Line qso);

 private:
  // The plug-in's platform here: no settings file, no boxes.
  class Quiet final : public PosixPlatform {
    bool WriteProfileString(const std::string&, const std::string&, const std::string&,
                            const std::string&) override {
      return false;
    }
  };
  // The band rows' labels of the summary, each with the log's band.
  std::map<std::string, std::string> BandsOfLabels(const readers::CabrilloLog& log) const;
  // The plan's contacts that `keep` names (all without it) through the
  // plug-in, in a new statistics run or added to the last one: the score of
  // the summary, its band rows under the log's bands.
  std::optional<LogScore> Replay(const std::map<std::string, std::string>& bandOfLabel,
                                 const ReplayPlan& plan, const std::vector<bool>* keep,
                                 bool newRun = true);

  const readers::CountryFile& countries_;
  readers::CabrilloPeriod period_;
  ConversionOptions options_;
  CallLocator locator_;
  Quiet platform_;
  Plugin plugin_{platform_};
};

}  // namespace kvaro::replay
