// Wrong band: which side of a QSO logged another band.
#include <cstdlib>

#include "tools/checker/rules/rules.h"
#include "tools/readers/band_plan.h"

namespace kvaro::checker {
namespace {

// How far around a QSO the bands a station worked tell where it was.
constexpr std::int64_t kAroundMinutes = 20;

class WrongBandRule {
 public:
  WrongBandRule(const ContestIndex& index, const Clocks& clocks, const CheckOptions& options,
                Judgement& judgement)
      : index_(index), clocks_(clocks), window_(options.windowMinutes), judgement_(judgement) {}

  void Run() {
    const std::vector<Entry>& entries = index_.entries();
    for (const Entry& x : entries) {
      if (judgement_.Paired(x)) continue;
      const int other = index_.LogOf(x.call);
      if (other < 0 || static_cast<std::uint32_t>(other) == x.log) continue;
      // The other log's nearest unpaired line naming this one on the same
      // mode and another band.
      const auto [begin, end] =
          index_.Calls(static_cast<std::uint32_t>(other), index_.OwnCall(x.log));
      const Entry* nearest = nullptr;
      std::int64_t apart = 0;
      for (std::size_t k = begin; k < end; ++k) {
        const Entry& y = entries[k];
        if (y.where == x.where || index_.ModeOf(y.where) != index_.ModeOf(x.where) ||
            judgement_.Paired(y))
          continue;
        const std::int64_t d = std::llabs(clocks_.Corrected(y) - clocks_.Corrected(x));
        if ((d <= window_ || std::llabs(y.at - x.at) <= window_) && (!nearest || d < apart)) {
          nearest = &y;
          apart = d;
        }
      }
      if (!nearest) continue;
      const int wrong = WrongSide(x, *nearest);
      if (wrong == 0) continue;
      const Entry& bad = wrong < 0 ? x : *nearest;
      const Entry& right = wrong < 0 ? *nearest : x;
      judgement_.Pair(right, bad);
      Verdict& v = judgement_.Of(bad);
      if (v.status == Status::Good) v.status = Status::WrongBand;
    }
  }

 private:
  // -1 when x logged the wrong band, 1 when y did, 0 when nothing tells.
  int WrongSide(const Entry& x, const Entry& y) const {
    const std::string& bandX = index_.BandOf(x.where);
    const std::string& bandY = index_.BandOf(y.where);
    // The lines before and after in each log: on the other side's band.
    const int nx = NeighboursOn(x, bandY), ny = NeighboursOn(y, bandX);
    if (nx != ny) return nx > ny ? -1 : 1;
    // The minutes around: how well each side's band agrees with its own
    // other lines.
    const int cx = Consistency(x, bandX, bandY), cy = Consistency(y, bandY, bandX);
    if (cx != cy) return cx < cy ? -1 : 1;
    // A frequency that is its band's lower edge: a logger's default.
    const bool ex = AtBandEdge(x), ey = AtBandEdge(y);
    if (ex != ey) return ex ? -1 : 1;
    return 0;
  }

  // Calls take(line) for the log's lines (readable, not X-QSO) before the
  // QSO, nearest first, until it returns false; then for those after it.
  template <typename Take>
  void AroundIt(const Entry& e, Take take) const {
    const readers::CabrilloQsos& qsos = index_.logs()[e.log].log.qsos;
    for (int step : {-1, 1}) {
      for (std::int64_t k = static_cast<std::int64_t>(e.qso) + step;
           k >= 0 && k < static_cast<std::int64_t>(qsos.size()); k += step) {
        const QsoLine q = qsos[static_cast<std::size_t>(k)];
        if (q.readable() && !q.xQso() && !take(q)) break;
      }
    }
  }

  // The lines just before and after a QSO: how many of the two are on `band`.
  int NeighboursOn(const Entry& e, std::string_view band) const {
    int on = 0;
    AroundIt(e, [&](QsoLine q) {
      on += q.band() == band;
      return false;
    });
    return on;
  }

  // Of the log's lines within kAroundMinutes of a QSO (by the log's own
  // clock), those on its band less those on the other one.
  int Consistency(const Entry& e, std::string_view own, std::string_view other) const {
    int consistency = 0;
    AroundIt(e, [&](QsoLine q) {
      if (std::llabs(MinuteNumber(q.minute()) - e.at) > kAroundMinutes) return false;
      consistency += q.band() == own ? 1 : q.band() == other ? -1 : 0;
      return true;
    });
    return consistency;
  }

  bool AtBandEdge(const Entry& e) const {
    const QsoLine q = index_.Qso(e);
    if (q.freqKhz() == 0) return false;
    const std::optional<std::uint64_t> edge = readers::BandLowerEdge(std::string(q.band()));
    return edge && *edge == std::uint64_t{q.freqKhz()} * 1000;
  }

  const ContestIndex& index_;
  const Clocks& clocks_;
  const std::int64_t window_;
  Judgement& judgement_;
};

}  // namespace

void FindWrongBands(const ContestIndex& index, const Clocks& clocks, const CheckOptions& options,
                    Judgement& judgement) {
  WrongBandRule(index, clocks, options, judgement).Run();
}

}  // namespace kvaro::checker
